// Eight short number fields read at once with AVX-512 on 64-bit processors: the bytes of the
// eight fields are gathered from one 64-byte load into eight 8-byte lanes, right-aligned, with
// one byte permutation, the point is closed with a second one, and the digits of all eight are
// summed and divided in one pass. A table of many short columns is read with a handful of steps
// a field instead of a handful a byte.
//
// readEightShortNumbers takes exactly what readTwoShortDecimals takes in each field (an optional
// '-', digits and at most one point, not the first byte, 1 to 8 bytes) and gives the same bits:
// the digits divided by the signed power of ten, one rounding; with kIntegers, exactly what
// readShortInteger takes of up to 8 bytes, with its bits, in fewer steps. Any other field,
// separators other than seven commas and a comma or a line feed, or eight fields that with their
// separators take more than 64 bytes leave everything untouched for the caller's readers of one
// or two fields. readShortFields, for callers that store the values themselves, takes line feeds
// at any given places among the eight separators: eight fields of several short lines.
//
// readFourAnyForm reads four fields of any form of up to 16 bytes, each in a 16-byte quarter of
// one vector, where one multiplication or division of the digits gives the value, mostly
// exponents; it says which, and the caller reads the others one by one.
//
// Contract: readShortFields and readEightShortNumbers read 64 bytes from the first field's
// start, readFourAnyForm the 16 bytes that end each field; only for processors with AVX-512 F,
// BW, DQ, VL, VBMI, VBMI2 and BITALG, which the callers check first and compile for with
// VELOPLOT_AVX512.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "data/number_scan.h"

#define VELOPLOT_AVX512                                                         \
  gnu::target(                                                                  \
      "avx2,bmi,bmi2,popcnt,fma,avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi," \
      "avx512vbmi2,avx512bitalg")

namespace number_scan {

// Whether this processor runs the readers below.
inline bool processorHasEightFieldReader() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("avx512bitalg");
}

// Byte k of each 8-byte lane set, and so bit k of each 8-bit group of a byte mask.
constexpr std::uint64_t kLaneBytes = 0x0101010101010101;

// Each lane's first byte in a mask of bytes that run, in every lane, up to its last byte.
inline std::uint64_t firstOfRuns(std::uint64_t bytes) {
  return bytes & ~((bytes << 1) & ~kLaneBytes);
}

// The lanes with any byte of a byte mask, one bit a lane.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __mmask8 lanesWith(std::uint64_t bytes) {
  const __m512i marks = _mm512_movm_epi8(bytes);
  return _mm512_test_epi64_mask(marks, marks);
}

// Where each byte of a lane comes from for its field to end at the lane's last byte, and the
// offset of the field's first byte, in every byte of the lane; from the offsets of each field's
// first byte and of its separator, one a lane.
struct FieldPlaces {
  __m512i from;
  __m512i first;
};

[[VELOPLOT_AVX512, gnu::always_inline]] inline FieldPlaces fieldPlaces(__m512i starts,
                                                                       __m512i ends) {
  // Every byte of a lane takes the lane's own value; `before` counts back from 8 for its first
  // byte to 1 for its last.
  const __m512i spread = _mm512_set_epi8(
      56, 56, 56, 56, 56, 56, 56, 56, 48, 48, 48, 48, 48, 48, 48, 48, 40, 40, 40, 40, 40, 40, 40,
      40, 32, 32, 32, 32, 32, 32, 32, 32, 24, 24, 24, 24, 24, 24, 24, 24, 16, 16, 16, 16, 16, 16,
      16, 16, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i before = _mm512_set1_epi64(static_cast<long long>(0xFFFEFDFCFBFAF9F8));
  return {_mm512_add_epi8(_mm512_maskz_permutexvar_epi8(~0ULL, spread, ends), before),
          _mm512_maskz_permutexvar_epi8(~0ULL, spread, starts)};
}

// The eight fields of `text`, right-aligned in their lanes; the bytes before a field are '0'.
// `shift` marks the bytes that take the byte before theirs. `fieldBytes` gets the mask of the
// fields' bytes.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i gatherFields(__m512i text,
                                                                    const FieldPlaces& places,
                                                                    std::uint64_t shift,
                                                                    std::uint64_t& fieldBytes) {
  const __m512i from = _mm512_mask_sub_epi8(places.from, shift, places.from, _mm512_set1_epi8(1));
  fieldBytes = _mm512_cmpge_epi8_mask(from, places.first);
  return _mm512_mask_permutexvar_epi8(_mm512_set1_epi8('0'), fieldBytes, from, text);
}

