#include "png_inflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace vux::png_inflate {
namespace {

constexpr int kFastBits = 11;
constexpr int kFastSize = 1 << kFastBits;
constexpr int kSymbols = 288;

// What a literal/length or distance symbol stands for, as the fast decoding
// loop reads it: the code's length in bits 0-3 (0 until a code is known),
// the count of extra bits in bits 4-7, the kind in bits 8-9 and the value
// (the literal, the length base or the distance base) in bits 16-31.
enum class Alphabet { kCodeLengths, kLiteralLength, kDistance };
constexpr std::uint32_t kLiteral = 0;
constexpr std::uint32_t kLength = 1u << 8;
constexpr std::uint32_t kEndOfBlock = 2u << 8;
std::uint32_t SymbolInfo(Alphabet alphabet, int symbol);

// Canonical Huffman code as the decoder looks it up: a table indexed by the
// next kFastBits bits for short codes, and per-length bounds for the rest.
struct Huffman {
  std::uint16_t fast[kFastSize];  // (length << 9) | symbol; 0: not a short code
  std::uint32_t entry[kFastSize];  // SymbolInfo with the length; 0: not a short code (literal/length and distance codes)
  std::uint16_t firstcode[16];
  std::int32_t maxcode[17];
  std::uint16_t firstsymbol[16];
  std::uint8_t size[kSymbols];
  std::uint16_t value[kSymbols];
};

int BitReverse16(int n) {
  n = ((n & 0xAAAA) >> 1) | ((n & 0x5555) << 1);
  n = ((n & 0xCCCC) >> 2) | ((n & 0x3333) << 2);
  n = ((n & 0xF0F0) >> 4) | ((n & 0x0F0F) << 4);
  n = ((n & 0xFF00) >> 8) | ((n & 0x00FF) << 8);
  return n;
}

int BitReverse(int v, int bits) { return BitReverse16(v) >> (16 - bits); }

// Over-subscribed codes are refused; incomplete ones are accepted and their
// unused bit patterns refused when they are met.
bool BuildHuffman(Huffman& z, const std::uint8_t* sizelist, int num, Alphabet alphabet) {
  int sizes[17] = {};
  int next_code[16];
  const bool entries = alphabet != Alphabet::kCodeLengths;
  std::memset(z.fast, 0, sizeof z.fast);
  if (entries) std::memset(z.entry, 0, sizeof z.entry);
  for (int i = 0; i < num; ++i) ++sizes[sizelist[i]];
  sizes[0] = 0;
  for (int i = 1; i < 16; ++i) {
    if (sizes[i] > (1 << i)) return false;
  }
  int code = 0;
  int k = 0;
  for (int i = 1; i < 16; ++i) {
    next_code[i] = code;
    z.firstcode[i] = static_cast<std::uint16_t>(code);
    z.firstsymbol[i] = static_cast<std::uint16_t>(k);
    code += sizes[i];
    if (sizes[i] != 0 && code - 1 >= (1 << i)) return false;
    z.maxcode[i] = code << (16 - i);
    code <<= 1;
    k += sizes[i];
  }
  z.maxcode[16] = 0x10000;
  for (int i = 0; i < num; ++i) {
    const int s = sizelist[i];
    if (s == 0) continue;
    const int c = next_code[s] - z.firstcode[s] + z.firstsymbol[s];
    z.size[c] = static_cast<std::uint8_t>(s);
    z.value[c] = static_cast<std::uint16_t>(i);
    if (s <= kFastBits) {
      const auto entry = static_cast<std::uint16_t>((s << 9) | i);
      const std::uint32_t info = entries ? SymbolInfo(alphabet, i) | static_cast<std::uint32_t>(s) : 0;
      for (int j = BitReverse(next_code[s], s); j < kFastSize; j += 1 << s) {
        z.fast[j] = entry;
        if (entries) z.entry[j] = info;
      }
    }
    ++next_code[s];
  }
  return true;
}

constexpr int kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr int kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                  3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
constexpr int kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,   33,
                               49,   65,   97,   129,  193,  257,   385,   513,   769, 1025, 1537,
                               2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,   0};
