#include "render/present.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define YEX_PRESENT_X86 1
#include <immintrin.h>
#endif

namespace yex {

namespace {

// Level8 of each 6-bit level, looked up: the table is made for every frame.
constexpr std::array<uint8_t, 64> kLevel8 = [] {
  std::array<uint8_t, 64> levels{};
  for (int i = 0; i < 64; ++i) levels[i] = Level8(uint8_t(i));
  return levels;
}();

}  // namespace

void PaletteToArgb(const FrameView& frame, uint32_t argb[256]) {
  if (frame.blanked) {
    std::fill_n(argb, 256, 0xFF000000u);
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = frame.palette + 3 * i;
    argb[i] = 0xFF000000u | uint32_t(kLevel8[c[0] & 63]) << 16 | uint32_t(kLevel8[c[1] & 63]) << 8 | kLevel8[c[2] & 63];
  }
}

namespace {

// Each kernel turns the 64,000 indices into pixels through a table whose
// entries all have alpha 255. The output never overlaps the frame or the
// table; saying so lets the compiler keep the plain loop to one load, one
// lookup and one store a pixel.
void ExpandPlain(const uint8_t* __restrict pixels, const uint32_t* __restrict lut, uint32_t* __restrict argb) {
  for (int i = 0; i < kFrameBytes; ++i) argb[i] = lut[pixels[i]];
}

#if YEX_PRESENT_X86

// Sixteen lookups a step, each put straight into its place in a register
// from the table, and stored as two 32-byte writes. The indices are read
// four at a time. AVX2's gather would do the lookups in one instruction, but
// on AMD's cores it is slower than looking them up one at a time.
#define YEX_AVX2 __attribute__((target("avx2")))

YEX_AVX2 inline __m128i LookUpFour(const uint32_t* lut, const uint8_t* p) {
  uint32_t four;
  std::memcpy(&four, p, 4);
  __m128i v = _mm_cvtsi32_si128(int(lut[four & 255]));
  v = _mm_insert_epi32(v, int(lut[(four >> 8) & 255]), 1);
  v = _mm_insert_epi32(v, int(lut[(four >> 16) & 255]), 2);
  return _mm_insert_epi32(v, int(lut[four >> 24]), 3);
}

YEX_AVX2 inline void StoreEight(uint32_t* argb, __m128i low, __m128i high) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(argb), _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
}

YEX_AVX2 void ExpandAvx2(const uint8_t* __restrict pixels, const uint32_t* __restrict lut, uint32_t* __restrict argb) {
  static_assert(kFrameBytes % 16 == 0);
  for (int i = 0; i < kFrameBytes; i += 16) {
    const uint8_t* p = pixels + i;
    StoreEight(argb + i, LookUpFour(lut, p), LookUpFour(lut, p + 4));
    StoreEight(argb + i + 8, LookUpFour(lut, p + 8), LookUpFour(lut, p + 12));
  }
}

#undef YEX_AVX2

// The table as three byte planes (blue, green, red) of four 64-byte
// registers each. VBMI's two-register byte permute looks 64 indices up in
// half a plane at once; bit 7 of each index picks the half. The planes and
// constant alpha are then interleaved into pixels. The interleave works
// within 16-byte lanes, so the indices are first put in the order that makes
// its output come out in pixel order.
#define YEX_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

YEX_VBMI inline __m512i LookUp(__m512i index, __mmask64 high, const __m512i plane[4]) {
  __m512i low = _mm512_permutex2var_epi8(plane[0], index, plane[1]);
  __m512i up = _mm512_permutex2var_epi8(plane[2], index, plane[3]);
  return _mm512_mask_blend_epi8(high, low, up);
}

// Unpacking bytes, then words, leaves in lane L of output register j the
// pixels from lane L, places 4j..4j+3; pixel 16j + 4L + m must be there.
constexpr std::array<uint8_t, 64> kInterleaveOrder = [] {
  std::array<uint8_t, 64> order{};
  for (int lane = 0; lane < 4; ++lane) {
    for (int j = 0; j < 4; ++j) {
      for (int m = 0; m < 4; ++m) order[16 * lane + 4 * j + m] = uint8_t(16 * j + 4 * lane + m);
    }
  }
  return order;
}();

YEX_VBMI void ExpandAvx512Vbmi(const uint8_t* __restrict pixels, const uint32_t* __restrict lut,
                               uint32_t* __restrict argb) {
  alignas(64) uint8_t planes[3][256];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) planes[c][i] = uint8_t(lut[i] >> (8 * c));
  }
  __m512i blue[4], green[4], red[4];
  for (int q = 0; q < 4; ++q) {
    blue[q] = _mm512_load_si512(planes[0] + 64 * q);
    green[q] = _mm512_load_si512(planes[1] + 64 * q);
    red[q] = _mm512_load_si512(planes[2] + 64 * q);
  }
  const __m512i order = _mm512_loadu_si512(kInterleaveOrder.data());
  const __m512i alpha = _mm512_set1_epi8(char(0xFF));
  for (int i = 0; i < kFrameBytes; i += 64) {
    // (The zero-masking form: GCC 12's plain one warns of its own header.)
    __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, _mm512_loadu_si512(pixels + i));
    __mmask64 high = _mm512_movepi8_mask(index);
    __m512i b = LookUp(index, high, blue);
    __m512i g = LookUp(index, high, green);
    __m512i r = LookUp(index, high, red);
    __m512i bgLow = _mm512_unpacklo_epi8(b, g), bgHigh = _mm512_unpackhi_epi8(b, g);
    __m512i raLow = _mm512_unpacklo_epi8(r, alpha), raHigh = _mm512_unpackhi_epi8(r, alpha);
    _mm512_storeu_si512(argb + i, _mm512_unpacklo_epi16(bgLow, raLow));
    _mm512_storeu_si512(argb + i + 16, _mm512_unpackhi_epi16(bgLow, raLow));
    _mm512_storeu_si512(argb + i + 32, _mm512_unpacklo_epi16(bgHigh, raHigh));
    _mm512_storeu_si512(argb + i + 48, _mm512_unpackhi_epi16(bgHigh, raHigh));
  }
}

