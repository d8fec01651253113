// "expect-shot" against golden pictures, and the small PNG writer of shots,
// captures, goldens and difference images.
#include "automation/golden.h"

#include <algorithm>
#include <array>
#include <span>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "arguments.h"
#include "automation/assertions.h"
#include "base/image.h"
#include "base/log.h"
#include "base/os.h"
#include "base/png_read.h"

namespace vux::test {
namespace {

constexpr std::uint64_t kFramesToWait = 600;
// The longest stored deflate block, as its length field has 16 bits.
constexpr std::size_t kStoredBlock = 65535;

// StepExpectShot moves a shot from kIdle to kWaiting, OnPresentGolden from there to kHandled, and
// the next step back to kIdle.
enum class ShotState { kIdle, kWaiting, kHandled };

// The directories and `update` are set by InitGolden and stay, while the name, limits and start
// frame are set anew for each shot.
struct Golden {
  std::u16string golden_dir;
  std::u16string capture_dir;
  bool update = false;
  ShotState state = ShotState::kIdle;
  std::string name;
  int tolerance = 0;
  double max_percent = 0;
  std::uint64_t start_frame = 0;
};
Golden g_golden;

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendPngChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so its start is noted after the
  // length is written.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  AppendBigEndian32(out, png_read::ChunkCrc(std::span<const std::uint8_t>(out).subspan(type_at)));
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 255 and 16
// gives 132, where a plain shift would end at 248.
std::uint8_t Widen5(unsigned c5) { return static_cast<std::uint8_t>((c5 << 3) | (c5 >> 2)); }

bool WriteBytes(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  return written == bytes.size() && closed;
}

// The pitch is in pixels here. An empty picture passes.
bool ValidSize(int width, int height, int pitch) { return width >= 0 && height >= 0 && pitch >= width; }

// Adds no separator, so the directory must end in one. Each byte of the name becomes one UTF-16
// unit, which is right for the ASCII names CheckShotName lets through.
std::string Utf8Path(const std::u16string& directory, const std::string& name, const char* suffix) {
  std::u16string text = directory;
  for (char c : name) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  for (const char* p = suffix; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
  return os::PathFromUtf16(text).string();
}

bool ReadGolden(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height,
                std::string& error) {
  std::vector<std::uint8_t> bytes;
  std::string refused;
  if (!os::ReadRegularFile(path, os::kPictureLimit, bytes, refused)) {
    error = "cannot open " + path;
    return false;
  }
  png_read::Image image;
  if (!png_read::Decode(bytes, image, error)) return false;
  // The loop below reads three whole bytes per pixel, so grey, palette and 16-bit pictures are
  // refused. An alpha channel is stepped over and dropped.
  if (image.bit_depth != 8 || image.indexed || image.channels < 3) {
    error = "not an 8-bit RGB or RGBA picture";
    return false;
  }
  width = image.width;
  height = image.height;
  const auto channels = static_cast<std::size_t>(image.channels);
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &image.pixels[i * channels];
    pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
  return true;
}

// Rows of `pitch` pixels, each turned into R, G, B by `rgb`, as a PNG file.
template <class Pixel, class ToRgb>
bool WritePixels(const char* path, const Pixel* pixels, int width, int height, int pitch, ToRgb rgb) {
  if (path == nullptr || !ValidSize(width, height, pitch) || (pixels == nullptr && width > 0 && height > 0)) {
    return false;
  }
  std::vector<std::uint8_t> raw;
  // Three bytes per pixel and one filter byte per row.
  raw.reserve((3 * static_cast<std::size_t>(width) + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Filter type 0: the row's bytes are stored as they are.
    raw.push_back(0);
    const Pixel* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> bytes = rgb(row[x]);
      raw.insert(raw.end(), bytes.begin(), bytes.end());
    }
  }
  return WriteBytes(path, EncodePngRgb(raw, width, height));
}

void Record(const std::uint16_t* pixels, int width, int height, int pitch, const std::string& golden) {
  std::error_code ignored;
  // The error is ignored because a directory that can't be made shows up as a failed write just
  // below.
  std::filesystem::create_directory(os::PathFromUtf16(g_golden.golden_dir), ignored);
  const bool written = WritePngRgb555(golden.c_str(), pixels, width, height, pitch);
  log::Write("autotest: expect-shot %s recorded %dx%d %s", g_golden.name.c_str(), width, height,
             written ? "golden/" : "FAILED");
  if (!written) log::Write("autotest: FAILED expect-shot %s: cannot write %s", g_golden.name.c_str(), golden.c_str());
}

void Compare(const std::uint16_t* pixels, int width, int height, int pitch, const std::string& golden) {
  const char* name = g_golden.name.c_str();
  std::vector<std::uint32_t> reference;
  int golden_width = 0;
  int golden_height = 0;
  std::string error;
  if (!ReadGolden(golden, reference, golden_width, golden_height, error)) {
    log::Write("autotest: FAILED expect-shot %s cannot read golden/%s.png: %s", name, name, error.c_str());
    return;
  }
  if (golden_width != width || golden_height != height) {
    log::Write("autotest: FAILED expect-shot %s size %dx%d, golden %dx%d", name, width, height, golden_width,
               golden_height);
    return;
  }
  // ImageView takes its pitch in bytes: two per pixel for the frame, four for the reference.
  const image::ImageView frame{pixels, width, height, pitch * 2, image::kRgb555};
  const image::ImageView expected{reference.data(), width, height, width * 4, image::kBgrx8888};
  std::vector<std::uint32_t> heat;
  const image::CompareResult r = image::Compare(frame, expected, g_golden.tolerance, &heat);
  // The share of pixels over the tolerance: 48 of 640x480 give 0.015625 percent. An empty picture
  // gives 0 instead of a division by zero.
  const double percent = r.pixel_count > 0
                             ? static_cast<double>(r.pixels_over_tolerance) * 100.0 / static_cast<double>(r.pixel_count)
                             : 0.0;
  // With a limit of 0 a single pixel over the tolerance fails the shot.
  const bool pass = percent <= g_golden.max_percent;
  log::Write(
      "autotest: %s expect-shot %s max_err=%d mean_err=%.4f diff_pixels=%llu diff_percent=%.4f tol=%d "
      "max_percent=%g",
      pass ? "PASS" : "FAILED", name, r.max_difference, r.mean_difference,
      static_cast<unsigned long long>(r.pixels_over_tolerance), percent, g_golden.tolerance, g_golden.max_percent);
  if (pass) return;
  const std::string diff = Utf8Path(g_golden.capture_dir, g_golden.name, "_diff.png");
  if (!WritePngXrgb8888(diff.c_str(), heat.data(), width, height, width)) {
    log::Write("autotest: expect-shot %s cannot write the diff image: %s", name, diff.c_str());
  }
}

}  // namespace

// Wraps the bytes in a zlib stream of stored blocks, without compressing them. 100000 bytes become
// blocks of 65535 and 34465, and with 2 bytes of header, 5 per block and 4 of checksum the stream
// has 100016.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  out.reserve(raw.size() + raw.size() / kStoredBlock * 5 + 11);
  std::size_t at = 0;
  // The body runs once even for empty input, because the stream needs a block marked as last.
  do {
    const std::size_t length = std::min(kStoredBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    // The length goes low byte first, followed by its complement, as the format asks. The checksum
    // at the end is big-endian instead.
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  // Adler-32. Both sums are reduced at each byte and so can't overflow; the bytes 1 and 2 give s1
  // = 4 and s2 = 6, stored as 0x00060004.
  std::uint32_t s1 = 1;
  std::uint32_t s2 = 0;
  for (std::uint8_t byte : raw) {
    s1 = (s1 + byte) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  AppendBigEndian32(out, (s2 << 16) | s1);
  return out;
}

// `raw` must already hold a filter byte before each row, as WritePixels lays it out. The size
// isn't checked against it here.
std::vector<std::uint8_t> EncodePngRgb(const std::vector<std::uint8_t>& raw, int width, int height) {
  std::vector<std::uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  AppendBigEndian32(header, static_cast<std::uint32_t>(width));
  AppendBigEndian32(header, static_cast<std::uint32_t>(height));
  // Eight bits per channel, colour type 2 for RGB, then the standard compression and filter
  // methods and no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  AppendPngChunk(file, "IHDR", header);
  AppendPngChunk(file, "IDAT", StoredZlib(raw));
  AppendPngChunk(file, "IEND", {});
  return file;
}

bool WritePngRgb555(const char* path, const std::uint16_t* pixels, int width, int height, int pitch) {
  // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. The top bit is ignored.
  return WritePixels(path, pixels, width, height, pitch, [](unsigned p) {
    return std::array<std::uint8_t, 3>{Widen5((p >> 10) & 31), Widen5((p >> 5) & 31), Widen5(p & 31)};
  });
}

bool WritePngXrgb8888(const char* path, const std::uint32_t* pixels, int width, int height, int pitch) {
  return WritePixels(path, pixels, width, height, pitch, [](std::uint32_t p) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                       static_cast<std::uint8_t>(p)};
  });
}

// Names become parts of file paths, so separators, "..", control characters and bytes outside
// ASCII are refused. The refusal is logged under the given command.
bool CheckShotName(std::string_view command, std::string_view name) {
  bool plain = !name.empty() && name != "." && name.find("..") == std::string_view::npos;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '/' || c == '\\') plain = false;
  }
  if (!plain) {
    log::Write("autotest: FAILED %.*s %.*s: not a plain file name", static_cast<int>(command.size()), command.data(),
               static_cast<int>(name.size()), name.data());
  }
  return plain;
}