constexpr int kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6, 6,
                                7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

std::uint32_t SymbolInfo(Alphabet alphabet, int symbol) {
  const auto info = [](std::uint32_t kind, int extra, int value) {
    return kind | static_cast<std::uint32_t>(extra) << 4 | static_cast<std::uint32_t>(value) << 16;
  };
  if (alphabet == Alphabet::kDistance) return info(0, kDistExtra[symbol], kDistBase[symbol]);
  if (symbol < 256) return info(kLiteral, 0, symbol);
  if (symbol == 256) return kEndOfBlock;
  return info(kLength, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
}

// The symbol of a code longer than the fast table's, read from the low 16
// bits of `bits`; -1 for a pattern no code has. Sets `s` to its length.
int SlowSymbol(const Huffman& z, std::uint64_t bits, int& s) {
  const int k = BitReverse(static_cast<int>(bits & 0xFFFF), 16);
  s = kFastBits + 1;
  while (k >= z.maxcode[s]) ++s;
  if (s >= 16) return -1;
  const int b = (k >> (16 - s)) - z.firstcode[s] + z.firstsymbol[s];
  if (b >= kSymbols || z.size[b] != s) return -1;
  return z.value[b];
}

// Deflate's longest distance: the window keeps this much output behind the
// write position.
constexpr std::size_t kHistory = 32768;
// Output produced between two calls of the sink, beyond the history and the
// row the sink may leave: small enough to stay in the L2 cache.
constexpr std::size_t kWindow = std::size_t{128} << 10;

// The bit reader keeps the old decoder's 32-bit buffer and refill rule (refill
// to more than 24 bits, zeros past the end), so that streams ending early are
// judged the same way. Input pieces are read as if they were one buffer.
struct Stream {
  const std::uint8_t* in;
  const std::uint8_t* in_end;
  std::uint64_t rest;  // bytes of the pieces not yet begun
  Source* source;
  std::uint32_t code_buffer = 0;
  int num_bits = 0;

  // The output window: `out_start` holds stream byte `base`; the sink has
  // taken everything before `pending`.
  std::uint8_t* out_start;
  std::uint8_t* out;
  std::uint8_t* room_end;
  std::uint8_t* pending;
  std::uint8_t* limit;  // the nearer of room_end and the end of the output
  bool limit_is_end = true;
  std::uint64_t base = 0;
  std::uint64_t capacity;
  std::size_t max_pending;
  Sink* sink;

  bool AtEnd() const { return in >= in_end && rest == 0; }

  bool NextPiece() {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    while (rest > 0 && source->Next(data, size)) {
      if (size == 0) continue;
      if (size > rest) break;  // more than the stream's size: a broken source
      in = data;
      in_end = data + size;
      rest -= size;
      return true;
    }
    rest = 0;
    return false;
  }

  std::uint8_t Get8() {
    if (in < in_end) return *in++;
    return NextPiece() ? *in++ : 0;
  }

  std::uint64_t InputLeft() const { return static_cast<std::uint64_t>(in_end - in) + rest; }
  std::uint64_t OutputLeft() const { return capacity - base - static_cast<std::uint64_t>(out - out_start); }

  void Fill() {
    if (code_buffer >= (1U << num_bits)) {
      // A corrupt buffer state: treat it as the end so that decoding fails.
      in = in_end;
      rest = 0;
      return;
    }
    if (in_end - in >= 4) {
      const int bytes = ((24 - num_bits) >> 3) + 1;
      std::uint32_t word;
      std::memcpy(&word, in, 4);
      if (bytes < 4) word &= (1U << (8 * bytes)) - 1;
      code_buffer |= static_cast<std::uint32_t>(static_cast<std::uint64_t>(word) << num_bits);
      num_bits += 8 * bytes;
      in += bytes;
      return;
    }
    do {
      code_buffer |= static_cast<std::uint32_t>(Get8()) << num_bits;
      num_bits += 8;
    } while (num_bits <= 24);
  }

  unsigned Receive(int n) {
    if (num_bits < n) Fill();
    const unsigned k = code_buffer & ((1U << n) - 1);
    code_buffer >>= n;
    num_bits -= n;
    return k;
  }

  int DecodeSlow(const Huffman& z) {
    int s = 0;
    const int symbol = SlowSymbol(z, code_buffer, s);
    if (symbol < 0) return -1;
    code_buffer >>= s;
    num_bits -= s;
    return symbol;
  }

  int Decode(const Huffman& z) {
    if (num_bits < 16) {
      if (AtEnd()) return -1;
      Fill();
    }
    const int b = z.fast[code_buffer & (kFastSize - 1)];
    if (b != 0) {
      const int s = b >> 9;
      code_buffer >>= s;
      num_bits -= s;
      return b & 511;
    }
    return DecodeSlow(z);
  }

  void SetLimit() {
    const std::uint64_t left = capacity - base;
    if (left <= static_cast<std::uint64_t>(room_end - out_start)) {
      limit = out_start + left;
      limit_is_end = true;
    } else {
      limit = room_end;
      limit_is_end = false;
    }
  }

  // Makes room for `n` more bytes at `out` (at most a longest match): the sink
  // takes what it can, and the window slides down to the history it still
  // needs. False when the output's end is nearer than `n` bytes.
  bool MakeRoom(std::size_t n) {
    if (static_cast<std::size_t>(limit - out) >= n) return true;
    if (limit_is_end) return false;
    const std::size_t taken = sink->Take(pending, static_cast<std::size_t>(out - pending));
    if (taken > static_cast<std::size_t>(out - pending)) return false;
    pending += taken;
    if (static_cast<std::size_t>(out - pending) >= max_pending) return false;
    const std::size_t history = std::min(static_cast<std::size_t>(out - out_start), kHistory);
    std::uint8_t* const keep = std::min(pending, out - history);
    const std::size_t shift = static_cast<std::size_t>(keep - out_start);
    std::memmove(out_start, keep, static_cast<std::size_t>(out - keep));
    base += shift;
    out -= shift;
    pending -= shift;
    SetLimit();
    return static_cast<std::size_t>(limit - out) >= n;
  }

  // Hands the sink what it has not taken yet, at the end of the stream.
  void Finish() {
    if (sink != nullptr && out > pending) pending += sink->Take(pending, static_cast<std::size_t>(out - pending));
  }
};

// `len` bytes from `dist` back; the caller has checked both against the buffer.
void CopyMatch(std::uint8_t* out, int dist, int len) {
  const std::uint8_t* from = out - dist;
  if (dist >= 8) {
    // Eight at a time; the last step may write into the slack past the end.
    for (int i = 0; i < len; i += 8) std::memcpy(out + i, from + i, 8);
  } else if (dist == 1) {
    std::memset(out, *from, static_cast<std::size_t>(len));
  } else if (dist == 0) {
    // Distance codes 30 and 31 have no base: the old decoder copied each byte
    // onto itself in a zeroed buffer.
    std::memset(out, 0, static_cast<std::size_t>(len));
  } else {
    for (int i = 0; i < len; ++i) out[i] = from[i];
  }
}

// What FastSymbols ran into.
enum class Fast { kStop, kEndOfBlock, kRefused };

// A match's copy in the fast loop, where the window has room for a longest
// match and its slack: words while the distance allows, so the common short
// match takes one or two steps.
void CopyMatchFast(std::uint8_t* out, int dist, int len) {
  const std::uint8_t* from = out - dist;
  if (dist >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + 8, from + 8, 8);
    for (int i = 16; i < len; i += 8) std::memcpy(out + i, from + i, 8);
  } else if (dist >= 4) {
    for (int i = 0; i < len; i += 4) std::memcpy(out + i, from + i, 4);
  } else {
    CopyMatch(out, dist, len);
  }
}

