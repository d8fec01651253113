/*
 * Turns the script references of the old game data into paths inside a pack and reads the script
 * files found there. A reference is split, matched against the one layout its kind allows and
 * rebuilt from lower-case parts; the file must then begin with the header of that kind, which is
 * cut off before the text is returned. Failures give false and a message.
 */
#include "content/script_pack.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "pack_file.h"

namespace vux::script_pack {

namespace {

// The line feed belongs to the header, so a first line with anything after the last word, a
// carriage return included, doesn't match.
constexpr std::string_view kObjectHeader = "#vux-script 1 object\n";
constexpr std::string_view kWorldHeader = "#vux-script 1 world\n";
constexpr std::string_view kScriptSuffix = ".lgc";

bool AllDigits(std::string_view text) {
  // Makes a folder named just "scenario", with no number, fail.
  if (text.empty()) return false;
  for (char c : text) {
    if (!ascii::IsDigit(c)) return false;
  }
  return true;
}

// Splits at either slash and skips empty parts, so "Data\Script//Object/a.lgc" gives four. The
// parts are views into `reference` and must not outlive it.
std::vector<std::string_view> Components(std::string_view reference) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= reference.size()) {
    const std::size_t end = reference.find_first_of("/\\", start);
    const std::size_t stop = end == std::string_view::npos ? reference.size() : end;
    if (stop > start) parts.push_back(reference.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string_view Header(Kind kind) { return kind == kWorld ? kWorldHeader : kObjectHeader; }

// "SandScenario3" gives "sandbox3" and "Scenario03" gives "s03", leading zeros kept. `id` is
// changed only on success.
bool ScenarioId(std::string_view folder, std::string& id) {
  static constexpr std::string_view kSandbox = "sandscenario";
  static constexpr std::string_view kScenario = "scenario";
  const std::string name = ascii::ToLower(folder);
  const std::string_view view(name);
  std::string_view prefix;
  std::string_view digits;
  if (view.starts_with(kSandbox)) {
    prefix = "sandbox";
    digits = view.substr(kSandbox.size());
  } else if (view.starts_with(kScenario)) {
    prefix = "s";
    digits = view.substr(kScenario.size());
  }
  if (prefix.empty() || !AllDigits(digits)) return false;
  std::string result(prefix);
  result += digits;
  id = std::move(result);
  return true;
}

// Returns an empty string for a reference that doesn't fit. As a world script,
// "data/Scenario/Scenario3/Scenario3.lgc" gives "scenarios/s3/world.wsc"; as an object script,
// "data/Script/Object/Bar.lgc" gives "scripts/object/bar.obs".
std::string PackPath(std::string_view reference, Kind kind) {
  const std::vector<std::string_view> parts = Components(reference);
  if (parts.size() != 4 || ascii::ToLower(parts[0]) != "data") return {};
  const std::string file = ascii::ToLower(parts[3]);
  // A file called just ".lgc" is refused as well, since its stem would be empty.
  if (file.size() <= kScriptSuffix.size() || !file.ends_with(kScriptSuffix)) return {};
  const std::string stem = file.substr(0, file.size() - kScriptSuffix.size());
  std::string path;
  if (kind == kWorld) {
    std::string id;
    // The file must carry its folder's name, because the pack path is made from the folder alone
    // and a different file name would be lost.
    if (ascii::ToLower(parts[1]) != "scenario" || !ScenarioId(parts[2], id) || stem != ascii::ToLower(parts[2])) return {};
    path = "scenarios/" + id + "/world.wsc";
  } else {
    if (ascii::ToLower(parts[1]) != "script" || ascii::ToLower(parts[2]) != "object") return {};
    path = "scripts/object/" + stem + ".obs";
  }
  // The name comes from a script's text: only a plain pack path may be opened.
  return ascii::IsPackPath(path) ? path : std::string();
}

bool ReadScript(const std::filesystem::path& file, Kind kind, std::string& text, std::string& error) {
  std::string content;
  if (!pack_file::ReadText(file, os::kDocumentLimit, content, error)) return false;
  const std::string_view header = Header(kind);
  if (!content.starts_with(header)) {
    // The header's line feed is left out of the message.
    error = file.string() + ": first line is not " + std::string(header.substr(0, header.size() - 1)) +
            " (Import the game data again)";
    return false;
  }
  text = content.substr(header.size());
  if (text.empty()) {
    error = file.string() + ": script is empty (Import the game data again)";
    return false;
  }
  return true;
}

bool ReadPackScript(const std::filesystem::path& pack, std::string_view reference, Kind kind, std::string& text,
                    std::string& error) {
  std::filesystem::path file;
  return ReadPackScript(pack, reference, kind, text, error, file);
}

bool ReadPackScript(const std::filesystem::path& pack, std::string_view reference, Kind kind, std::string& text,
                    std::string& error, std::filesystem::path& file) {
  // Empty afterwards when the reference was refused; otherwise it names the file that was tried,
  // even if reading it failed.
  file.clear();
  const std::string path = PackPath(reference, kind);
  if (path.empty()) {
    error = std::string(reference) + ": not a script path of this kind";
    return false;
  }
  file = pack_path::Resolve(pack, path);
  return ReadScript(file, kind, text, error);
}

int FileLine(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace vux::script_pack