// The value of the digits in each lane, one a byte, the most significant first, zeros before them.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i digitsValue(__m512i digits) {
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));
  const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  return _mm512_add_epi64(_mm512_maskz_mul_epu32(0xFF, quads, _mm512_set1_epi64(10000)),
                          _mm512_maskz_srli_epi64(0xFF, quads, 32));
}

// The values of the eight fields from `p`, one a lane: the eighth's separator, or nullptr. Bit k
// of `lineFeeds` says that the separator of field k is a line feed, where the others are commas.
// With kIntegers, only the fields of readShortInteger (an optional '-' and 1 to 8 digits), in
// fewer steps: no point to close and no division.
template <bool kIntegers>
[[VELOPLOT_AVX512, gnu::always_inline]] inline const char* readShortFields(const char* p,
                                                                           std::uint64_t lineFeeds,
                                                                           __m512d& values) {
  const __m512i text = _mm512_loadu_si512(p);
  const std::uint64_t textLineFeeds = _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('\n'));
  const std::uint64_t separators =
      _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8(',')) | textLineFeeds;
  const std::uint64_t eighth = _pdep_u64(0x80, separators);
  if ((eighth == 0) | ((textLineFeeds & ((eighth << 1) - 1)) != _pdep_u64(lineFeeds, separators))) {
    return nullptr;
  }

  const __m512i offsets = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i ends = _mm512_maskz_cvtepu8_epi64(
      0xFF,
      _mm512_maskz_extracti32x4_epi32(0xF, _mm512_maskz_compress_epi8(separators, offsets), 0));
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i starts =
      _mm512_add_epi64(_mm512_maskz_alignr_epi64(0xFF, ends, _mm512_set1_epi64(-1), 7), one);
  const __mmask8 shortFields = _mm512_cmple_epu64_mask(
      _mm512_sub_epi64(_mm512_sub_epi64(ends, starts), one), _mm512_set1_epi64(7));

  const FieldPlaces places = fieldPlaces(starts, ends);
  std::uint64_t fieldBytes;
  const __m512i fields = gatherFields(text, places, 0, fieldBytes);
  const __m512i zero = _mm512_set1_epi8('0');
  if constexpr (kIntegers) {
    const __m512i digitValues = _mm512_sub_epi8(fields, zero);
    const std::uint64_t digits =
        _mm512_mask_cmple_epu8_mask(fieldBytes, digitValues, _mm512_set1_epi8(9));
    const std::uint64_t minus =
        _mm512_mask_cmpeq_epi8_mask(fieldBytes, fields, _mm512_set1_epi8('-'));
    const std::uint64_t wrong = fieldBytes & ~(digits | (minus & firstOfRuns(fieldBytes)));
    if ((shortFields != 0xFF) | (wrong != 0) | (lanesWith(digits) != 0xFF)) return nullptr;
    const __m512d magnitudes =
        _mm512_cvtepi64_pd(digitsValue(_mm512_maskz_mov_epi8(digits, digitValues)));
    // The sign bit set, which makes "-0" -0 as readShortInteger does.
    values = _mm512_mask_xor_pd(magnitudes, lanesWith(minus), magnitudes, _mm512_set1_pd(-0.0));
    return p + std::countr_zero(eighth);
  }
  const std::uint64_t points =
      _mm512_mask_cmpeq_epi8_mask(fieldBytes, fields, _mm512_set1_epi8('.'));
  const std::uint64_t pointLanes = _pdep_u64(lanesWith(points), kLaneBytes);
  // Bytes up to each lane's point: the digits before it move up one place over it.
  const std::uint64_t upToPoint = (points << 1) - pointLanes;
  std::uint64_t numberBytes;
  const __m512i closed = gatherFields(text, places, upToPoint, numberBytes);

  const __m512i digitValues = _mm512_sub_epi8(closed, zero);
  const std::uint64_t digits =
      _mm512_mask_cmple_epu8_mask(numberBytes, digitValues, _mm512_set1_epi8(9));
  const std::uint64_t minus =
      _mm512_mask_cmpeq_epi8_mask(numberBytes, closed, _mm512_set1_epi8('-'));
  // A second point stays a byte of its own in `closed`.
  const std::uint64_t wrong = (numberBytes & ~(digits | (minus & firstOfRuns(numberBytes)))) |
                              (points & firstOfRuns(fieldBytes));
  if ((shortFields != 0xFF) | (wrong != 0) | (lanesWith(digits) != 0xFF)) return nullptr;

  const __m512i mantissas = digitsValue(_mm512_maskz_mov_epi8(digits, digitValues));
  // Digits behind the point: the bytes after it in lanes that have one.
  const __m512i behindPoint =
      _mm512_sad_epu8(_mm512_maskz_mov_epi8(pointLanes * 0xFF & ~upToPoint, _mm512_set1_epi8(1)),
                      _mm512_setzero_si512());
  const __m512d powers = _mm512_set_pd(1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1, 1);
  __m512d divisors = _mm512_maskz_permutexvar_pd(0xFF, behindPoint, powers);
  divisors = _mm512_mask_sub_pd(divisors, lanesWith(minus), _mm512_setzero_pd(), divisors);
  values = _mm512_div_pd(_mm512_cvtepi64_pd(mantissas), divisors);
  return p + std::countr_zero(eighth);
}