// Also drops a shot still in progress, since the whole state is replaced.
void InitGolden(const std::u16string& game_directory, const std::u16string& captures_directory) {
  g_golden = {};
  g_golden.golden_dir = game_directory + u"golden\\";
  g_golden.capture_dir = captures_directory;
  const std::optional<std::string> update = os::GetEnv("VUX_UPDATE_GOLDEN");
  // Only the first character counts: "1" and "10" turn recording on, "true" doesn't.
  g_golden.update = update && !update->empty() && (*update)[0] == '1';
  if (g_golden.update) log::Write("autotest: golden update mode - expect-shot records golden/<name>.png");
}

// Returns 0 while the shot waits for a frame and 1 when the command is over, whether it passed or
// failed; the result itself is only in the log. The arguments are read on the first step alone.
int StepExpectShot(const std::vector<std::string>& args) {
  switch (g_golden.state) {
    case ShotState::kIdle:
      if (args.empty()) {
        log::Write("autotest: FAILED expect-shot needs a name");
        return 1;
      }
      if (!CheckShotName("expect-shot", args[0])) return 1;
      g_golden.name = args[0];
      g_golden.tolerance = args.size() >= 2 ? IntegerText(args[1]) : 0;
      g_golden.max_percent = args.size() >= 3 ? std::strtod(args[2].c_str(), nullptr) : 0.0;
      g_golden.start_frame = Frames();
      g_golden.state = ShotState::kWaiting;
      return 0;
    case ShotState::kWaiting:
      // A shot begun at frame 100 still waits at frame 700 and fails at 701.
      if (Frames() - g_golden.start_frame <= kFramesToWait) return 0;
      log::Write("autotest: FAILED expect-shot %s - no frame presented within %llu frames", g_golden.name.c_str(),
                 static_cast<unsigned long long>(kFramesToWait));
      g_golden.state = ShotState::kIdle;
      return 1;
    case ShotState::kHandled:
      g_golden.state = ShotState::kIdle;
      return 1;
  }
  return 1;
}

