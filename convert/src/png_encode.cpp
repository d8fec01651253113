/*
 * Builds complete PNG files in memory from 8-bit pixels, palette indices or 16-bit grey samples.
 * Each encoder checks its sizes, lays out the rows with a filter byte in front of each, and hands
 * them to AssemblePng, which compresses them and wraps the result in chunks. Compress looks for
 * repeats through a hash table kept per thread and writes one block of fixed Huffman codes, or
 * stored blocks when those are smaller. The code and checksum tables are built on first use and
 * shared read-only. Refused arguments and handled allocation failures give an empty result.
 */
#include "convert/png_encode.h"

#include "zlib_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vux::convert {

namespace {

// ---------------------------------------------------------------------------
// Tables

constexpr int kLengthBase[30] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23,  27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 259};
// For length codes 257 to 285. The last code means exactly 258 and needs no extra bits; the 259
// that ends the base table closes its range.
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The final 32768 is no code but the end of the last range, so the tables cover distances 1 to
// 32767.
constexpr int kDistanceBase[31] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                                   49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                                   2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32768};
// Distance code 4, for example, has base 5 and one extra bit, so it covers 5 and 6.
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// DEFLATE sends Huffman codes from their top bit, while BitWriter sends the lowest bit first, so
// codes are mirrored once here: 0011 in four bits becomes 1100.
std::uint32_t Reverse(std::uint32_t code, int bits) {
  std::uint32_t out = 0;
  for (int b = 0; b < bits; ++b) out |= ((code >> b) & 1u) << (bits - 1 - b);
  return out;
}

struct CodeTables {
  // Fixed literal/length codes, already bit-reversed for LSB-first output.
  std::uint16_t code[286];
  std::uint8_t bits[286];
  // Per match length 3..258: the length code's Huffman bits followed by its
  // extra bits, as one value, and the total bit count.
  std::uint32_t length_value[259];
  std::uint8_t length_bits[259];
  // Distance code of distance d: dist_code[d - 1] below 257, else
  // dist_code[256 + ((d - 1) >> 7)].
  std::uint8_t dist_code[512];
  std::uint8_t dist_reversed[30];  // 5-bit codes written most significant bit first
};

