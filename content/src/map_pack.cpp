/*
 * Reads the per-map files of a pack: terrain, heights, event area, island pictures and water
 * sheets. Most readers accept a legacy file path, reduce it to an id with IdWithSuffix and look up
 * the matching file under maps/. Pictures pass through DecodeSamples, or row by row through
 * ReadIslandPlane for the large island planes, and are checked against the size their reader
 * expects, if it has one. Each reader returns false with a message on failure, and some outputs
 * may then be partly filled.
 */
#include "content/map_pack.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/ascii.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "base/png_read.h"
#include "pack_file.h"

namespace vux::map_pack {

namespace fs = std::filesystem;

namespace {

// Begins with a space so that it can be appended to a finished message. It goes on errors about
// the content of a pack file, not on those about a bad path argument.
constexpr const char* kRemedy = " (Import the game data again)";

// The last component of a Windows-style path, lower-cased, with `suffix`
// removed; empty unless the rest is a non-empty run of [a-z0-9_].
std::string IdWithSuffix(std::string_view path, std::string_view suffix) {
  // Both kinds of slash count as separators. "Maps\Island1Grid.dat" with the suffix "grid.dat"
  // becomes "island1grid.dat" and then "island1".
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = ascii::ToLower(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // A name equal to the suffix is refused too, as nothing would remain for the id.
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return {};
  name.resize(name.size() - suffix.size());
  // The key check keeps dots, colons and separators out of the id, so it stays a single component
  // when joined to a pack path.
  return ascii::IsKey(name) ? name : std::string();
}

// Reads a file of the map named by a legacy grid path.
bool ReadMapFile(const fs::path& pack, std::string_view grid_path, const char* file_name, fs::path& path,
                 std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string id = MapId(grid_path);
  if (id.empty()) {
    error = std::string(grid_path) + ": not a map grid path";
    return false;
  }
  // The path is handed back so that callers can name the file in errors they find later in its
  // content.
  path = pack_path::Resolve(pack, fs::path("maps") / id / file_name);
  if (!pack_file::ReadBytes(path, os::kPictureLimit, bytes, error)) return false;
  return true;
}

// Puts the path in front of the decoder's message and guarantees positive dimensions to the
// caller. The signs are tested before the product, since a negative size would turn into a huge
// unsigned number, and the product is taken in size_t to avoid overflowing 32 bits.
bool DecodeSamples(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::int32_t& width,
                   std::int32_t& height, std::vector<std::uint8_t>& samples, std::string& error) {
  std::string decode_error;
  if (!png_read::DecodeSamples(bytes, width, height, samples, decode_error)) {
    error = path.string() + ": " + decode_error;
    return false;
  }
  // The decoder promises one byte per pixel; the readers index by that.
  if (width <= 0 || height <= 0 ||
      samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = path.string() + ": PNG samples do not match the image size" + kRemedy;
    return false;
  }
  return true;
}

// The event area of a parsed map document; throws with the finding.
std::array<int, 4> EventAreaOf(const nlohmann::json& document) {
  const nlohmann::json& area = document.at("event_area");
  if (!area.is_array() || area.size() != 4) throw std::runtime_error("expected four coordinates");
  std::array<int, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const nlohmann::json& v = area[i];
    // Unsigned must be tested first: the JSON library also calls such numbers integers, and a
    // value above the signed 64-bit range would wrap to a negative one if read as signed. Parsed
    // text gives this type for non-negative numbers, leaving the next branch to negative ones.
    if (v.is_number_unsigned()) {
      const std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::runtime_error("coordinate out of range");
      }
      out[i] = static_cast<int>(u);
    } else if (v.is_number_integer()) {
      const std::int64_t s = v.get<std::int64_t>();
      if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max()) {
        throw std::runtime_error("coordinate out of range");
      }
      out[i] = static_cast<int>(s);
    } else {
      // Floating-point numbers are refused even when whole, so 5.0 is an error.
      throw std::runtime_error("expected integer coordinates");
    }
  }
  // The first pair is the lower corner and the second the upper. Equal values are allowed: [10,
  // 20, 10, 20] passes, while [10, 20, 9, 30] throws.
  if (out[2] < out[0] || out[3] < out[1]) throw std::runtime_error("reversed bounds");
  return out;
}

}  // namespace