// Decodes literals and matches while the input piece has 8 bytes beyond the
// read position and the window room for a longest match: a 64-bit buffer
// refilled word by word, each code's meaning (literal, or length or
// distance base with its extra bits) in one table entry, no end or room
// checks per symbol. The verdicts stay the old decoder's: its refill rule
// decides when a stream running out ends decoding, so the count of bits its
// 32-bit buffer would hold (`held`) is kept beside the real one, and the
// reader's state is left as that decoder's when this returns. Away from the
// end of the input that decoder never runs short, so the bits decoded are the
// same.
Fast FastSymbols(Stream& a, const Huffman& length, const Huffman& distance, std::uint8_t*& out,
                 const std::uint8_t* start, const std::uint8_t* limit) {
  const std::uint8_t* p = a.in;
  const std::uint8_t* const end = a.in_end;
  if (end - p < 8) return Fast::kStop;
  std::uint64_t bits = a.code_buffer;
  int have = a.num_bits;  // bits in `bits`, at least `held` at the top of the loop
  int held = a.num_bits;
  const auto refill = [&] {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    bits |= word << have;
    p += (63 - have) >> 3;
    have |= 56;
  };
  // The old decoder's refill before a read of `need` bits: to more than 24.
  const auto hold = [&](int need) {
    if (held < need) held += ((24 - held) & ~7) + 8;
  };
  const auto consume = [&](int n) {
    bits >>= n;
    have -= n;
    held -= n;
  };
  // The entry of the next code, consumed; 0 for a pattern no code has.
  const auto code = [&](const Huffman& z, Alphabet alphabet) -> std::uint32_t {
    hold(16);
    std::uint32_t e = z.entry[bits & (kFastSize - 1)];
    if (e == 0) {
      int s = 0;
      const int sym = SlowSymbol(z, bits, s);
      if (sym < 0) return 0;
      e = SymbolInfo(alphabet, sym) | static_cast<std::uint32_t>(s);
    }
    consume(static_cast<int>(e & 15));
    return e;
  };
  // The entry's value plus its extra bits, consumed.
  const auto value = [&](std::uint32_t e) {
    const int n = static_cast<int>(e >> 4 & 15);
    hold(n);
    const auto v = static_cast<int>(e >> 16) + static_cast<int>(bits & ((std::uint64_t{1} << n) - 1));
    consume(n);
    return v;
  };
  Fast result = Fast::kStop;
  refill();
  // One literal or match a step: at most 15 + 5 + 15 + 13 bits of the 56 or more held.
  while (limit - out >= 258 && end - p >= 8) {
    const std::uint32_t e = code(length, Alphabet::kLiteralLength);
    if (e == 0) return Fast::kRefused;
    const std::uint32_t kind = e & (3u << 8);
    if (kind == kLiteral) {
      *out++ = static_cast<std::uint8_t>(e >> 16);
      refill();
      continue;
    }
    if (kind == kEndOfBlock) {
      result = Fast::kEndOfBlock;
      break;
    }
    const int len = value(e);
    const std::uint32_t d = code(distance, Alphabet::kDistance);
    if (d == 0) return Fast::kRefused;
    const int dist = value(d);
    if (out - start < dist) return Fast::kRefused;
    CopyMatchFast(out, dist, len);
    out += len;
    refill();
  }
  // The old decoder's reader: the next `held` bits buffered, the input behind them.
  a.code_buffer = static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << held) - 1));
  a.num_bits = held;
  a.in = p - (have - held) / 8;
  return result;
}

