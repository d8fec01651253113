#pragma once

// Deterministic maths: the same bits on every machine and at every optimisation
// level, so replays, world digests and saves agree across platforms.

namespace vux::det_math {

// Arc cosine in radians, 0 to pi; |x| > 1 and NaN give the quiet NaN
// 0x7ff8000000000000.
double Acos(double x);

// Sine of x radians; |x| >= 843314, infinities and NaN give the quiet NaN
// 0x7ff8000000000000.
double Sin(double x);

// Entries of the game's sine table: one per 1/32 degree of a full turn.
inline constexpr int kSineTableSize = 11520;

// Fills table[0..kSineTableSize): table[i] = Sin((i / 32) degrees) as float.
void BuildSineTable(float* table);

}  // namespace vux::det_math
