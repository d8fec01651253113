/*
 * Folds 64-byte blocks into an eight-word SHA-256 state, either in plain C++ or with the x86 SHA
 * instructions. CompressPortable runs CompressOne per block; CompressSha keeps the state in two
 * vector registers across the blocks and converts it only on entry and exit. Both take the state
 * in the same word order and share kRound, so they are interchangeable. Best asks
 * HardwareCompress, which tests the processor once, and falls back to the portable function.
 * Padding is left to the caller, as only whole blocks are handled.
 */
#include "sha256_blocks.h"

#include <array>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vux::sha256::blocks {
namespace {

// The 16-byte alignment is required by the aligned loads in CompressSha, which reads this table
// four constants at a time.
alignas(16) constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2,
};

// n must stay between 1 and 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void CompressOne(std::uint32_t state[8], const unsigned char* block) {
  std::uint32_t w[64];
  // Assembled by shifts, so the words are read as big-endian on any host: bytes 61 62 63 80 give
  // 0x61626380.
  for (int i = 0; i < 16; ++i) {
    w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
           (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    const std::uint32_t ch = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
    const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + s0 + maj;
  }
  // The round results are added to the incoming state, not stored over it; this chains one block
  // to the next.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#if defined(__x86_64__)

// Four rounds on the message words in `msg` (already added to nothing):
// the SHA instructions take the constants added to the words.
#define VUX_SHA_ROUNDS4(msg, k)                                   \
  do {                                                            \
    __m128i t = _mm_add_epi32((msg), _mm_load_si128(k));          \
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, t);                  \
    t = _mm_shuffle_epi32(t, 0x0E);                               \
    abef = _mm_sha256rnds2_epu32(abef, cdgh, t);                  \
  } while (0)

__attribute__((target("sha,sse4.1,ssse3"))) void CompressSha(std::uint32_t state[8],
                                                              const unsigned char* data,
                                                              std::size_t blocks) {
  // Reverses the bytes within each 32-bit lane, since the message words are big-endian and x86
  // loads are little-endian.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const auto* k = reinterpret_cast<const __m128i*>(kRound.data());

  // The instructions want the state as ABEF and CDGH.
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // The names ABEF and CDGH read from the highest lane down. The loads put state[0] and state[4]
  // in the lowest lanes, so the words must be reversed as well as regrouped.
  abcd = _mm_shuffle_epi32(abcd, 0xB1);        // CDAB
  efgh = _mm_shuffle_epi32(efgh, 0x1B);        // EFGH reversed: HGFE
  __m128i abef = _mm_alignr_epi8(abcd, efgh, 8);  // ABEF
  __m128i cdgh = _mm_blend_epi16(efgh, abcd, 0xF0);  // CDGH

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_saved = abef;
    const __m128i cdgh_saved = cdgh;
    __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), byte_swap);
    __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16)), byte_swap);
    __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32)), byte_swap);
    __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 48)), byte_swap);

    VUX_SHA_ROUNDS4(m0, k + 0);
    VUX_SHA_ROUNDS4(m1, k + 1);
    VUX_SHA_ROUNDS4(m2, k + 2);
    VUX_SHA_ROUNDS4(m3, k + 3);
    // Rounds 16..63: each step extends the schedule by four words.
    for (int i = 4; i < 16; ++i) {
      // m0 to m3 hold the last 16 schedule words. With i = 4 they are w[0..15] and next becomes
      // w[16..19]: msg1 gives w[t-16] + s0(w[t-15]), the alignr picks w[9..12] as the w[t-7]
      // terms, and msg2 adds s1, also for the two words that depend on the new w[16] and w[17].
      __m128i next = _mm_sha256msg1_epu32(m0, m1);
      next = _mm_add_epi32(next, _mm_alignr_epi8(m3, m2, 4));
      next = _mm_sha256msg2_epu32(next, m3);
      m0 = m1;
      m1 = m2;
      m2 = m3;
      m3 = next;
      VUX_SHA_ROUNDS4(m3, k + i);
    }
    abef = _mm_add_epi32(abef, abef_saved);
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }

  // Back from ABEF/CDGH to ABCD/EFGH.
  __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  abcd = _mm_blend_epi16(feba, dchg, 0xF0);
  efgh = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), efgh);
}

#undef VUX_SHA_ROUNDS4

bool HasShaExtensions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // Taken out now because the leaf 7 query overwrites ecx.
  const bool ssse3 = (ecx & (1u << 9)) != 0;
  const bool sse41 = (ecx & (1u << 19)) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sha = (ebx & (1u << 29)) != 0;
  // All three are needed: CompressSha is compiled for these extensions, and a processor without
  // one could stop on an illegal instruction.
  return ssse3 && sse41 && sha;
}

#endif

}  // namespace

void CompressPortable(std::uint32_t state[8], const unsigned char* data, std::size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) CompressOne(state, data);
}

CompressFn HardwareCompress() {
#if defined(__x86_64__)
  static const bool has = HasShaExtensions();
  return has ? &CompressSha : nullptr;
#else
  return nullptr;
#endif
}

CompressFn Best() {
  // Never null, unlike HardwareCompress. The static is initialised once, even with several
  // threads, and later calls just return it.
  static const CompressFn best = HardwareCompress() != nullptr ? HardwareCompress() : &CompressPortable;
  return best;
}

}  // namespace vux::sha256::blocks