bool HuffmanBlock(Stream& a, const Huffman& length, const Huffman& distance) {
  std::uint8_t* out = a.out;
  std::uint8_t* start = a.out_start;
  std::uint8_t* limit = a.limit;
  // Slides the window when it is full; the history kept behind `out` keeps
  // the distance check below exact.
  const auto make_room = [&](std::size_t n) {
    a.out = out;
    const bool room = a.MakeRoom(n);
    out = a.out;
    start = a.out_start;
    limit = a.limit;
    return room;
  };
  for (;;) {
    // Near the end of an input piece, of the window or of the output, one
    // symbol at a time with every check.
    switch (FastSymbols(a, length, distance, out, start, limit)) {
      case Fast::kEndOfBlock:
        a.out = out;
        return true;
      case Fast::kRefused:
        return false;
      case Fast::kStop:
        break;
    }
    int z = a.Decode(length);
    if (z < 256) {
      if (z < 0) return false;
      if (out >= limit && !make_room(1)) return false;
      *out++ = static_cast<std::uint8_t>(z);
      continue;
    }
    if (z == 256) {
      a.out = out;
      return true;
    }
    z -= 257;
    int len = kLengthBase[z];
    if (kLengthExtra[z] != 0) len += static_cast<int>(a.Receive(kLengthExtra[z]));
    z = a.Decode(distance);
    if (z < 0) return false;
    int dist = kDistBase[z];
    if (kDistExtra[z] != 0) dist += static_cast<int>(a.Receive(kDistExtra[z]));
    if (out - start < dist) return false;
    if (len > limit - out && !make_room(static_cast<std::size_t>(len))) return false;
    CopyMatch(out, dist, len);
    out += len;
  }
}