CodeTables BuildCodeTables() {
  CodeTables t{};
  for (int s = 0; s < 286; ++s) {
    std::uint32_t code;
    int bits;
    // The four ranges of DEFLATE's fixed code. Symbol 65 gets 0x30 + 65 = 0x71 in eight bits,
    // stored mirrored as 0x8E.
    if (s < 144) {
      code = 0x30 + s, bits = 8;
    } else if (s < 256) {
      code = 0x190 + (s - 144), bits = 9;
    } else if (s < 280) {
      code = s - 256, bits = 7;
    } else {
      code = 0xC0 + (s - 280), bits = 8;
    }
    t.code[s] = static_cast<std::uint16_t>(Reverse(code, bits));
    t.bits[s] = static_cast<std::uint8_t>(bits);
  }
  for (int length = 3; length <= 258; ++length) {
    int k = 0;
    while (kLengthBase[k + 1] <= length) ++k;  // largest k with base <= length
    int symbol = 257 + k;
    std::uint32_t value = t.code[symbol];
    int bits = t.bits[symbol];
    if (kLengthExtra[k] > 0) {
      // Extra bits follow the code and are not mirrored, so they are put above it. Length 14 takes
      // k = 9 and symbol 266: seven code bits and one extra bit of 14 - 13 = 1, eight bits in all.
      value |= static_cast<std::uint32_t>(length - kLengthBase[k]) << bits;
      bits += kLengthExtra[k];
    }
    t.length_value[length] = value;
    t.length_bits[length] = static_cast<std::uint8_t>(bits);
  }
  for (int j = 0; j < 30; ++j) {
    // Above 256 each code covers whole blocks of 128 distances, so one table entry per block is
    // enough: distance 300 goes to 256 + (299 >> 7) = 258, which holds code 16 for 257 to 384.
    for (int d = kDistanceBase[j]; d < kDistanceBase[j + 1]; ++d) {
      if (d <= 256) t.dist_code[d - 1] = static_cast<std::uint8_t>(j);
      else t.dist_code[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(j);
    }
    t.dist_reversed[j] = static_cast<std::uint8_t>(Reverse(static_cast<std::uint32_t>(j), 5));
  }
  return t;
}

const CodeTables& Codes() {
  // A local static is initialised once even when several threads arrive together; afterwards the
  // tables are just read.
  static const CodeTables tables = BuildCodeTables();
  return tables;
}

// t[k][v] is the CRC effect of byte v followed by k zero bytes, which lets Crc32 combine eight
// bytes in one step.
struct CrcTables {
  std::uint32_t t[8][256];
};

CrcTables BuildCrcTables() {
  CrcTables c{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    // The bit-reflected form of the CRC-32 polynomial that PNG uses, hence the shifts to the
    // right.
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? 0xEDB88320u ^ (r >> 1) : r >> 1;
    c.t[0][i] = r;
  }
  for (int k = 0; k < 7; ++k) {
    // Pushes each entry of the previous table through one more zero byte.
    for (int i = 0; i < 256; ++i) c.t[k + 1][i] = (c.t[k][i] >> 8) ^ c.t[0][c.t[k][i] & 0xFF];
  }
  return c;
}

const CrcTables& Crc() {
  static const CrcTables tables = BuildCrcTables();
  return tables;
}

// Works on the raw register: the caller passes the all-ones start value and inverts the result.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
  const CrcTables& c = Crc();
  while (n >= 8) {
    // The register is mixed into the first four bytes. Building the words by shifts keeps the
    // result independent of the host's byte order.
    std::uint32_t lo = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                              std::uint32_t{p[3]} << 24);
    std::uint32_t hi = std::uint32_t{p[4]} | std::uint32_t{p[5]} << 8 | std::uint32_t{p[6]} << 16 |
                       std::uint32_t{p[7]} << 24;
    // The first byte has seven more behind it and so uses table 7; the last one uses table 0.
    crc = c.t[7][lo & 0xFF] ^ c.t[6][(lo >> 8) & 0xFF] ^ c.t[5][(lo >> 16) & 0xFF] ^ c.t[4][lo >> 24] ^
          c.t[3][hi & 0xFF] ^ c.t[2][(hi >> 8) & 0xFF] ^ c.t[1][(hi >> 16) & 0xFF] ^ c.t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = c.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t Adler32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t a = 1, b = 0;
  while (n > 0) {
    // 5552 is the most bytes that can be added before `b` might overflow 32 bits, so the costly
    // remainders are taken once per block.
    std::size_t block = std::min<std::size_t>(n, 5552);
    n -= block;
    while (block-- > 0) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

// ---------------------------------------------------------------------------
// Compressor

constexpr int kBuckets = 16384;
// Positions kept per bucket; more of them would find longer matches at the price of longer scans.
constexpr int kSlots = 16;
// The longest match DEFLATE can express.
constexpr int kMaxMatch = 258;

// Per-thread so that worker threads compress without a lock; kept for the
// thread's lifetime so each image costs no allocation here.
struct MatchTable {
  std::unique_ptr<std::int32_t[]> slots;
  std::unique_ptr<std::uint8_t[]> counts;
};

// Returns null when memory runs out. Either both arrays exist or neither does, so testing `slots`
// alone is enough and a later call can try again.
MatchTable* ThreadMatchTable() {
  thread_local MatchTable table;
  if (!table.slots) {
    table.slots.reset(new (std::nothrow) std::int32_t[kBuckets * kSlots]);
    table.counts.reset(new (std::nothrow) std::uint8_t[kBuckets]);
    if (!table.slots || !table.counts) {
      table.slots.reset();
      table.counts.reset();
      return nullptr;
    }
  }
  return &table;
}

// Hashes the three bytes at p, which must all lie in the data. Equal triples share a bucket, but
// so may different ones, so candidates are still compared byte by byte. The mask needs kBuckets to
// be a power of two.
inline std::uint32_t Bucket(const std::uint8_t* p) {
  std::uint32_t h = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 4;
  h += h >> 17;
  h += h >> 6;
  return h & (kBuckets - 1);
}

// Common prefix length of a and b, at most `limit`; both hold `limit` bytes.
inline int Prefix(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int k = 0;
  while (k + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    // On a little-endian host the lowest differing bit lies in the first differing byte: 16
    // trailing zero bits mean two more equal bytes.
    if (std::uint64_t diff = x ^ y) return k + (__builtin_ctzll(diff) >> 3);
    k += 8;
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

// The buffer comes from malloc and may pass through realloc, so it has to go back through free.
struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Packs values into bytes from the lowest bit up. After each Put fewer than 32 bits are pending,
// so a value of up to 32 bits fits into the 64-bit store. Values must have no bits set above
// `bits`, and the caller must provide enough room, as nothing is checked here.
class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}
  inline void Put(std::uint32_t value, int bits) {
    pending_ |= std::uint64_t{value} << count_;
    count_ += bits;
    if (count_ >= 32) {
      std::uint32_t low = static_cast<std::uint32_t>(pending_);
      out_[pos_] = static_cast<std::uint8_t>(low);
      out_[pos_ + 1] = static_cast<std::uint8_t>(low >> 8);
      out_[pos_ + 2] = static_cast<std::uint8_t>(low >> 16);
      out_[pos_ + 3] = static_cast<std::uint8_t>(low >> 24);
      pos_ += 4;
      pending_ >>= 32;
      count_ -= 32;
    }
  }
  // Pads the last byte with zero bits; returns the bytes written.
  std::size_t Flush() {
    while (count_ > 0) {
      out_[pos_++] = static_cast<std::uint8_t>(pending_);
      pending_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    return pos_;
  }
  // Passes over bytes the caller has written itself. It leaves pending bits alone, so it belongs
  // before the first Put.
  void Skip(std::size_t bytes) { pos_ += bytes; }

 private:
  std::uint8_t* out_;
  std::size_t pos_ = 0;
  std::uint64_t pending_ = 0;
  int count_ = 0;
};

// The zlib stream of `d` (n bytes, n < 2^31) in a malloc'd buffer; `size`
// receives its length. Null when memory runs out.
Buffer Compress(const std::uint8_t* d, std::int64_t n64, std::size_t& size) {
  const CodeTables& codes = Codes();
  const std::int32_t n = static_cast<std::int32_t>(n64);
  // Nine bits per input byte is the dearest case: a literal costs at most 9, and a match of three
  // bytes at most 7 + 5 + 13 = 25. The 64 spare bytes cover the header, the end code and the
  // checksum. For n = 100 this gives 113 + 64 = 177.
  std::size_t capacity = static_cast<std::size_t>((9 * n64 + 7) / 8 + 64);
  Buffer out(static_cast<std::uint8_t*>(std::malloc(capacity)));
  if (!out) return nullptr;
  MatchTable* table = ThreadMatchTable();
  if (table == nullptr) return nullptr;
  std::int32_t* slots = table->slots.get();
  std::uint8_t* counts = table->counts.get();
  // Drops the positions of the previous data. `slots` needs no clearing, since entries at or
  // beyond the count are not read.
  std::memset(counts, 0, kBuckets);

  std::uint8_t* o = out.get();
  // The zlib header: DEFLATE with a 32 KB window, and a second byte that makes 0x785E = 30814 a
  // multiple of 31, as the format demands.
  o[0] = 0x78;
  o[1] = 0x5E;
  BitWriter bits(o);
  bits.Skip(2);
  bits.Put(3, 3);  // final block, fixed Huffman codes

  auto literal = [&](std::uint8_t byte) { bits.Put(codes.code[byte], codes.bits[byte]); };

  std::int32_t i = 0;
  if (n >= 4) {
    // Stops three bytes before the end, so that the hashes at i and at i + 1 both stay inside the
    // data.
    while (i < n - 3) {
      std::uint32_t b = Bucket(d + i);
      std::int32_t* bucket = slots + b * kSlots;
      std::uint8_t& count = counts[b];
      if (count == 0) {
        bucket[0] = i;
        count = 1;
        literal(d[i]);
        ++i;
        continue;
      }
      // The match is the newest entry of the greatest length (at least 3)
      // within 32767 bytes. Entries are stored oldest first, so scanning from
      // the newest lets a match of the greatest possible length end the scan,
      // and everything after the first entry out of reach is out of reach too.
      int best = 2;
      std::int32_t match = -1;
      const int limit = std::min(n - i, kMaxMatch);
      for (int e = count - 1; e >= 0; --e) {
        const std::int32_t p = bucket[e];
        // Gives up at distance 32768, the first one the distance table does not cover.
        if (p <= i - 32768) break;
        // In range because `best` is still below `limit` here; the scan ends as soon as they are
        // equal.
        if (d[p + best] != d[i + best]) continue;  // cannot be longer than the best so far
        const int length = Prefix(d + p, d + i, limit);
        if (length > best) {
          match = p;
          best = length;
          if (best == limit) break;
        }
      }
      // A full bucket drops its older half, after the scan so that all 16 entries were candidates.
      // `match` holds a data position, not a slot, so the move does not affect it.
      if (count == kSlots) {
        std::memmove(bucket, bucket + 8, 8 * sizeof(std::int32_t));
        count = 8;
      }
      // Added after the scan, or the position would find itself at distance 0.
      bucket[count++] = i;
      if (match < 0) {
        literal(d[i]);
        ++i;
        continue;
      }
      // A longer match one byte later is worth a literal now.
      if (best < kMaxMatch && best < n - i - 1) {
        std::uint32_t b2 = Bucket(d + i + 1);
        const std::int32_t* next = slots + b2 * kSlots;
        // The condition above makes this limit greater than `best`, so the byte compared at i + 1
        // + best exists.
        const int next_limit = std::min(n - i - 1, kMaxMatch);
        bool better = false;
        for (int e = counts[b2] - 1; e >= 0; --e) {
          const std::int32_t q = next[e];
          // The same reach as before, measured from i + 1.
          if (q <= i - 32767) break;
          if (d[q + best] != d[i + 1 + best]) continue;
          if (Prefix(d + q, d + i + 1, next_limit) > best) {
            better = true;
            break;
          }
        }
        if (better) {
          // Just the literal is sent now; the next round searches again at i + 1 and finds the
          // longer match there.
          literal(d[i]);
          ++i;
          continue;
        }
      }
      bits.Put(codes.length_value[best], codes.length_bits[best]);
      const int distance = i - match;
      const int j = distance <= 256 ? codes.dist_code[distance - 1] : codes.dist_code[256 + ((distance - 1) >> 7)];
      if (kDistanceExtra[j] > 0) {
        // The extra bits sit above the five code bits. Distance 300 has code 16 and sends 300 -
        // 257 = 43 in seven extra bits, twelve bits in all.
        bits.Put(codes.dist_reversed[j] | static_cast<std::uint32_t>(distance - kDistanceBase[j]) << 5,
                 5 + kDistanceExtra[j]);
      } else {
        bits.Put(codes.dist_reversed[j], 5);
      }
      // The positions inside the match are not entered in the table, which saves time and costs
      // some later matches.
      i += best;
    }
  }
  // The tail that the loop cannot hash, or the whole input if it is shorter than four bytes.
  for (; i < n; ++i) literal(d[i]);
  // Symbol 256 ends the block.
  bits.Put(codes.code[256], codes.bits[256]);
  size = bits.Flush();

  // Data that fixed Huffman coding would grow is stored instead.
  const std::uint64_t pieces = (static_cast<std::uint64_t>(n) + 32766) / 32767;
  // Five header bytes per piece and the two zlib bytes; like `size` at this point, it leaves out
  // the checksum. For n = 40000 there are two pieces, so 40000 + 10 + 2 = 40012.
  const std::uint64_t stored = static_cast<std::uint64_t>(n) + 5 * pieces + 2;
  if (size > stored) {
    if (capacity < stored + 4) {
      std::uint8_t* grown = static_cast<std::uint8_t*>(std::realloc(out.get(), static_cast<std::size_t>(stored + 4)));
      if (grown == nullptr) return nullptr;  // `out` still owns the old block and frees it
      (void)out.release();
      out.reset(grown);
      o = grown;
    }
    // Keeps the two header bytes and writes over the Huffman data; the input in `d` is still
    // intact.
    std::size_t pos = 2;
    for (std::int64_t at = 0; at < n;) {
      const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::int64_t>(n - at, 32767));
      const bool last = at + piece == n;
      // The low bit marks the last block, and the two type bits above it are zero for stored data.
      o[pos++] = last ? 1 : 0;
      o[pos++] = static_cast<std::uint8_t>(piece);
      o[pos++] = static_cast<std::uint8_t>(piece >> 8);
      // A stored block gives its length, low byte first, and then the complement of that length.
      o[pos++] = static_cast<std::uint8_t>(~piece);
      o[pos++] = static_cast<std::uint8_t>(~piece >> 8);
      std::memcpy(o + pos, d + at, piece);
      pos += piece;
      at += piece;
    }
    size = pos;
  }
  // The buffer holds (9n+7)/8 + 64 or stored + 4 bytes: room for the checksum.
  const std::uint32_t adler = Adler32(d, static_cast<std::size_t>(n));
  // The checksum covers the uncompressed data and goes out high byte first, unlike the block
  // lengths.
  o[size++] = static_cast<std::uint8_t>(adler >> 24);
  o[size++] = static_cast<std::uint8_t>(adler >> 16);
  o[size++] = static_cast<std::uint8_t>(adler >> 8);
  o[size++] = static_cast<std::uint8_t>(adler);
  return out;
}

// ---------------------------------------------------------------------------
// File assembly

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void AppendPngChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  PutBE32(out, static_cast<std::uint32_t>(size));
  // Taken after the length field, because the CRC covers the type and the data but not the length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const std::uint32_t crc = ~Crc32(out.data() + start, size + 4, 0xFFFFFFFFu);
  PutBE32(out, crc);
}

std::vector<std::uint8_t> AssemblePng(int width, int height, std::uint8_t bit_depth, std::uint8_t colour_type,
                                      std::span<const std::uint8_t> filtered,
                                      std::span<const std::uint8_t> palette) {
  std::size_t zsize = 0;
  Buffer z = Compress(filtered.data(), static_cast<std::int64_t>(filtered.size()), zsize);
  if (!z) return {};
  std::vector<std::uint8_t> png;
  // The exact size of the file, so the vector does not grow again: the signature, then 12 bytes of
  // framing per chunk plus its data, where IHDR has 13.
  png.reserve(8 + 25 + (palette.empty() ? 0 : 12 + palette.size()) + 12 + zsize + 12);
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  png.insert(png.end(), kSignature, kSignature + 8);
  // The last three bytes stay 0: DEFLATE compression, the standard filter set and no interlacing.
  std::uint8_t ihdr[13] = {};
  for (int k = 0; k < 4; ++k) {
    // High byte first: a width of 300 becomes 0, 0, 1, 44.
    ihdr[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * k));
    ihdr[4 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * k));
  }
  ihdr[8] = bit_depth;
  ihdr[9] = colour_type;
  AppendPngChunk(png, "IHDR", ihdr, sizeof ihdr);
  // The palette has to come before the image data.
  if (!palette.empty()) AppendPngChunk(png, "PLTE", palette.data(), palette.size());
  AppendPngChunk(png, "IDAT", z.get(), zsize);
  AppendPngChunk(png, "IEND", nullptr, 0);
  return png;
}

