/*
 * Loads and holds the UI's images: it decodes a TGA or TIFF from the game directory, or a PNG from
 * the selected pack, and turns the result into a UiImage. Both routes end in FromPicture, which
 * has Construct size the buffers before it copies pixels in. A 16-bit image keeps its pixels in
 * storage16 and the other depths use pixels, so readers pick the buffer by whether storage16 is
 * empty. A loose file that fails yields null and leaves its path in g_last_missing, which
 * BuildPalette16 quotes when handed a null image; a pack file that fails is fatal at once.
 */
#include "render/ui_images.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/image.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "game/fatal_error.h"

namespace vux::ui::images {
namespace {

namespace fs = std::filesystem;
using Decoder = bool (*)(const std::uint8_t*, std::size_t, image::Image&);

// At 16384 a side and 4 bytes a pixel an image takes at most 1,073,741,824 bytes, which a 32-bit
// size still holds.
constexpr std::int32_t kMaxSide = 16384;
test::CallCounter g_build_palette{"ui.image-build-palette16"};
// Set when a loose file fails to load and not cleared by a later success, so it can name a file
// older than the latest load.
std::string g_last_missing;

std::unique_ptr<UiImage> FromPicture(const image::Image& picture) {
  auto out = std::make_unique<UiImage>();
  if (!Construct(*out, picture.width, picture.height, picture.bits_per_pixel, false)) return nullptr;
  // Compared in bytes, two for each 16-bit word. A picture with too few is refused before the
  // copies below could read past its end; surplus bytes are ignored.
  const std::size_t size = out->storage16.empty() ? out->pixels.size() : out->storage16.size() * 2;
  if (picture.pixels.size() < size) return nullptr;
  if (out->storage16.empty()) {
    std::copy_n(picture.pixels.begin(), size, out->pixels.begin());
  } else {
    // Bytes pair up low byte first whatever the host's order: 0x34 then 0x12 becomes 0x1234.
    for (std::size_t i = 0; i < out->storage16.size(); ++i)
      out->storage16[i] = static_cast<std::uint16_t>(picture.pixels[2 * i] | picture.pixels[2 * i + 1] << 8);
  }
  if (picture.palette.size() == 768) out->palette = picture.palette;
  return out;
}

// The game-directory file a data path names, or empty when it would leave the
// game directory.
std::string ConfinedPath(std::string path) {
  // Backslashes are turned first, so that a leading dot and backslash is stripped below as well
  // and the path check sees one kind of separator.
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.starts_with("./")) path.erase(0, 2);
  if (!ascii::IsSafeRelativePath(path)) return {};
  return os::ResolvePath(path);
}

std::unique_ptr<UiImage> LoadFromPack(const std::string& pack_file) {
  constexpr std::string_view kBase = "packs/base/";
  // Cuts the 11 characters of kBase without comparing them, so PackPath has to return names under
  // that prefix.
  const fs::path relative = pack_file.substr(kBase.size());
  const fs::path resolved = pack_path::Resolve(pack_path::Selected(), relative);
  image::Image picture;
  std::string error;
  // The loader's messages name the file.
  if (!image::LoadPng(resolved.string(), picture, error))
    game::FatalError("Cannot load %s. Import the game data again", error.c_str());
  auto out = FromPicture(picture);
  if (out == nullptr)
    game::FatalError("Cannot load %s: %s. Import the game data again", resolved.string().c_str(),
                     "unsupported engine image");
  return out;
}

std::unique_ptr<UiImage> LoadImage(const char* path, Decoder decode) {
  if (path == nullptr) return nullptr;
  const std::string pack_file = image::PackPath(path);
  if (!pack_file.empty()) return LoadFromPack(pack_file);
  const std::string file = ConfinedPath(path);
  std::vector<std::uint8_t> bytes;
  image::Image picture;
  std::unique_ptr<UiImage> out;
  std::string error;  // the line below says it
  // The conditions stop at the first failure, so a refused path is not read and the decoder is not
  // handed an empty buffer.
  if (!file.empty() && os::ReadRegularFile(file, os::kPictureLimit, bytes, error) && !bytes.empty() &&
      decode(bytes.data(), bytes.size(), picture))
    out = FromPicture(picture);
  if (out == nullptr) {
    log::Write("image: cannot load %s", path);
    g_last_missing = path;
  }
  return out;
}

}  // namespace

const std::uint8_t* UiImage::data() const {
  if (!storage16.empty()) return reinterpret_cast<const std::uint8_t*>(storage16.data());
  return pixels.empty() ? nullptr : pixels.data();
}

std::unique_ptr<UiImage> LoadTga(const char* path) { return LoadImage(path, image::DecodeTga); }
std::unique_ptr<UiImage> LoadTiff(const char* path) { return LoadImage(path, image::DecodeTiff); }
std::string LastMissingFile() { return g_last_missing; }

void BuildPalette16(UiImage* image, bool is555) {
  g_build_palette.calls.fetch_add(1, std::memory_order_relaxed);
  if (image == nullptr)
    game::FatalError("Cannot build palette: no image; last missing file: %s",
                     g_last_missing.empty() ? "(none)" : g_last_missing.c_str());
  image->palette16.assign(256, 0);
  // An image without a full palette of 256 x 3 bytes keeps the 256 zero entries.
  if (image->palette.size() == 768) image::BuildPalette16(image->palette.data(), is555, image->palette16.data());
}

bool Construct(UiImage& image, std::int32_t width, std::int32_t height, std::int32_t bits, bool with_palette) {
  // Clearing first means that a refused size or depth leaves a blank image behind, not the old
  // one.
  image = UiImage{};
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return false;
  image.width = width;
  image.height = height;
  image.bits_per_pixel = bits;
  image.bytes_per_pixel = bits / 8;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bits == 16) {
    image.storage16.assign(count, 0);
  } else {
    image.pixels.assign(count * static_cast<std::size_t>(image.bytes_per_pixel), 0);
  }
  if (with_palette) image.palette.assign(768, 0);
  return true;
}

void Construct16(UiImage& image, std::int32_t width, std::int32_t height) {
  image.width = width;
  image.height = height;
  image.bits_per_pixel = 16;
  image.bytes_per_pixel = 2;
  image.pixels.clear();
  image.palette.clear();
  image.palette16.clear();
}

void Destruct(UiImage& image) {
  std::vector<std::uint8_t>().swap(image.pixels);
  std::vector<std::uint8_t>().swap(image.palette);
  std::vector<std::uint16_t>().swap(image.palette16);
  image.storage16.clear();
}

// The copy owns its pixels and palette, so it may outlive the image; null gives a default
// ImageCopy.
ImageCopy Read(const UiImage* image) {
  ImageCopy copy;
  if (image == nullptr) return copy;
  copy.width = image->width;
  copy.height = image->height;
  copy.bits_per_pixel = image->bits_per_pixel;
  const std::uint8_t* data = image->data();
  const std::size_t size = image->storage16.empty() ? image->pixels.size() : image->storage16.size() * 2;
  if (data != nullptr) copy.pixels.assign(data, data + size);
  copy.palette = image->palette;
  return copy;
}

}  // namespace vux::ui::images
