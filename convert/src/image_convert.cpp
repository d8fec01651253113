/*
 * Turns the game's cursor, screens, haze frames and palette modifiers into PNG files, with JSON
 * documents beside some of them, and decodes font atlases for other code. An engine image is
 * decoded twice: ConvertAssetImage applies this code's strict rules, and ConvertEngineImage then
 * encodes what the base library makes of the same bytes. ConvertImages runs the groups in a fixed
 * order through one write callback that counts the files, and the first failure stops the run.
 */
#include "convert/image_convert.h"

#include <exception>
#include <map>

#include "asset_files.h"
#include "content/embedded_schemas.h"
#include "base/ascii.h"
#include "base/image.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/png_encode.h"
#include "indexed_tiff.h"

namespace vux::convert {
namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Twelve tables of 64 colours with three bytes each: 12 * 64 * 3 = 2304.
constexpr std::size_t kPaletteModifierBytes = 2304;
// Equal to 4096 * 4096 pixels, which keeps the RGBA buffer at or below 64 MiB.
constexpr std::uint64_t kMostTgaPixels = 16777216;
constexpr int kHazeFrames = 6;

struct TgaHeader {
  std::uint32_t id_length, map_type, type, map_first, map_length, map_entry_bits, width, height, depth, descriptor;
};

// Needs 18 readable bytes, which DecodeTgaRgba checks first. Bytes 8 to 11, the image origin, are
// skipped. Two-byte fields have the low byte first: 0x80 0x02 gives 640.
TgaHeader ReadTgaHeader(const std::uint8_t* d) {
  const auto le16 = [&](int at) { return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8); };
  return TgaHeader{d[0], d[1], d[2], le16(3), le16(5), d[7], le16(12), le16(14), d[16], d[17]};
}

// The base library's decoder reads no 16-bit pixels and no origin bits, so
// the gate refuses them too: such a file fails here once, with this message.
bool TgaLayoutAccepted(const TgaHeader& h, bool key_zero) {
  // Types 1 and 9 are palette images, 2 and 10 true colour; the higher number of each pair is the
  // run-length form.
  const bool mapped = h.type == 1 || h.type == 9;
  const bool true_colour = h.type == 2 || h.type == 10;
  // The first test refuses the two top bits, the second the origin bits, which leaves the four low
  // bits free. Accepted images are thus stored from the bottom row up and from left to right, as
  // the decoder assumes.
  if (h.descriptor >= 64 || (h.descriptor & 0x30) != 0) return false;
  if (mapped) return h.map_type == 1 && h.map_entry_bits == 24 && h.depth == 8;
  // key_zero speaks of palette index 0, so a true-colour image is refused when it is set.
  return true_colour && !key_zero && h.map_type == 0 && (h.depth == 24 || h.depth == 32);
}

// Decodes the gate's TGA subset into RGBA rows, top row first.
bool DecodeTgaRgba(std::span<const std::uint8_t> d, bool key_zero, Bytes& rgba, std::string& error) {
  if (d.size() < 18) {
    error = "truncated TGA header";
    return false;
  }
  const TgaHeader h = ReadTgaHeader(d.data());
  if (!TgaLayoutAccepted(h, key_zero)) {
    error = "unsupported TGA layout";
    return false;
  }
  // Widened before multiplying, so that 65535 * 65535 cannot wrap around and slip under the limit.
  const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
  if (h.width == 0 || h.height == 0 || pixels > kMostTgaPixels) {
    error = "invalid TGA dimensions";
    return false;
  }
  const bool mapped = h.type == 1 || h.type == 9;
  // The file holds the 18-byte header, the id field, the palette and then the pixels; for a
  // true-colour image the palette part is empty.
  const std::uint64_t map_at = 18 + std::uint64_t{h.id_length};
  const std::uint64_t map_bytes = mapped ? std::uint64_t{h.map_length} * 3 : 0;
  // Indices are single bytes, so the palette range has to end at 256 or below. Checking the file
  // size here is what lets the pixel code read palette entries without a test of its own.
  if (mapped && (h.map_length == 0 || h.map_first + h.map_length > 256 || map_at + map_bytes > d.size())) {
    error = "invalid TGA palette";
    return false;
  }
  const std::uint64_t pixel_bytes = mapped ? 1 : h.depth / 8;
  const bool rle = h.type == 9 || h.type == 10;
  rgba.assign(pixels * 4, 0);
  std::uint64_t at = map_at + map_bytes;
  // Pixel n lies in column n % width of row height - 1 - n / width.
  const auto put = [&](std::uint64_t n, const std::uint8_t* p) {
    // With width 4 and height 3, pixel 5 is column 1 of row 3 - 1 - 1 = 1, so its four bytes start
    // at (1 * 4 + 1) * 4 = 20.
    std::uint8_t* q = &rgba[((h.height - 1 - n / h.width) * std::uint64_t{h.width} + n % h.width) * 4];
    if (mapped) {
      // The file stores entries from map_first onward, so an index below that is as invalid as one
      // past the end, and the lookup subtracts map_first.
      if (*p < h.map_first || *p >= h.map_first + h.map_length) {
        error = "TGA index outside palette";
        return false;
      }
      const std::uint8_t* entry = &d[map_at + (*p - h.map_first) * 3];
      // Stored as blue, green, red; the output wants red first.
      q[0] = entry[2];
      q[1] = entry[1];
      q[2] = entry[0];
      q[3] = key_zero && *p == 0 ? 0 : 255;
    } else {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      q[3] = pixel_bytes == 4 ? p[3] : 255;
    }
    return true;
  };
  // The inner loop advances n. Without run-length coding each pass handles a single literal pixel.
  for (std::uint64_t n = 0; n < pixels;) {
    std::uint64_t run = 1;
    bool repeat = false;
    if (rle) {
      if (at >= d.size()) {
        error = "truncated TGA packet";
        return false;
      }
      const std::uint8_t c = d[at++];
      // The low seven bits hold the count less one and the top bit asks for repetition: 0x83
      // repeats one stored pixel four times, while 0x03 is followed by four separate pixels.
      run = (c & 0x7Fu) + 1;
      repeat = (c & 0x80) != 0;
    }
    const std::uint64_t data = repeat ? pixel_bytes : run * pixel_bytes;
    // A run may cross the end of a row but not the end of the image, and its data must lie within
    // the file. Both are settled before put touches either buffer.
    if (run > pixels - n || at + data > d.size()) {
      error = "invalid TGA run";
      return false;
    }
    for (std::uint64_t k = 0; k < run; ++k, ++n) {
      if (!put(n, &d[at + (repeat ? 0 : k * pixel_bytes)])) return false;
    }
    at += data;
  }
  return true;
}