std::string MapId(std::string_view path) { return IdWithSuffix(path, "grid.dat"); }

std::string BizMapId(std::string_view path) { return IdWithSuffix(path, ".biz"); }

namespace {

// One island picture read row by row straight into its plane: `convert`
// turns one row of the accepted format into 4096 plane values. Rows of any
// other format are skipped, and the format is refused once the whole file has
// been checked, so that a broken file is reported as broken first.
template <typename Convert>
bool ReadIslandPlane(const fs::path& path, std::int32_t channels, std::int32_t bit_depth, const char* wrong_format,
                     std::vector<std::uint16_t>& plane, Convert convert, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!pack_file::ReadBytes(path, os::kPictureLimit, bytes, error)) return false;
  png_read::Image header;
  // Captures the header by reference, so it must be called only after the decoder has filled it
  // in: from the row callback, or once decoding has finished.
  const auto accepted = [&] {
    return header.width == kIslandSize && header.height == kIslandSize && header.channels == channels &&
           header.bit_depth == bit_depth;
  };
  std::string decode_error;
  const bool decoded = png_read::DecodeRows(
      bytes, header,
      [&](std::int32_t y, const std::uint8_t* row) {
        if (!accepted()) return;
        // The plane is sized on the first row, after the format is known to fit, so a picture of
        // another format never causes the 32 MiB allocation. Later rows rely on row 0 having come
        // first.
        if (y == 0) plane.resize(static_cast<std::size_t>(kIslandSize) * kIslandSize);
        convert(row, plane.data() + static_cast<std::size_t>(y) * kIslandSize);
      },
      decode_error);
  if (!decoded) {
    error = path.string() + ": " + decode_error;
    return false;
  }
  if (!accepted()) {
    error = path.string() + wrong_format + kRemedy;
    return false;
  }
  return true;
}

}  // namespace

bool ReadIslandPlanes(const fs::path& pack, std::string_view map_id, IslandPlanes& planes, std::string& error) {
  // The id arrives directly here instead of through MapId, so the same key check has to be made
  // before it becomes part of a path.
  if (!ascii::IsKey(map_id)) {
    error = std::string(map_id) + ": not a map id";
    return false;
  }
  const fs::path dir = fs::path("maps") / std::string(map_id);
  // Packs 8-bit channels into 5, 6 and 5 bits by dropping the low ones. The bytes 255, 128 and 8
  // give 0xF800, 0x0400 and 0x0001, together 0xFC01.
  const auto rgb565 = [](const std::uint8_t* in, std::uint16_t* out) {
    for (int x = 0; x < kIslandSize; ++x, in += 3)
      out[x] = static_cast<std::uint16_t>(((in[0] << 8) & 0xF800) | ((in[1] >> 2) << 5) | (in[2] >> 3));
  };
  // PNG stores 16-bit samples high byte first. Joining the bytes by shifts gives the right value
  // on any host: 0x12 and 0x34 become 0x1234.
  const auto big_endian = [](const std::uint8_t* in, std::uint16_t* out) {
    for (int x = 0; x < kIslandSize; ++x, in += 2) out[x] = static_cast<std::uint16_t>((in[0] << 8) | in[1]);
  };
  // Depth is read only if colour succeeded, so the error belongs to the first failing picture.
  // When depth fails, the colour plane has already been filled.
  return ReadIslandPlane(pack_path::Resolve(pack, dir / "color.png"), 3, 8, ": colour is not 4096 x 4096 RGB8",
                         planes.color, rgb565, error) &&
         ReadIslandPlane(pack_path::Resolve(pack, dir / "depth.png"), 1, 16,
                         ": depth is not 4096 x 4096 16-bit gray", planes.depth, big_endian, error);
}

