// PNG reader: strict chunk walk, then the zlib decoder of png_inflate.h reads
// the image data in place and fills a small window, from which each completed
// row is unfiltered straight into the picture (or handed to the row sink).
#include "base/png_read.h"

#include <cstring>
#include <functional>
#include <new>

#include "png_inflate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vux::png_read {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxImageData = std::uint64_t{1} << 31;
// Deflate cannot expand one input byte into more than 1032 output bytes (a
// 258-byte match coded in two bits); data that cannot reach the picture's size
// is refused before the picture is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool Fail(std::string& error, const char* message) {
  error = message;
  return false;
}

std::size_t BytesPerPixel(const Image& image) {
  return static_cast<std::size_t>(image.channels) * static_cast<std::size_t>(image.bit_depth) / 8;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;          // |p - a| with p = a + b - c
  const int pb = a > c ? a - c : c - a;          // |p - b|
  const int pc = a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b;  // |p - c|
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

#if defined(__SSE2__)
// Paeth for 3- and 4-byte pixels, one pixel per step in 16-bit lanes; ties
// favour a, then b, as the scalar form does.
template <std::size_t kBpp>
void PaethRowSse2(const std::uint8_t* in, std::uint8_t* row, const std::uint8_t* up, std::size_t length) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero;
  __m128i c = zero;
  for (std::size_t i = 0; i < length; i += kBpp) {
    std::uint32_t word_up = 0;
    std::uint32_t word_in = 0;
    std::memcpy(&word_up, up + i, kBpp);
    std::memcpy(&word_in, in + i, kBpp);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word_up)), zero);
    const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word_in)), zero);
    __m128i pa = _mm_sub_epi16(b, c);  // p - a
    __m128i pb = _mm_sub_epi16(a, c);  // p - b
    __m128i pc = _mm_add_epi16(pa, pb);  // p - c
    pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
    pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
    pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i use_a = _mm_cmpeq_epi16(smallest, pa);
    const __m128i use_b = _mm_cmpeq_epi16(smallest, pb);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(use_b, b), _mm_andnot_si128(use_b, c));
    const __m128i nearest = _mm_or_si128(_mm_and_si128(use_a, a), _mm_andnot_si128(use_a, b_or_c));
    const __m128i pixel = _mm_and_si128(_mm_add_epi8(x, nearest), _mm_set1_epi16(0xFF));
    const std::uint32_t out = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
    std::memcpy(row + i, &out, kBpp);
    a = pixel;
    c = b;
  }
}
#endif