bool DynamicCodes(Stream& a, Huffman& length, Huffman& distance) {
  static constexpr std::uint8_t kDezigzag[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  const int hlit = static_cast<int>(a.Receive(5)) + 257;
  const int hdist = static_cast<int>(a.Receive(5)) + 1;
  const int hclen = static_cast<int>(a.Receive(4)) + 4;
  const int ntot = hlit + hdist;
  std::uint8_t codelength_sizes[19] = {};
  for (int i = 0; i < hclen; ++i) codelength_sizes[kDezigzag[i]] = static_cast<std::uint8_t>(a.Receive(3));
  Huffman codelength;
  if (!BuildHuffman(codelength, codelength_sizes, 19, Alphabet::kCodeLengths)) return false;
  std::uint8_t lencodes[286 + 32 + 137];
  int n = 0;
  while (n < ntot) {
    int c = a.Decode(codelength);
    if (c < 0 || c >= 19) return false;
    if (c < 16) {
      lencodes[n++] = static_cast<std::uint8_t>(c);
      continue;
    }
    std::uint8_t fill = 0;
    if (c == 16) {
      c = static_cast<int>(a.Receive(2)) + 3;
      if (n == 0) return false;
      fill = lencodes[n - 1];
    } else if (c == 17) {
      c = static_cast<int>(a.Receive(3)) + 3;
    } else {
      c = static_cast<int>(a.Receive(7)) + 11;
    }
    if (ntot - n < c) return false;
    std::memset(lencodes + n, fill, static_cast<std::size_t>(c));
    n += c;
  }
  return BuildHuffman(length, lencodes, hlit, Alphabet::kLiteralLength) &&
         BuildHuffman(distance, lencodes + hlit, hdist, Alphabet::kDistance);
}

bool StoredBlock(Stream& a) {
  std::uint8_t header[4];
  if ((a.num_bits & 7) != 0) a.Receive(a.num_bits & 7);
  int k = 0;
  while (a.num_bits > 0) {
    header[k++] = static_cast<std::uint8_t>(a.code_buffer & 255);
    a.code_buffer >>= 8;
    a.num_bits -= 8;
  }
  if (a.num_bits < 0) return false;
  while (k < 4) header[k++] = a.Get8();
  const int len = header[1] * 256 + header[0];
  const int nlen = header[3] * 256 + header[2];
  if (nlen != (len ^ 0xffff)) return false;
  if (static_cast<std::uint64_t>(len) > a.InputLeft()) return false;
  if (static_cast<std::uint64_t>(len) > a.OutputLeft()) return false;
  // Piece by piece and window by window.
  std::size_t left = static_cast<std::size_t>(len);
  while (left > 0) {
    if (a.out >= a.limit && !a.MakeRoom(1)) return false;
    if (a.in >= a.in_end && !a.NextPiece()) return false;
    std::size_t n = std::min(left, static_cast<std::size_t>(a.limit - a.out));
    n = std::min(n, static_cast<std::size_t>(a.in_end - a.in));
    std::memcpy(a.out, a.in, n);
    a.in += n;
    a.out += n;
    left -= n;
  }
  return true;
}

const Huffman& FixedLength() {
  static const Huffman table = [] {
    std::uint8_t sizes[kSymbols];
    for (int i = 0; i < kSymbols; ++i) sizes[i] = i <= 143 ? 8 : i <= 255 ? 9 : i <= 279 ? 7 : 8;
    Huffman z;
    BuildHuffman(z, sizes, kSymbols, Alphabet::kLiteralLength);
    return z;
  }();
  return table;
}

const Huffman& FixedDistance() {
  static const Huffman table = [] {
    std::uint8_t sizes[32];
    std::memset(sizes, 5, sizeof sizes);
    Huffman z;
    BuildHuffman(z, sizes, 32, Alphabet::kDistance);
    return z;
  }();
  return table;
}

bool ZlibHeader(Stream& a) {
  const int cmf = a.Get8();
  const int flg = a.Get8();
  if (a.AtEnd()) return false;
  if ((cmf * 256 + flg) % 31 != 0) return false;
  if ((flg & 32) != 0) return false;
  return (cmf & 15) == 8;
}

std::int64_t Run(Stream& a) {
  if (!ZlibHeader(a)) return -1;
  Huffman length;
  Huffman distance;
  bool final = false;
  do {
    final = a.Receive(1) != 0;
    const unsigned type = a.Receive(2);
    if (type == 0) {
      if (!StoredBlock(a)) return -1;
    } else if (type == 3) {
      return -1;
    } else if (type == 1) {
      if (!HuffmanBlock(a, FixedLength(), FixedDistance())) return -1;
    } else {
      if (!DynamicCodes(a, length, distance) || !HuffmanBlock(a, length, distance)) return -1;
    }
  } while (!final);
  a.Finish();
  return static_cast<std::int64_t>(a.base) + (a.out - a.out_start);
}

// The whole input as its only piece.
class OnePiece final : public Source {
 public:
  bool Next(const std::uint8_t*&, std::size_t&) override { return false; }
};

}  // namespace

std::int64_t Inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t capacity) {
  OnePiece source;
  Stream a{};
  a.in = in;
  a.in_end = in + in_size;
  a.rest = 0;
  a.source = &source;
  a.out_start = a.out = a.pending = out;
  a.room_end = out + capacity;
  a.capacity = capacity;
  a.max_pending = capacity + 1;
  a.sink = nullptr;
  a.SetLimit();
  return Run(a);
}

std::int64_t Inflate(Source& source, std::uint64_t in_size, std::size_t capacity, std::size_t max_pending,
                     Sink& sink) {
  const std::size_t room = std::min(capacity, kHistory + max_pending + kWindow);
  const std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[room + kOutputSlack]);
  if (window == nullptr) return -1;
  Stream a{};
  a.in = a.in_end = nullptr;
  a.rest = in_size;
  a.source = &source;
  a.out_start = a.out = a.pending = window.get();
  a.room_end = window.get() + room;
  a.capacity = capacity;
  a.max_pending = max_pending;
  a.sink = &sink;
  a.SetLimit();
  return Run(a);
}

}  // namespace vux::png_inflate