// The gate, then the PNG of the base library's decoding of the same bytes.
bool ConvertEngineImage(std::span<const std::uint8_t> bytes, bool tiff, bool key_zero, Bytes& png,
                        std::string& error) {
  // This fills png with the gate's own encoding, which is replaced below; callers must use png
  // only when true is returned.
  if (!ConvertAssetImage(bytes, tiff, key_zero, png, error)) return false;
  image::Image decoded;
  const bool ok = tiff ? image::DecodeTiff(bytes.data(), bytes.size(), decoded)
                       : image::DecodeTga(bytes.data(), bytes.size(), decoded);
  if (!ok) {
    error = "unsupported engine image layout";
    return false;
  }
  // An empty palette means that the pixels hold the colour channels themselves; otherwise they are
  // indices and the palette goes into the PNG.
  Bytes encoded = decoded.palette.empty()
                      ? EncodePng(decoded.width, decoded.height, decoded.bits_per_pixel / 8, decoded.pixels)
                      : EncodeIndexedPng(decoded.width, decoded.height, decoded.pixels, decoded.palette);
  if (encoded.empty()) {
    error = "cannot encode engine image";
    return false;
  }
  png = std::move(encoded);
  return true;
}

// Screen key -> the screen's path in the source, ordered by key.
bool ListScreens(const ByteSource& source, std::map<std::string, std::string>& screens, std::string& error) {
  const std::optional<std::string> dir = FindFile(source, "Data/Screens");
  const std::optional<std::vector<DirEntry>> entries = dir ? source.List(*dir) : std::nullopt;
  if (!entries) {
    error = "missing Data/Screens directory";
    return false;
  }
  for (const DirEntry& entry : *entries) {
    const std::size_t dot = entry.name.rfind('.');
    // Other file types, and names with nothing before the dot, are passed over without an error.
    if (dot == std::string::npos || dot == 0 || ascii::ToLower(entry.name.substr(dot)) != ".tga") continue;
    const std::string key = ascii::ToLower(entry.name.substr(0, dot));
    // Keys are lower case, so "Menu.tga" and "MENU.TGA" in one listing would claim the same output
    // file and are refused as duplicates.
    if (!ascii::IsKey(key) || !screens.emplace(key, *dir + "/" + entry.name).second) {
      error = "invalid or duplicate screen key";
      return false;
    }
  }
  if (screens.empty()) {
    error = "no TGA screens found";
    return false;
  }
  return true;
}

// Setting key_zero restricts the gate to a palette image. The hotspot is a fixed 0, 0 and is not
// read from the file, and the document is written after the image it names.
bool ConvertCursor(const ByteSource& source, const json_schema::Registry& registry, const WriteCallback& write,
                   std::string& error) {
  Bytes bytes;
  Bytes png;
  if (!detail::ReadInstallationFile(source, "Data/cursor.tga", bytes, error) ||
      !ConvertEngineImage(bytes, false, true, png, error) || !write("images/cursor.png", png, error)) {
    return false;
  }
  Json document = Json::object();
  document["format"] = "vux.image";
  document["version"] = 1;
  document["image"] = "cursor.png";
  document["hotspot"] = Json::array({0, 0});
  return detail::WriteValidatedDocument(registry, document, "images/cursor.json", write, error);
}