// Reads the eight fields from `p` into out[0][row] to out[7][row], the eighth ended by a line
// feed when `endsLine`, else by a comma as the other seven; kIntegers as readShortFields. Returns
// the eighth's separator, or nullptr with nothing written.
template <bool kIntegers = false>
[[VELOPLOT_AVX512]] inline const char* readEightShortNumbers(const char* p, bool endsLine,
                                                             double* const* out, std::size_t row) {
  __m512d values;
  const char* const separator = readShortFields<kIntegers>(p, endsLine ? 0x80 : 0, values);
  if (separator == nullptr) return nullptr;
  // Stored one by one: a scatter costs more than the eight stores.
  double stored[8];
  _mm512_storeu_pd(stored, values);
  for (int k = 0; k < 8; ++k) out[k][row] = stored[k];
  return separator;
}

// The four fields [starts[k], ends[k]) of up to 16 bytes, each in a quarter of a 512-bit
// vector, ending at its last byte; `field` gets the bytes of each, in a 16-bit lane a quarter, bit
// i for byte i. A field longer than 16 bytes has no byte, and so no digit.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i quarterFields(const char* const* starts,
                                                                     const char* const* ends,
                                                                     __m128i& field) {
  const auto lastSixteen = [&](int k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends[k] - 16));
  };
  __m512i text = _mm512_zextsi128_si512(lastSixteen(0));
  text = _mm512_inserti32x4(text, lastSixteen(1), 1);
  text = _mm512_inserti32x4(text, lastSixteen(2), 2);
  text = _mm512_inserti32x4(text, lastSixteen(3), 3);
  // Put together in a general register: the four lengths stored one by one and loaded as one
  // would wait for the stores, which are not forwarded to a wider load.
  std::uint64_t lengths = 0;
  for (int k = 0; k < 4; ++k) {
    lengths |= std::min<std::uint64_t>(static_cast<std::uint64_t>(ends[k] - starts[k]), 17)
               << (16 * k);
  }
  const __m128i notIn =
      _mm_sub_epi16(_mm_set1_epi16(16), _mm_cvtsi64_si128(static_cast<long long>(lengths)));
  field = _mm_sllv_epi16(_mm_set1_epi16(-1), notIn);
  return text;
}

// A mask of 64 bytes as four 16-bit lanes, and back.
[[VELOPLOT_AVX512]] inline __m128i quarterLanes(std::uint64_t bytes) {
  return _mm_cvtsi64_si128(static_cast<long long>(bytes));
}

[[VELOPLOT_AVX512]] inline std::uint64_t quarterBytes(__m128i lanes) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes));
}

// Each quarter's bytes given the low byte of its lane.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i spreadOverQuarters(__m128i lanes) {
  const __m512i fromLane =
      _mm512_set_epi8(6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                      4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return _mm512_maskz_permutexvar_epi8(~0ULL, fromLane, _mm512_zextsi128_si512(lanes));
}

// The values of each run of four digits, one a byte, the most significant first, in a 32-bit lane.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i fourDigitsValues(__m512i digits) {
  return _mm512_madd_epi16(_mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A)),
                           _mm512_set1_epi32(0x00010064));
}