// Room for the filtered rows; left uninitialised, every byte is written.
std::unique_ptr<std::uint8_t[]> RowBuffer(std::uint64_t size) {
  // Gives null instead of throwing; callers test for it.
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
}

// Filtered data of `height` rows of `row_bytes` bytes plus a filter byte
// each; nothing when it would reach the limit.
bool FilteredSize(int height, std::uint64_t row_bytes, std::uint64_t& size) {
  // A picture 10 pixels wide and 4 high with three channels needs 4 * (30 + 1) = 124 bytes.
  size = static_cast<std::uint64_t>(height) * (row_bytes + 1);
  return size < kPngDataLimit;
}

// The Paeth predictor, without branches so that row loops vectorise.
inline int Paeth(int a, int b, int c) {
  // The estimate is a + b - c, and these are its distances from a, b and c, with ties going to a,
  // then b. For a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is predicted.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int b_or_c = pb <= pc ? b : c;
  return (pa <= pb && pa <= pc) ? a : b_or_c;
}

// A filtered byte's share of a row's sum: its value read as signed.
inline std::uint32_t Cost(int filtered) {
  // The difference wraps to a byte first: 250 counts as -6 and costs 6, just as -6 does.
  return static_cast<std::uint32_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(static_cast<std::uint8_t>(filtered)))));
}