#undef YEX_VBMI

#endif  // YEX_PRESENT_X86

// While the colour table stays as it was, as it does all through an effect,
// the plain and AVX2 paths look the pixels up two at a time, in a table of
// every pair of entries (65,536 of them, 512 KB) made on the second frame
// with that table. The lookups are what those paths spend their time on; a
// fade, whose table changes every frame, is looked up a pixel at a time
// and never pays for making one. Each thread keeps its own.
struct PairTable {
  // The last frame's table: all 0 before the first, which no table is,
  // since every entry has alpha 255.
  uint32_t lut[256] = {};
  bool built = false;  // pairs were made from it
  std::unique_ptr<uint64_t[]> pairs;
};

thread_local PairTable tPairs;

// The pairs of the frame's table, or null where it is new (or there is no
// room for them).
const uint64_t* PairsFor(const uint32_t* lut) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  PairTable& t = tPairs;
  if (std::memcmp(t.lut, lut, sizeof t.lut) != 0) {
    std::memcpy(t.lut, lut, sizeof t.lut);
    t.built = false;
    return nullptr;
  }
  if (!t.built) {
    if (!t.pairs) t.pairs.reset(new (std::nothrow) uint64_t[65536]);
    if (!t.pairs) return nullptr;
    uint64_t* pairs = t.pairs.get();
    for (int second = 0; second < 256; ++second) {
      uint64_t high = uint64_t(lut[second]) << 32;
      for (int first = 0; first < 256; ++first) pairs[second * 256 + first] = high | lut[first];
    }
    t.built = true;
  }
  return t.pairs.get();
}