// The value of the digits of each quarter, one a byte, the most significant first, in both its
// 64-bit lanes.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m512i quarterValues(__m512i digits) {
  const __m512i fours = fourDigitsValues(digits);
  const __m512i eights =
      _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
  return _mm512_add_epi64(_mm512_maskz_mul_epu32(0xFF, eights, _mm512_set1_epi64(100000000)),
                          _mm512_maskz_srli_epi64(0xFF, eights, 32));
}

// 10^|power| for powers from -22 to 22, one a 64-bit lane.
[[VELOPLOT_AVX512, gnu::always_inline]] inline __m256d exactPowersOfTen(__m256i power) {
  const __m512i index = _mm512_maskz_broadcast_i64x4(
      0x0F, _mm256_min_epu64(_mm256_abs_epi64(power), _mm256_set1_epi64x(kLargestExactPower)));
  const __m512d below16 = _mm512_maskz_permutex2var_pd(
      0xFF, _mm512_loadu_pd(kExactPowersOfTen), index, _mm512_loadu_pd(kExactPowersOfTen + 8));
  const __m512d from16 =
      _mm512_maskz_permutexvar_pd(0xFF, index, _mm512_maskz_loadu_pd(0x7F, kExactPowersOfTen + 16));
  const __mmask8 large = _mm512_cmpge_epu64_mask(index, _mm512_set1_epi64(16));
  return _mm512_maskz_extractf64x4_pd(0x0F, _mm512_mask_mov_pd(below16, large, from16), 0);
}