// The filter with the smallest sum of filtered bytes read as signed, the
// lower type on ties. The bytes left of the row and the row above the first
// are zero.
int ChooseFilter(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
  std::uint64_t sums[5] = {};
  // The first `bpp` bytes have no pixel to their left, so they are handled apart instead of
  // reading before the row.
  const std::size_t head = std::min(bpp, n);
  for (std::size_t x = 0; x < head; ++x) {
    sums[0] += Cost(cur[x]);
    sums[1] += Cost(cur[x]);
    sums[2] += Cost(cur[x] - prev[x]);
    sums[3] += Cost(cur[x] - (prev[x] >> 1));
    sums[4] += Cost(cur[x] - prev[x]);  // a = c = 0 predicts b
  }
  // Rows are summed in pieces whose 32-bit sums cannot overflow.
  for (std::size_t start = head; start < n;) {
    // At most 2^20 bytes of cost 128 each make 2^27, well within 32 bits.
    const std::size_t end = std::min(n, start + (std::size_t{1} << 20));
    std::uint32_t none = 0, sub = 0, up = 0, avg = 0, paeth = 0;
    for (std::size_t x = start; x < end; ++x) {
      const int c = cur[x], a = cur[x - bpp], b = prev[x], ab = prev[x - bpp];
      none += Cost(c);
      sub += Cost(c - a);
      up += Cost(c - b);
      avg += Cost(c - ((a + b) >> 1));
      paeth += Cost(c - Paeth(a, b, ab));
    }
    sums[0] += none;
    sums[1] += sub;
    sums[2] += up;
    sums[3] += avg;
    sums[4] += paeth;
    start = end;
  }
  int best = 0;
  for (int f = 1; f <= 4; ++f) {
    if (sums[f] < sums[best]) best = f;
  }
  return best;
}