// Eight pixels from one 64-bit read of their indices: each 16 bits of it
// (little-endian: the first pixel low) index the pair table.
void ExpandPairs(const uint8_t* __restrict pixels, const uint64_t* __restrict pairs, uint32_t* __restrict argb) {
  static_assert(kFrameBytes % 8 == 0);
  for (int i = 0; i < kFrameBytes; i += 8) {
    uint64_t indices;
    std::memcpy(&indices, pixels + i, 8);
    const uint64_t eight[4] = {pairs[indices & 0xFFFF], pairs[indices >> 16 & 0xFFFF], pairs[indices >> 32 & 0xFFFF],
                               pairs[indices >> 48]};
    std::memcpy(argb + i, eight, sizeof eight);
  }
}

#if YEX_PRESENT_X86

// The same, each eight pixels' four pairs put side by side in two 16-byte
// halves and stored as one 32-byte write, not four 8-byte ones.
__attribute__((target("avx2"))) void ExpandPairsAvx2(const uint8_t* __restrict pixels, const uint64_t* __restrict pairs,
                                                     uint32_t* __restrict argb) {
  auto pair = [pairs](uint64_t index) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + index)); };
  for (int i = 0; i < kFrameBytes; i += 8) {
    uint64_t indices;
    std::memcpy(&indices, pixels + i, 8);
    __m128i low = _mm_unpacklo_epi64(pair(indices & 0xFFFF), pair(indices >> 16 & 0xFFFF));
    __m128i high = _mm_unpacklo_epi64(pair(indices >> 32 & 0xFFFF), pair(indices >> 48));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(argb + i),
                        _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
  }
}

#endif

bool Supported(PresentPath path) {
  switch (path) {
    case PresentPath::Plain: return true;
#if YEX_PRESENT_X86
    case PresentPath::Avx2: return __builtin_cpu_supports("avx2");
    case PresentPath::Avx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
    default: return false;
#endif
  }
  return false;
}

void Expand(PresentPath path, const uint8_t* pixels, const uint32_t* lut, uint32_t* argb) {
  switch (path) {
#if YEX_PRESENT_X86
    case PresentPath::Avx2: ExpandAvx2(pixels, lut, argb); return;
    case PresentPath::Avx512Vbmi: ExpandAvx512Vbmi(pixels, lut, argb); return;
#endif
    default: ExpandPlain(pixels, lut, argb); return;
  }
}

}  // namespace

const char* PresentPathName(PresentPath path) {
  switch (path) {
    case PresentPath::Plain: return "plain";
    case PresentPath::Avx2: return "avx2";
    case PresentPath::Avx512Vbmi: return "avx512vbmi";
  }
  return "?";
}

std::vector<PresentPath> PresentPaths() {
  std::vector<PresentPath> paths;
  for (PresentPath p : {PresentPath::Plain, PresentPath::Avx2, PresentPath::Avx512Vbmi}) {
    if (Supported(p)) paths.push_back(p);
  }
  return paths;
}

PresentPath ChosenPresentPath() {
  static const PresentPath chosen = PresentPaths().back();
  return chosen;
}

void PresentFrameWith(PresentPath path, const FrameView& frame, uint32_t* argb) {
  uint32_t lut[256];
  PaletteToArgb(frame, lut);
  if (!Supported(path)) path = PresentPath::Plain;
  // AVX-512 VBMI looks 64 up at once, faster than the pairs.
  if (path != PresentPath::Avx512Vbmi) {
    if (const uint64_t* pairs = PairsFor(lut)) {
#if YEX_PRESENT_X86
      if (path == PresentPath::Avx2) return ExpandPairsAvx2(frame.pixels, pairs, argb);
#endif
      ExpandPairs(frame.pixels, pairs, argb);
      return;
    }
  }
  Expand(path, frame.pixels, lut, argb);
}

void PresentFrame(const FrameView& frame, uint32_t* argb) { PresentFrameWith(ChosenPresentPath(), frame, argb); }

}  // namespace yex
