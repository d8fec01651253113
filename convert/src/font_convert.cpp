/*
 * Turns each font's metrics, kerning table and TIFF atlas into a PNG and a JSON document.
 * ListFonts finds the fonts by their metrics files, and ConvertAllFonts reads each one with its
 * two companions and passes the bytes to ConvertFont. There Glyphs must run before Kerning,
 * because it fills the table of keys that Kerning uses to name the pairs. The first failing font
 * ends the run, after earlier fonts have already gone to the sink.
 */
#include "convert/font_convert.h"

#include <array>
#include <cstdio>
#include <exception>
#include <map>

#include "asset_files.h"
#include "base/ascii.h"
#include "base/codepage.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/png_encode.h"
#include "document_text.h"

namespace vux::convert {
namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Two 32-bit words, size and bold flag, then one 8-byte rectangle for each byte value: 8 + 256 * 8
// = 2056.
constexpr std::size_t kMetricsBytes = 2056;
constexpr std::size_t kKerningBytes = 65536;
// Column 255 of a row is column 0 of the next: pair (10, 255) and pair (11, 0) both read byte
// 2805. The last byte read is 255 * 255 + 255 = 65280, inside the table.
constexpr std::size_t kKerningRow = 255;  // rows overlap by one byte
constexpr std::string_view kMetricsSuffix = "texcoord.dat";

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// At least four lower-case hex digits: 0x41 gives "0041".
std::string CodePointKey(unsigned code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", code_point);
  return text;
}

// Level and alpha per pixel; false for an index above 3.
bool GrayAlpha(const Bytes& indices, Bytes& pixels) {
  // Two bytes per pixel, matching the channel count of 2 that ConvertFont gives EncodePng.
  pixels.resize(indices.size() * 2);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] > 3) return false;
    // The level stays 0 to 3 and is not stretched to 255; only index 0 becomes transparent.
    pixels[2 * i] = indices[i];
    pixels[2 * i + 1] = indices[i] != 0 ? 255 : 0;
  }
  return true;
}

// The "glyphs" member; `keys` gets the key of every byte that has a glyph.
bool Glyphs(std::span<const std::uint8_t> metrics, bool cp1250, int width, int height, Json& glyphs,
            std::array<std::string, 256>& keys, std::string& error) {
  glyphs = Json::object();
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned code_point = code_pages::CodePoint(cp1250, b);
    // A byte without a character keeps an empty key, which makes Kerning leave out its pairs.
    if (code_point == 0xFFFD) continue;
    // Rectangles start behind the 8-byte header: byte 65 has its own at 8 + 8 * 65 = 528.
    const std::uint8_t* r = metrics.data() + 8 + 8 * b;
    const int left = Le16(r), top = Le16(r + 2), right = Le16(r + 4), bottom = Le16(r + 6);
    // The values are unsigned 16-bit, so no test for negatives is needed. Empty rectangles and
    // edges equal to the atlas size pass.
    if (left > right || right > width || top > bottom || bottom > height) {
      error = "font rectangle outside atlas";
      return false;
    }
    keys[b] = CodePointKey(code_point);
    glyphs[keys[b]] = Json::array({left, top, right, bottom});
  }
  return true;
}

Json Kerning(std::span<const std::uint8_t> kerning, const std::array<std::string, 256>& keys) {
  Json pairs = Json::array();
  for (std::size_t f = 0; f < 256; ++f) {
    for (std::size_t s = 0; s < 256; ++s) {
      // Offsets are signed bytes: 0xFE means -2. Zero is left out of the document, so a missing
      // pair means no adjustment.
      const auto offset = static_cast<std::int8_t>(kerning[f * kKerningRow + s]);
      if (offset != 0 && !keys[f].empty() && !keys[s].empty()) pairs.push_back(Json::array({keys[f], keys[s], offset}));
    }
  }
  return pairs;
}

// Key -> the metrics file's path, for every "*texcoord.dat" of the directory.
bool ListFonts(const ByteSource& source, std::string& dir, std::map<std::string, std::string>& fonts,
               std::string& error) {
  const std::optional<std::string> found = FindFile(source, "Data/Fonts");
  // A directory that is missing and one that cannot be listed end in the same error.
  const std::optional<std::vector<DirEntry>> entries = found ? source.List(*found) : std::nullopt;
  if (!entries) {
    error = "missing installation Data/Fonts";
    return false;
  }
  dir = *found;
  for (const DirEntry& entry : *entries) {
    if (entry.is_directory) continue;
    const std::string lowered = ascii::ToLower(entry.name);
    if (!lowered.ends_with(kMetricsSuffix)) continue;
    // The name keys the font's pack files, so it must be a content key.
    const std::string key = lowered.substr(0, lowered.size() - kMetricsSuffix.size());
    if (!ascii::IsKey(key)) {
      error = "font " + entry.name + " has a name that is not a content key";
      return false;
    }
    // Keys are lowered, so "Smalltexcoord.dat" and "smalltexcoord.dat" in one directory would both
    // claim "small".
    if (!fonts.emplace(key, dir + "/" + entry.name).second) {
      error = "ambiguous font name";
      return false;
    }
  }
  if (fonts.empty()) {
    error = "no font metrics found";
    return false;
  }
  return true;
}