// Writes the row filtered with `filter` to `out`.
void ApplyFilter(int filter, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, std::size_t bpp,
                 std::uint8_t* out) {
  // The predictions must match those in ChooseFilter. They use the original neighbours, not
  // filtered ones, so `out` must not overlap `cur` or `prev`.
  const std::size_t head = std::min(bpp, n);
  switch (filter) {
    case 0:
      std::memcpy(out, cur, n);
      break;
    case 1:
      for (std::size_t x = 0; x < head; ++x) out[x] = cur[x];
      for (std::size_t x = head; x < n; ++x) out[x] = static_cast<std::uint8_t>(cur[x] - cur[x - bpp]);
      break;
    case 2:
      for (std::size_t x = 0; x < n; ++x) out[x] = static_cast<std::uint8_t>(cur[x] - prev[x]);
      break;
    case 3:
      for (std::size_t x = 0; x < head; ++x) out[x] = static_cast<std::uint8_t>(cur[x] - (prev[x] >> 1));
      for (std::size_t x = head; x < n; ++x) {
        // The sum is made in int, so 255 + 255 does not wrap before it is halved.
        out[x] = static_cast<std::uint8_t>(cur[x] - ((cur[x - bpp] + prev[x]) >> 1));
      }
      break;
    default:
      // With nothing to the left, Paeth predicts the byte above, as filter 2 does.
      for (std::size_t x = 0; x < head; ++x) out[x] = static_cast<std::uint8_t>(cur[x] - prev[x]);
      for (std::size_t x = head; x < n; ++x) {
        out[x] = static_cast<std::uint8_t>(cur[x] - Paeth(cur[x - bpp], prev[x], prev[x - bpp]));
      }
      break;
  }
}

}  // namespace