// The values of four fields of readAnyForm of up to 16 bytes, [starts[k], ends[k]): the same bits
// for the fields of an optional '-' and digits with at most one point, not the first byte, and
// an optional mark, sign and 1 to 4 digits, where the power of ten that the exponent and the
// point give lies from -22 to 22, so that one multiplication or division of the digits makes the
// value; bit k of the result says that field k is such a field, and for the others, which the
// caller reads one by one, the lane's value is undefined. The fields that the short decimal
// reader refuses are mostly such exponents, which so take fewer steps than the reader of any form
// takes for each.
[[VELOPLOT_AVX512, gnu::always_inline]] inline unsigned readFourAnyForm(const char* const* starts,
                                                                        const char* const* ends,
                                                                        __m256d& values) {
  __m128i field;
  const __m512i text = quarterFields(starts, ends, field);
  const std::uint64_t fieldBytes = quarterBytes(field);
  const __m512i digitValues = _mm512_sub_epi8(text, _mm512_set1_epi8('0'));
  const std::uint64_t digitBytes =
      _mm512_mask_cmple_epu8_mask(fieldBytes, digitValues, _mm512_set1_epi8(9));
  const std::uint64_t minusBytes =
      _mm512_mask_cmpeq_epi8_mask(fieldBytes, text, _mm512_set1_epi8('-'));
  const __m128i digits = quarterLanes(digitBytes);
  const __m128i minus = quarterLanes(minusBytes);
  const __m128i points =
      quarterLanes(_mm512_mask_cmpeq_epi8_mask(fieldBytes, text, _mm512_set1_epi8('.')));
  const __m128i signs = quarterLanes(
      minusBytes | _mm512_mask_cmpeq_epi8_mask(fieldBytes, text, _mm512_set1_epi8('+')));
  const __m128i marks = quarterLanes(_mm512_mask_cmpeq_epi8_mask(
      fieldBytes, _mm512_or_si512(text, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('e')));

  // As readAnyFormWhole, lane by lane.
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i mark = _mm_and_si128(marks, _mm_sub_epi16(zero, marks));
  const __m128i beforeMark = _mm_sub_epi16(mark, one);  // all bytes where there is no mark
  const __m128i mantissa = _mm_and_si128(field, beforeMark);
  const __m128i exponent = _mm_andnot_si128(_mm_or_si128(beforeMark, mark), field);
  const __m128i first = _mm_andnot_si128(_mm_slli_epi16(field, 1), field);
  const __m128i sign = _mm_and_si128(minus, first);
  const __m128i mantissaPoints = _mm_and_si128(points, mantissa);
  const __m128i exponentSign =
      _mm_and_si128(_mm_and_si128(signs, exponent), _mm_sub_epi16(zero, exponent));
  const __m128i exponentDigits = _mm_andnot_si128(exponentSign, exponent);
  const __m128i endsInDigit = _mm_srli_epi16(exponentDigits, 15);
  __m128i wrong = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(digits, points), sign), mantissa);
  wrong = _mm_or_si128(wrong, _mm_and_si128(mantissaPoints, _mm_sub_epi16(mantissaPoints, one)));
  wrong = _mm_or_si128(wrong, _mm_and_si128(mantissaPoints, first));
  wrong = _mm_or_si128(wrong, _mm_andnot_si128(digits, exponentDigits));
  wrong = _mm_or_si128(wrong, _mm_and_si128(exponentDigits, _mm_set1_epi16(0x0FFF)));
  wrong = _mm_or_si128(wrong, _mm_and_si128(mark, _mm_sub_epi16(endsInDigit, one)));
  const unsigned taken =
      _mm_testn_epi16_mask(wrong, wrong) & _mm_test_epi16_mask(digits, mantissa) & 0xF;

  // The mantissa's digits moved `moved` bytes on to end the quarter, those before the point one
  // more, over it: the bytes of the result up to the point's new place take the byte one place
  // further back. Bytes from before the quarter come in as zeros.
  const __m128i markAt = _mm_popcnt_epi16(beforeMark);
  const __m128i moved = _mm_sub_epi16(_mm_set1_epi16(16), markAt);
  const __m128i overPoint = _mm_andnot_si128(
      _mm_cmpeq_epi16(mantissaPoints, zero),
      _mm_sub_epi16(_mm_sllv_epi16(mantissaPoints, _mm_add_epi16(moved, one)), one));
  const __m512i inQuarter = _mm512_set4_epi32(0x0F0E0D0C, 0x0B0A0908, 0x07060504, 0x03020100);
  __m512i from = _mm512_sub_epi8(inQuarter, spreadOverQuarters(moved));
  from = _mm512_mask_sub_epi8(from, quarterBytes(overPoint), from, _mm512_set1_epi8(1));
  const __m512i closed = _mm512_shuffle_epi8(_mm512_maskz_mov_epi8(digitBytes, digitValues), from);
  // The exponent's digits are the quarter's last four bytes or fewer: their value is its last
  // run of four's, in the high half of its second 64-bit lane.
  const __m512i exponents = _mm512_maskz_srli_epi64(
      0xAA, fourDigitsValues(_mm512_maskz_mov_epi8(quarterBytes(exponentDigits), digitValues)), 32);
  const __m512i mantissasThenExponents = _mm512_maskz_permutexvar_epi64(
      0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0),
      _mm512_mask_blend_epi64(0xAA, quarterValues(closed), exponents));

  const __m256i exponentValue = _mm512_maskz_extracti64x4_epi64(0x0F, mantissasThenExponents, 1);
  const __m128i pointAt = _mm_popcnt_epi16(_mm_sub_epi16(mantissaPoints, one));  // 16 for none
  const __m128i fraction = _mm_max_epi16(_mm_sub_epi16(_mm_sub_epi16(markAt, one), pointAt), zero);
  const __m256i power = _mm256_sub_epi64(
      _mm256_mask_sub_epi64(exponentValue, _mm_test_epi16_mask(exponentSign, minus),
                            _mm256_setzero_si256(), exponentValue),
      _mm256_cvtepu16_epi64(fraction));
  const __mmask8 exact =
      _mm256_cmple_epu64_mask(_mm256_add_epi64(power, _mm256_set1_epi64x(kLargestExactPower)),
                              _mm256_set1_epi64x(2 * kLargestExactPower));
  const __m256d scale = exactPowersOfTen(power);
  const __m256d digitsValue =
      _mm256_cvtepi64_pd(_mm512_maskz_extracti64x4_epi64(0x0F, mantissasThenExponents, 0));
  const __mmask8 up = _mm256_cmpgt_epi64_mask(power, _mm256_set1_epi64x(-1));
  __m256d value = _mm256_mask_mul_pd(digitsValue, up, digitsValue, scale);
  value = _mm256_mask_div_pd(value, static_cast<__mmask8>(~up), value, scale);
  // The sign bit set, which makes "-0e5" -0.
  values = _mm256_mask_xor_pd(value, _mm_test_epi16_mask(sign, sign), value, _mm256_set1_pd(-0.0));
  return taken & exact;
}

}  // namespace number_scan

#endif