bool ConvertScreens(const ByteSource& source, const WriteCallback& write, std::string& error) {
  std::map<std::string, std::string> screens;
  if (!ListScreens(source, screens, error)) return false;
  Bytes bytes;
  Bytes png;
  for (const auto& [key, path] : screens) {
    // The buffers are reused from screen to screen, and a failure in reading, converting or
    // writing is reported with the screen's path.
    if (!ReadBoundedFile(source, path, detail::kAssetFileCap, bytes, error) ||
        !ConvertEngineImage(bytes, false, false, png, error) || !write("images/screens/" + key + ".png", png, error)) {
      error = source.Describe(path) + ": " + error;
      return false;
    }
  }
  return true;
}

// Frames wibble_00.tif to wibble_05.tif must be present without gaps; each keeps its number in the
// output name.
bool ConvertHaze(const ByteSource& source, const WriteCallback& write, std::string& error) {
  Bytes bytes;
  Bytes png;
  for (int i = 0; i < kHazeFrames; ++i) {
    const std::string path = "Data/Haze/wibble_0" + std::to_string(i) + ".tif";
    if (!detail::ReadInstallationFile(source, path, bytes, error) || !ConvertEngineImage(bytes, true, false, png, error) ||
        !write("images/haze/" + std::to_string(i) + ".png", png, error)) {
      error = path + ": " + error;
      return false;
    }
  }
  return true;
}

bool ConvertAll(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                std::string& error) {
  // The count goes up only after the sink has accepted a file, so it also tells how many were
  // written before a failure.
  const WriteCallback write = [&](const std::string& path, std::span<const std::uint8_t> bytes, std::string& e) {
    if (!sink.Write(path, bytes, e)) return false;
    ++count;
    return true;
  };
  Bytes bytes;
  if (!detail::ReadInstallationFile(source, "Data/Sprites/PaletteModifiers.bin", bytes, error) ||
      !ConvertPaletteModifiers(bytes, registry, write, error)) {
    return false;
  }
  return ConvertCursor(source, registry, write, error) && ConvertScreens(source, write, error) &&
         ConvertHaze(source, write, error);
}

}  // namespace

// A TIFF becomes a one-channel PNG whose samples are the palette indices, a TGA a four-channel
// one. The output is replaced only on success.
bool ConvertAssetImage(std::span<const std::uint8_t> bytes, bool tiff, bool key_zero, Bytes& png, std::string& error) {
  Bytes encoded;
  if (tiff) {
    int width = 0;
    int height = 0;
    Bytes indices;
    if (!detail::DecodeIndexedTiff(bytes, width, height, indices, error, false)) return false;
    encoded = EncodePng(width, height, 1, indices);
  } else {
    Bytes rgba;
    if (!DecodeTgaRgba(bytes, key_zero, rgba, error)) return false;
    // Reading the header again without a size check is fine at this point, since the decoder has
    // just refused input below 18 bytes.
    const TgaHeader h = ReadTgaHeader(bytes.data());
    encoded = EncodePng(static_cast<int>(h.width), static_cast<int>(h.height), 4, rgba);
  }
  if (encoded.empty()) {
    error = "cannot encode image";
    return false;
  }
  png = std::move(encoded);
  return true;
}

// Hands back the decoded pixels without a PNG step. The last flag of the shared decoder is true
// here and false in ConvertAssetImage.
bool DecodeFontAtlas(std::span<const std::uint8_t> bytes, int& width, int& height, Bytes& pixels, std::string& error) {
  return detail::DecodeIndexedTiff(bytes, width, height, pixels, error, true);
}

bool ConvertPaletteModifiers(std::span<const std::uint8_t> bytes, const json_schema::Registry& registry,
                             const WriteCallback& write, std::string& error) {
  // The exact size matters because the bytes go to the encoder unchanged as 64 by 12 RGB pixels,
  // one table per row: colour 5 of table 2 starts at byte (2 * 64 + 5) * 3 = 399.
  if (bytes.size() != kPaletteModifierBytes) {
    error = "PaletteModifiers.bin must contain 2304 bytes";
    return false;
  }
  Json document = Json::object();
  document["format"] = "vux.palette_modifiers";
  document["version"] = 1;
  document["image"] = "palette_modifiers.png";
  document["colors"] = 64;
  document["tables"] = 12;
  // Checked before the image is written, so a schema failure leaves neither file behind.
  if (!formats::ValidateDocument(registry, "vux.palette_modifiers", document, error)) return false;
  const Bytes png = EncodePng(64, 12, 3, bytes);
  if (png.empty()) {
    error = "cannot encode palette modifiers";
    return false;
  }
  return write("sprites/palette_modifiers.png", png, error) &&
         detail::WriteValidatedDocument(registry, document, "sprites/palette_modifiers.json", write, error);
}

bool ConvertImages(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                   std::string& error) {
  count = 0;
  // Exceptions from the decoders, the encoder or the JSON library end here as an ordinary false
  // with their text as the error.
  try {
    return ConvertAll(source, sink, registry, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