namespace detail {

// Returns an empty vector for data at or above the limit and when Compress gets no memory.
std::vector<std::uint8_t> CompressZlib(std::span<const std::uint8_t> data) {
  if (data.size() >= kPngDataLimit) return {};
  std::size_t size = 0;
  Buffer z = Compress(data.data(), static_cast<std::int64_t>(data.size()), size);
  if (!z) return {};
  return std::vector<std::uint8_t>(z.get(), z.get() + size);
}

}  // namespace detail

std::vector<std::uint8_t> EncodePng(int width, int height, int channels, std::span<const std::uint8_t> pixels) {
  // Refusing zero and negative sizes first makes the unsigned casts below exact.
  if (width <= 0 || height <= 0 || channels < 1 || channels > 4) return {};
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels);
  if (pixels.size() != row_bytes * static_cast<std::uint64_t>(height)) return {};
  std::uint64_t size = 0;
  if (!FilteredSize(height, row_bytes, size)) return {};
  // Indexed by channel count: grey, grey with alpha, RGB, RGBA. Entry 0 is a filler that the check
  // above keeps out of use.
  static constexpr std::uint8_t kColourType[5] = {0, 0, 4, 2, 6};

  std::unique_ptr<std::uint8_t[]> filtered = RowBuffer(size);
  std::vector<std::uint8_t> zero_row;  // the row above the first
  // The vector throws when memory runs out, while RowBuffer gives null; both end in an empty
  // result.
  try {
    zero_row.resize(static_cast<std::size_t>(row_bytes));
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!filtered) return {};
  const std::size_t n = static_cast<std::size_t>(row_bytes);
  const std::size_t bpp = static_cast<std::size_t>(channels);
  std::uint8_t* out = filtered.get();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* cur = pixels.data() + static_cast<std::size_t>(y) * n;
    // The row above is read from the source pixels, because `filtered` already holds differences.
    const std::uint8_t* prev = y == 0 ? zero_row.data() : cur - n;
    const int filter = ChooseFilter(cur, prev, n, bpp);
    *out++ = static_cast<std::uint8_t>(filter);
    ApplyFilter(filter, cur, prev, n, bpp, out);
    out += n;
  }
  return AssemblePng(width, height, 8, kColourType[channels],
                     std::span<const std::uint8_t>(filtered.get(), static_cast<std::size_t>(size)), {});
}