bool ConvertAllFonts(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                     std::string& error) {
  std::string dir;
  std::map<std::string, std::string> fonts;
  if (!ListFonts(source, dir, fonts, error)) return false;
  // Counts each accepted write, so a finished font adds two.
  const WriteCallback write = [&](const std::string& path, std::span<const std::uint8_t> bytes, std::string& e) {
    if (!sink.Write(path, bytes, e)) return false;
    ++count;
    return true;
  };
  // The map is sorted, so fonts are converted in key order whatever order the source lists them
  // in.
  for (const auto& [key, metrics_path] : fonts) {
    const std::optional<std::string> kerning_path = FindFile(source, "Data/Fonts/" + key + ".dat");
    const std::optional<std::string> atlas_path = FindFile(source, "Data/Fonts/" + key + ".tiff");
    if (!kerning_path || !atlas_path) {
      error = "missing font companion: " + key;
      return false;
    }
    Bytes metrics, kerning, atlas;
    // These caps only limit the reading; ConvertFont insists on the exact metrics and kerning
    // sizes, so shorter files fail there.
    if (!ReadBoundedFile(source, metrics_path, kMetricsBytes, metrics, error) ||
        !ReadBoundedFile(source, *kerning_path, kKerningBytes, kerning, error) ||
        !ReadBoundedFile(source, *atlas_path, detail::kAssetFileCap, atlas, error) ||
        !ConvertFont(key, metrics, kerning, atlas, registry, write, error)) {
      error = key + ": " + error;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ConvertFont(const std::string& name, std::span<const std::uint8_t> metrics, std::span<const std::uint8_t> kerning,
                 std::span<const std::uint8_t> atlas, const json_schema::Registry& registry,
                 const WriteCallback& write, std::string& error) {
  // The size tests must come first, since the header words are read in the same condition. A size
  // of zero and a bold flag other than 0 or 1 are refused.
  if (metrics.size() != kMetricsBytes || kerning.size() != kKerningBytes || Le32(metrics.data()) == 0 ||
      Le32(metrics.data() + 4) > 1) {
    error = "invalid font metrics or kerning size";
    return false;
  }
  int width = 0;
  int height = 0;
  Bytes indices;
  if (!DecodeFontAtlas(atlas, width, height, indices, error)) return false;
  Bytes pixels;
  if (!GrayAlpha(indices, pixels)) {
    error = "unsupported font pixel bits";
    return false;
  }
  const std::string lowered = ascii::ToLower(name);
  // The code page follows from the font's name: any name containing "pol", in either case, has its
  // bytes read as cp1250.
  const bool cp1250 = lowered.find("pol") != std::string::npos;
  Json glyphs;
  std::array<std::string, 256> keys;
  if (!Glyphs(metrics, cp1250, width, height, glyphs, keys, error)) return false;

  Json document = Json::object();
  document["format"] = "vux.font";
  document["version"] = 1;
  document["name"] = name;
  document["size"] = Le32(metrics.data());
  document["bold"] = Le32(metrics.data() + 4) == 1;
  document["atlas"] = name + ".png";
  document["glyphs"] = std::move(glyphs);
  document["kerning"] = Kerning(kerning, keys);
  // Validation and PNG encoding both come before the first write, so a font failing either leaves
  // no output.
  if (!formats::ValidateDocument(registry, "vux.font", document, error)) return false;
  const Bytes png = EncodePng(width, height, 2, pixels);
  if (png.empty()) {
    error = "cannot encode font atlas";
    return false;
  }
  // The image goes first, so the document that refers to it is written only once the image was
  // accepted.
  if (!write("fonts/" + name + ".png", png, error)) return false;
  const std::string text = DocumentText(document);
  // The span points into `text`, which must stay alive until the callback returns.
  return write("fonts/" + name + ".json",
               std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

bool ConvertFonts(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                  std::string& error) {
  // Reset outside the try block, so a caught exception still leaves the number of files written.
  count = 0;
  try {
    return ConvertAllFonts(source, sink, registry, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