// Undoes one row's filter from the inflated bytes `in` into `row`; `up` is the
// previous picture row (zeros above the first). The pixel size is a template
// argument so that the compiler can unroll the inner loops.
template <std::size_t kBpp>
bool UnfilterRow(std::uint8_t filter, const std::uint8_t* in, std::uint8_t* row, const std::uint8_t* up,
                 std::size_t length) {
  const std::size_t head = kBpp < length ? kBpp : length;
  switch (filter) {
    case 0:
      std::memcpy(row, in, length);
      return true;
    case 1:
      std::memcpy(row, in, head);
      for (std::size_t i = kBpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(in[i] + row[i - kBpp]);
      return true;
    case 2:
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(in[i] + up[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < head; ++i) row[i] = static_cast<std::uint8_t>(in[i] + (up[i] >> 1));
      for (std::size_t i = kBpp; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(in[i] + ((row[i - kBpp] + up[i]) >> 1));
      return true;
    case 4:
#if defined(__SSE2__)
      if constexpr (kBpp >= 3) {
        PaethRowSse2<kBpp>(in, row, up, length);
        return true;
      }
#endif
      for (std::size_t i = 0; i < head; ++i) row[i] = static_cast<std::uint8_t>(in[i] + up[i]);
      for (std::size_t i = kBpp; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(in[i] + Paeth(row[i - kBpp], up[i], up[i - kBpp]));
      return true;
    default:
      return false;
  }
}

// The IDAT chunk bodies of a file that ReadChunks accepted, in file order up
// to IEND, read in place.
class ImageData final : public png_inflate::Source {
 public:
  explicit ImageData(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Next(const std::uint8_t*& data, std::size_t& size) override {
    while (bytes_.size() - pos_ >= 12) {
      const std::uint8_t* chunk = bytes_.data() + pos_;
      const std::uint32_t length = Be32(chunk);
      if (length > bytes_.size() - pos_ - 12 || std::memcmp(chunk + 4, "IEND", 4) == 0) break;
      pos_ += std::size_t{length} + 12;
      if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
        data = chunk + 8;
        size = length;
        return true;
      }
    }
    pos_ = bytes_.size();
    return false;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = sizeof kSignature;
};

// Where unfiltered rows go: straight into the picture.
class PictureRows {
 public:
  PictureRows(std::uint8_t* pixels, std::size_t row_bytes) : pixels_(pixels), row_bytes_(row_bytes) {}
  std::uint8_t* At(std::size_t y) { return pixels_ + y * row_bytes_; }
  void Done(std::size_t, const std::uint8_t*) {}

 private:
  std::uint8_t* pixels_;
  std::size_t row_bytes_;
};

// Where unfiltered rows go: to the caller's sink, through two rows in turn
// (the one being unfiltered and the one above it).
class SinkRows {
 public:
  SinkRows(const RowSink& sink, std::size_t row_bytes) : sink_(sink), rows_(2 * row_bytes), row_bytes_(row_bytes) {}
  std::uint8_t* At(std::size_t y) { return rows_.data() + (y & 1) * row_bytes_; }
  void Done(std::size_t y, const std::uint8_t* row) { sink_(static_cast<std::int32_t>(y), row); }

 private:
  const RowSink& sink_;
  std::vector<std::uint8_t> rows_;
  std::size_t row_bytes_;
};

// Undoes each row's filter as soon as the inflater has produced the whole
// row (filter byte first). After an unknown filter the remaining rows are
// only counted: the stream must still be inflated to the end, since a stream
// that does not inflate to the image size is the error to report then.
template <std::size_t kBpp, typename Rows>
class Unfilterer final : public png_inflate::Sink {
 public:
  Unfilterer(Rows& rows, std::size_t row_bytes)
      : rows_(rows), row_bytes_(row_bytes), zero_row_(row_bytes, 0), up_(zero_row_.data()) {}

  std::size_t Take(const std::uint8_t* bytes, std::size_t size) override {
    const std::size_t stride = row_bytes_ + 1;
    std::size_t taken = 0;
    for (; size - taken >= stride; taken += stride, ++y_) {
      if (bad_filter_) continue;
      const std::uint8_t* line = bytes + taken;
      std::uint8_t* row = rows_.At(y_);
      if (!UnfilterRow<kBpp>(line[0], line + 1, row, up_, row_bytes_)) {
        bad_filter_ = true;
        continue;
      }
      rows_.Done(y_, row);
      up_ = row;
    }
    return taken;
  }

  bool bad_filter() const { return bad_filter_; }

 private:
  Rows& rows_;
  std::size_t row_bytes_;
  const std::vector<std::uint8_t> zero_row_;
  const std::uint8_t* up_;
  std::size_t y_ = 0;
  bool bad_filter_ = false;
};

template <std::size_t kBpp, typename Rows>
bool InflateAndUnfilter(std::span<const std::uint8_t> bytes, std::uint64_t image_data_size, std::size_t row_bytes,
                        std::size_t height, Rows& rows, std::string& error) {
  Unfilterer<kBpp, Rows> unfilterer(rows, row_bytes);
  ImageData source(bytes);
  const std::size_t filtered_size = height * (row_bytes + 1);
  const std::int64_t inflated =
      png_inflate::Inflate(source, image_data_size, filtered_size, row_bytes + 1, unfilterer);
  if (inflated < 0 || static_cast<std::size_t>(inflated) != filtered_size)
    return Fail(error, "PNG image data does not inflate to the image size");
  if (unfilterer.bad_filter()) return Fail(error, "unrecognized PNG filter");
  return true;
}

// Inflates the image data through a small window and hands each row,
// unfiltered, to `rows`.
template <typename Rows>
bool ReadRows(std::span<const std::uint8_t> bytes, const Image& out, std::uint64_t image_data_size, Rows& rows,
              std::string& error) {
  const std::size_t bpp = BytesPerPixel(out);
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * bpp;
  const std::size_t height = static_cast<std::size_t>(out.height);
  switch (bpp) {
    case 1: return InflateAndUnfilter<1>(bytes, image_data_size, row_bytes, height, rows, error);
    case 2: return InflateAndUnfilter<2>(bytes, image_data_size, row_bytes, height, rows, error);
    case 3: return InflateAndUnfilter<3>(bytes, image_data_size, row_bytes, height, rows, error);
    default: return InflateAndUnfilter<4>(bytes, image_data_size, row_bytes, height, rows, error);
  }
}

// Sizes `pixels` to `size` bytes. A large picture's fresh memory is asked for
// in huge pages where the system offers them: it is all written at once, and
// faulting it in 4 KiB pages costs more than decoding it.
void SizePicture(std::vector<std::uint8_t>& pixels, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= 4 * kHugePage) {
    pixels.reserve(size);
    const auto start = reinterpret_cast<std::uintptr_t>(pixels.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // advice only
  }
#endif
  pixels.resize(size);
}

// Data that cannot reach the picture's size is refused before any memory is
// given to the picture.
bool CanReachImageSize(const Image& out, std::uint64_t image_data_size, std::string& error) {
  const std::uint64_t filtered_size = static_cast<std::uint64_t>(out.height) *
                                      (static_cast<std::uint64_t>(out.width) * BytesPerPixel(out) + 1);
  if (filtered_size > image_data_size * kMaxInflateRatio + 4096)
    return Fail(error, "PNG image data does not inflate to the image size");
  return true;
}

// The chunk walk: header fields into `out`, the image data's total size into
// `image_data_size` (the data stays in the file; ImageData hands it out).
bool ReadChunks(std::span<const std::uint8_t> bytes, Image& out, std::uint64_t& image_data_size,
                std::string& error) {
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size <= 7 || std::memcmp(data, kSignature, sizeof kSignature) != 0) return Fail(error, "not a PNG file");

  bool have_header = false;
  image_data_size = 0;
  std::size_t pos = 8;
  for (;;) {
    if (size - pos < 12) return Fail(error, "truncated PNG chunk");
    const std::uint32_t length = Be32(data + pos);
    if (length > size - pos - 12) return Fail(error, "truncated PNG chunk");
    const std::uint8_t* type = data + pos + 4;
    const std::uint8_t* body = data + pos + 8;
    pos += std::size_t{length} + 12;

    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13 || have_header) return Fail(error, "bad PNG header chunk");
      have_header = true;
      const std::uint32_t width = Be32(body);
      const std::uint32_t height = Be32(body + 4);
      if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return Fail(error, "PNG size out of range");
      out.width = static_cast<std::int32_t>(width);
      out.height = static_cast<std::int32_t>(height);
      const std::uint8_t depth = body[8];
      const std::uint8_t colour = body[9];
      if (colour == 0 && (depth == 8 || depth == 16)) {
        out.channels = 1;
      } else if (depth == 8 && colour == 2) {
        out.channels = 3;
      } else if (depth == 8 && colour == 3) {
        out.channels = 1;
        out.indexed = true;
      } else if (depth == 8 && colour == 4) {
        out.channels = 2;
      } else if (depth == 8 && colour == 6) {
        out.channels = 4;
      } else {
        return Fail(error, "unsupported PNG bit depth or colour type");
      }
      out.bit_depth = depth;
      if (body[10] != 0 || body[11] != 0 || body[12] != 0)
        return Fail(error, "unsupported PNG compression, filter method or interlace");
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (!have_header || length < 1 || length > 768 || length % 3 != 0) return Fail(error, "bad PNG palette");
      out.palette.assign(body, body + length);
      out.palette.resize(768, 0);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!have_header) return Fail(error, "PNG image data before the header");
      // Past the limit only the size is counted: the data is refused at IEND.
      image_data_size += length;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
  }

  if (!have_header || image_data_size == 0) return Fail(error, "PNG without image data");
  if (image_data_size >= kMaxImageData) return Fail(error, "PNG image data too large");

  return true;
}

}  // namespace

bool Decode(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
  out = Image{};
  std::uint64_t image_data_size = 0;
  if (!ReadChunks(bytes, out, image_data_size, error)) return false;
  if (!CanReachImageSize(out, image_data_size, error)) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * BytesPerPixel(out);
  try {
    SizePicture(out.pixels, static_cast<std::size_t>(out.height) * row_bytes);
  } catch (const std::bad_alloc&) {
    return Fail(error, "PNG image data does not inflate to the image size");
  }
  PictureRows rows(out.pixels.data(), row_bytes);
  return ReadRows(bytes, out, image_data_size, rows, error);
}

bool DecodeRows(std::span<const std::uint8_t> bytes, Image& out, const RowSink& sink, std::string& error) {
  out = Image{};
  std::uint64_t image_data_size = 0;
  if (!ReadChunks(bytes, out, image_data_size, error)) return false;
  if (!CanReachImageSize(out, image_data_size, error)) return false;
  SinkRows rows(sink, static_cast<std::size_t>(out.width) * BytesPerPixel(out));
  return ReadRows(bytes, out, image_data_size, rows, error);
}

bool DecodeSamples(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height,
                   std::vector<std::uint8_t>& samples, std::string& error) {
  Image image;
  if (!Decode(bytes, image, error)) return false;
  if (image.channels != 1 || image.bit_depth != 8) return Fail(error, "PNG is not an 8-bit gray or palette image");
  width = image.width;
  height = image.height;
  samples = std::move(image.pixels);
  return true;
}

}  // namespace vux::png_read

namespace vux::image {

void DestroyImage(png_read::Image& image) { image = png_read::Image{}; }

}  // namespace vux::image