bool GoldenShotPending() { return g_golden.state == ShotState::kWaiting; }

void OnPresentGolden(const std::uint16_t* pixels, int width, int height, int pitch) {
  if (g_golden.state != ShotState::kWaiting) return;
  // Set before any work, so that every return below ends the shot and later frames don't repeat
  // it.
  g_golden.state = ShotState::kHandled;
  const char* name = g_golden.name.c_str();
  if (pixels == nullptr) {
    log::Write("autotest: FAILED expect-shot %s - no back buffer", name);
    return;
  }
  const std::string capture = Utf8Path(g_golden.capture_dir, g_golden.name, ".png");
  // A capture that can't be written is logged, but the frame is still recorded or compared.
  if (!WritePngRgb555(capture.c_str(), pixels, width, height, pitch)) {
    log::Write("autotest: FAILED expect-shot %s: cannot write %s", name, capture.c_str());
  }
  const std::string golden = Utf8Path(g_golden.golden_dir, g_golden.name, ".png");
  // In update mode the frame becomes the new golden and isn't compared with the old one.
  if (g_golden.update) return Record(pixels, width, height, pitch, golden);
  std::error_code error;
  // A missing golden is logged as a skip, not as a failure.
  if (!std::filesystem::exists(golden, error)) {
    log::Write(
        "autotest: SKIP expect-shot %s - no golden/%s.png; record it from this build: ./tools/autotest.ps1 "
        "<script> -UpdateGolden",
        name, name);
    return;
  }
  Compare(pixels, width, height, pitch, golden);
}

}  // namespace vux::test
