/*
 * Builds the manifest of a converted pack from the files already in the sink, and writes it there
 * as pack.json. The paths are listed, checked and sorted, the language is chosen from the text
 * files among them, and each file is then read and hashed. The finished document is checked
 * against its schema before it is written. Because the hashes describe the content at that moment,
 * this has to come after every other file of the pack.
 */
#include "convert/pack_manifest.h"

#include <algorithm>
#include <array>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "convert/identify.h"
#include "convert/pack_sink.h"
#include "document_text.h"

namespace vux::convert {

namespace {

constexpr std::string_view kManifestPath = "pack.json";
// Tried in this order when the caller names no language.
constexpr std::array<std::string_view, 6> kLanguagePreference = {"en", "fr", "it", "de", "es", "pl"};

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "^[a-z0-9_.-]+(/[a-z0-9_.-]+)*$" with no "." or ".." component.
bool IsManifestPath(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
      if (!ok) return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The manifest skips itself, as it cannot contain its own hash. Sorting makes the order of
// "files", and the fallback language, independent of the order in which the sink lists its files.
bool ListPackFiles(const PackSink& sink, std::vector<std::string>& paths, std::string& error) {
  for (std::string& path : sink.Files()) {
    if (path == kManifestPath) continue;
    if (!IsManifestPath(path)) {
      error = path + ": not a valid pack path (lowercase [a-z0-9_.-], '/' separators)";
      return false;
    }
    paths.push_back(std::move(path));
  }
  std::sort(paths.begin(), paths.end());
  return true;
}

// The 10 is the length of "text/" plus ".json": "text/en.json" has 12 characters, which leaves 2
// for "en". Files in deeper folders are not languages and are skipped.
std::vector<std::string> PackLanguages(const std::vector<std::string>& paths) {
  std::vector<std::string> codes;
  for (const std::string& path : paths) {
    const std::string_view p = path;
    if (p.size() < 10 || !p.starts_with("text/") || !EndsWith(p, ".json")) continue;
    const std::string_view code = p.substr(5, p.size() - 10);
    if (code.find('/') != std::string_view::npos) continue;
    codes.emplace_back(code);
  }
  return codes;
}

// A language asked for by the caller must exist in the pack and is never replaced by another.
bool ChoosePackLanguage(const std::vector<std::string>& codes, const std::optional<std::string>& language,
                        std::string& chosen, std::string& error) {
  if (language) {
    if (std::find(codes.begin(), codes.end(), *language) == codes.end()) {
      error = "language " + *language + ": the pack has no text/" + *language + ".json";
      return false;
    }
    chosen = *language;
    return true;
  }
  if (codes.empty()) {
    error = "the pack has no text/<lang>.json; convert the texts first";
    return false;
  }
  for (std::string_view preferred : kLanguagePreference) {
    if (std::find(codes.begin(), codes.end(), preferred) != codes.end()) {
      chosen = preferred;
      return true;
    }
  }
  // The codes follow the sorted paths, so this is the first language in path order.
  chosen = codes.front();
  return true;
}

bool HashPackFiles(const PackSink& sink, const std::vector<std::string>& paths, nlohmann::ordered_json& files,
                   std::string& error, const ManifestProgress& progress) {
  const int total = static_cast<int>(paths.size());
  for (int i = 0; i < total; ++i) {
    const std::string& path = paths[static_cast<std::size_t>(i)];
    // Reports every 50th file and once more at the end: 120 files give 0, 50, 100 and 120.
    if (progress && i % 50 == 0) progress(i, total);
    std::optional<std::vector<std::uint8_t>> bytes = sink.Read(path);
    if (!bytes) {
      error = path + ": cannot read";
      return false;
    }
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["sha256"] = sha256::Hex(*bytes);
    entry["tier"] = PackFileTier(path);
    files[path] = std::move(entry);
  }
  if (progress) progress(total, total);
  return true;
}

}  // namespace

int PackFileTier(std::string_view path) {
  // Must come before the media test, which would put these images in tier 2. So
  // "maps/a/height.png" is tier 1, while "maps/a/icon.png" is tier 2.
  if (path.starts_with("maps/") && (EndsWith(path, "/terrain.png") || EndsWith(path, "/height.png"))) return 1;
  for (std::string_view media : {".png", ".wav", ".mp3", ".mpg", ".ogg"}) {
    if (EndsWith(path, media)) return 2;
  }
  return 1;
}

// Depends on the contents of the source files alone: the paths are dropped and the digests sorted,
// so renaming a file does not change the result. Files with equal content each add their line.
std::string ImportReference(const std::map<std::string, std::string>& files) {
  std::vector<std::string> digests;
  for (const auto& [path, digest] : files) digests.push_back(digest);
  std::sort(digests.begin(), digests.end());
  std::string text;
  for (const std::string& digest : digests) text += digest + "\n";
  return sha256::Hex(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

// The caller's manifest is assigned only once every step has succeeded; on failure it keeps its
// old value and error tells why.
bool BuildPackManifest(const PackSink& sink, const Source& source, std::optional<std::string> language,
                       nlohmann::ordered_json& manifest, std::string& error, const ManifestProgress& progress) {
  std::vector<std::string> paths;
  if (!ListPackFiles(sink, paths, error)) return false;
  std::string chosen;
  if (!ChoosePackLanguage(PackLanguages(paths), language, chosen, error)) return false;
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  if (!HashPackFiles(sink, paths, files, error, progress)) return false;
  nlohmann::ordered_json built = nlohmann::ordered_json::object();
  built["format"] = "vux.pack";
  built["version"] = 2;
  built["id"] = kConvertedPackId;
  built["title"] = kConvertedPackTitle;
  built["content_version"] = kConvertedContentVersion;
  built["language"] = chosen;
  built["provenance"] = "converted";
  built["import"] = {{"reference", ImportReference(source.files)}};
  built["converter"] = kConverterName;
  built["files"] = std::move(files);
  manifest = std::move(built);
  return true;
}

// A manifest that breaks the schema is never written. count is set only on success and does not
// include pack.json itself.
bool WritePackManifest(PackSink& sink, const Source& source, std::optional<std::string> language,
                       const json_schema::Registry& registry, int& count, std::string& error,
                       const ManifestProgress& progress) {
  nlohmann::ordered_json manifest;
  if (!BuildPackManifest(sink, source, std::move(language), manifest, error, progress)) return false;
  std::string invalid;
  if (!formats::ValidateDocument(registry, "vux.pack", manifest, invalid)) {
    error = "pack.json: " + invalid;
    return false;
  }
  if (!sink.WriteText(kManifestPath, DocumentText(manifest), error)) return false;
  count = static_cast<int>(manifest["files"].size());
  return true;
}

}  // namespace vux::convert
