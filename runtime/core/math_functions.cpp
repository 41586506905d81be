/*
 * Thin wrappers over the C++ maths library, plus saturating float-to-int conversions and a 128-bit
 * unsigned multiply and divide built on the compiler's unsigned __int128.
 */
#include "runtime/core/math_functions.h"

#include <cmath>

namespace {

constexpr int kFourValues = 4;

}  // namespace

// In extended precision, each result rounded once to single precision.
void SinCos(float angle, float* sine, float* cosine) {
  *sine = static_cast<float>(std::sin(static_cast<long double>(angle)));
  *cosine = static_cast<float>(std::cos(static_cast<long double>(angle)));
}

float PowF(float x, float y) { return std::pow(x, y); }
float ExpF(float x) { return std::exp(x); }
float SqrtF(float x) { return std::sqrt(x); }
float AbsF(float x) { return std::fabs(x); }
double Log10D(double x) { return std::log10(x); }
float MathTwoArg(float y, float x) { return std::atan2(y, x); }
// Negating through unsigned arithmetic avoids signed overflow for INT_MIN.
int AbsInt(int value) { return value < 0 ? static_cast<int>(0u - static_cast<unsigned>(value)) : value; }

// A C++ conversion truncates toward zero by definition, independent of the
// floating-point environment's rounding mode. Values outside the int range
// saturate instead of being undefined.
int FloatToInt(float value) { return DoubleToInt(static_cast<double>(value)); }

int DoubleToInt(double value) {
  // NaN gives 0, and values at or beyond the int32 limits saturate, so 3e9 gives INT32_MAX;
  // in-range values truncate, -2.7 giving -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(value);
}

void Float4ToInt4(const float* values, int* out) {
  for (int i = 0; i < kFourValues; ++i) out[i] = FloatToInt(values[i]);
}

void Double4ToInt4(const double* values, int* out) {
  for (int i = 0; i < kFourValues; ++i) out[i] = DoubleToInt(values[i]);
}

void Mul64To128(uint64_t a, uint64_t b, UINT128* out) {
  // The full 128-bit product is split into its low and high 64-bit halves.
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  out->low = static_cast<uint64_t>(product);
  out->high = static_cast<uint64_t>(product >> 64);
}

void Div128By64(const UINT128* value, uint64_t divisor, uint64_t* out) {
  // A high half at least as large as the divisor means the quotient reaches 2^64: high 1 with
  // divisor 1 gives 2^64 plus low.
  if (divisor == 0 || value->high >= divisor) {
    *out = UINT64_MAX;
    return;
  }
  unsigned __int128 dividend = (static_cast<unsigned __int128>(value->high) << 64) | value->low;
  *out = static_cast<uint64_t>(dividend / divisor);
}
