// Small maths of the runtime: single-precision helpers, conversions to int
// that truncate toward zero whatever the processor's rounding mode, and the
// 128-bit product and quotient that scale the performance counter to
// microseconds without overflow.
#pragma once

#include <cstdint>

struct UINT128 {
  uint64_t low;
  uint64_t high;
};

void SinCos(float angle, float* sine, float* cosine);
float PowF(float x, float y);
float ExpF(float x);
float SqrtF(float x);
float AbsF(float x);
double Log10D(double x);
// atan2(y, x).
float MathTwoArg(float y, float x);
int AbsInt(int value);
int FloatToInt(float value);
int DoubleToInt(double value);
void Float4ToInt4(const float* values, int* out);
void Double4ToInt4(const double* values, int* out);
void Mul64To128(uint64_t a, uint64_t b, UINT128* out);
// The truncating quotient; a quotient that does not fit 64 bits, or a zero
// divisor, gives UINT64_MAX.
void Div128By64(const UINT128* value, uint64_t divisor, uint64_t* out);