// Each terrain sample is an index into kTerrainFlags, and the resulting word is the flag value
// found there.
bool ReadTerrainWords(const fs::path& pack, std::string_view grid_path, std::vector<std::uint32_t>& words,
                      std::string& error) {
  fs::path path;
  std::vector<std::uint8_t> bytes;
  if (!ReadMapFile(pack, grid_path, "terrain.png", path, bytes, error)) return false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> samples;
  if (!DecodeSamples(path, bytes, width, height, samples, error)) return false;
  if (width != kGridSize || height != kGridSize) {
    error = path.string() + ": terrain is not 128 x 128" + kRemedy;
    return false;
  }
  words.assign(static_cast<std::size_t>(kGridSize) * kGridSize, 0);
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      const std::uint8_t s = samples[static_cast<std::size_t>(y) * kGridSize + x];
      // Checked before the lookup, as a sample can be up to 255 whatever the table's length. Words
      // converted before a bad sample stay in the output.
      if (s >= kTerrainFlags.size()) {
        error = path.string() + ": terrain index " + std::to_string(s) + " has no legend entry" + kRemedy;
        return false;
      }
      // The picture is stored by rows and the words by columns, so the axes swap. The cell at x 2,
      // y 5 is sample 5 * 128 + 2 = 642 and becomes word 2 * 128 + 5 = 261.
      words[static_cast<std::size_t>(x) * kGridSize + y] = kTerrainFlags[s];
    }
  }
  return true;
}

bool ReadEventArea(const fs::path& pack, std::string_view grid_path, std::array<int, 4>& area, std::string& error) {
  fs::path path;
  std::vector<std::uint8_t> bytes;
  if (!ReadMapFile(pack, grid_path, "map.json", path, bytes, error)) return false;
  try {
    // The area is assigned only after parsing and all checks have passed, so a failure leaves the
    // caller's value alone.
    area = EventAreaOf(nlohmann::json::parse(bytes));
  } catch (const std::exception& e) {
    error = path.string() + ": invalid event_area: " + e.what();
    return false;
  }
  return true;
}

// The return value says whether the question could be answered; the answer itself is in has, which
// is written only on success. It comes from map.json alone, without looking for height.png.
bool HasHeightMap(const fs::path& pack, std::string_view grid_path, bool& has, std::string& error) {
  fs::path path;
  std::vector<std::uint8_t> bytes;
  if (!ReadMapFile(pack, grid_path, "map.json", path, bytes, error)) return false;
  const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  // A failed parse gives a discarded value, which is not an object, so this one test covers both
  // broken JSON and a document of another type.
  if (!document.is_object()) {
    error = path.string() + ": not a map document" + kRemedy;
    return false;
  }
  // Only the presence of the member counts, so even a null height answers true.
  has = document.contains("height");
  return true;
}

// Any image size is accepted and passed on with the samples, unlike the terrain, whose size is
// fixed.
bool ReadHeightSamples(const fs::path& pack, std::string_view grid_path, HeightSamples& samples, std::string& error) {
  fs::path path;
  std::vector<std::uint8_t> bytes;
  if (!ReadMapFile(pack, grid_path, "height.png", path, bytes, error)) return false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!DecodeSamples(path, bytes, width, height, samples.samples, error)) return false;
  // DecodeSamples has refused zero and negative sizes, so the conversion to unsigned keeps the
  // value.
  samples.width = static_cast<std::uint32_t>(width);
  samples.height = static_cast<std::uint32_t>(height);
  return true;
}

bool ReadWaterSheet(const fs::path& pack, std::string_view water_path, std::vector<std::uint8_t>& samples,
                    std::string& error) {
  static constexpr std::string_view kPrefix = "wateranim";
  const std::string name = IdWithSuffix(water_path, ".bin");
  // At least one character must follow the prefix: "WaterAnim3.bin" leads to maps/water/3.png,
  // while "wateranim.bin" is refused.
  if (name.size() < kPrefix.size() + 1 || !name.starts_with(kPrefix)) {
    error = std::string(water_path) + ": not a water animation path";
    return false;
  }
  const std::string key = name.substr(kPrefix.size());
  const fs::path path = pack_path::Resolve(pack, fs::path("maps/water") / (key + ".png"));
  std::vector<std::uint8_t> bytes;
  if (!pack_file::ReadBytes(path, os::kPictureLimit, bytes, error)) return false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> sheet;
  if (!DecodeSamples(path, bytes, width, height, sheet, error)) return false;
  if (width != kWaterSheetWidth || height != kWaterSheetHeight) {
    error = path.string() + ": water sheet is not 1920 x 512" + kRemedy;
    return false;
  }
  // The sheet is decoded into a local vector and moved out last, so the caller's samples survive a
  // failure.
  samples = std::move(sheet);
  return true;
}

}  // namespace vux::map_pack