std::vector<std::uint8_t> EncodeIndexedPng(int width, int height, std::span<const std::uint8_t> indices,
                                           std::span<const std::uint8_t> palette) {
  if (width <= 0 || height <= 0) return {};
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(width);
  if (indices.size() != row_bytes * static_cast<std::uint64_t>(height)) return {};
  // One to 256 entries of three bytes each.
  if (palette.size() < 3 || palette.size() > 768 || palette.size() % 3 != 0) return {};
  std::uint64_t size = 0;
  if (!FilteredSize(height, row_bytes, size)) return {};
  const std::size_t entries = palette.size() / 3;
  for (std::uint8_t index : indices) {
    // Each index must name an entry: with two entries, index 2 refuses the whole image.
    if (index >= entries) return {};
  }
  std::unique_ptr<std::uint8_t[]> filtered = RowBuffer(size);
  if (!filtered) return {};
  const std::size_t n = static_cast<std::size_t>(row_bytes);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = filtered.get() + static_cast<std::size_t>(y) * (n + 1);
    // Filter type 0, so the row holds the indices unchanged.
    row[0] = 0;
    std::memcpy(row + 1, indices.data() + static_cast<std::size_t>(y) * n, n);
  }
  return AssemblePng(width, height, 8, 3,
                     std::span<const std::uint8_t>(filtered.get(), static_cast<std::size_t>(size)), palette);
}

std::vector<std::uint8_t> EncodeGray16Png(int width, int height, std::span<const std::uint16_t> samples) {
  if (width <= 0 || height <= 0) return {};
  const std::uint64_t per_row = static_cast<std::uint64_t>(width);
  if (samples.size() != per_row * static_cast<std::uint64_t>(height)) return {};
  std::uint64_t size = 0;
  // Two bytes per sample.
  if (!FilteredSize(height, per_row * 2, size)) return {};
  std::unique_ptr<std::uint8_t[]> filtered = RowBuffer(size);
  if (!filtered) return {};
  std::uint8_t* out = filtered.get();
  const std::uint16_t* in = samples.data();
  for (int y = 0; y < height; ++y) {
    *out++ = 0;
    for (std::uint64_t x = 0; x < per_row; ++x) {
      // PNG stores samples high byte first, so 0x1234 is written as 0x12, 0x34 whatever the host's
      // order.
      const std::uint16_t v = *in++;
      *out++ = static_cast<std::uint8_t>(v >> 8);
      *out++ = static_cast<std::uint8_t>(v);
    }
  }
  return AssemblePng(width, height, 16, 0,
                     std::span<const std::uint8_t>(filtered.get(), static_cast<std::size_t>(size)), {});
}

}  // namespace vux::convert
