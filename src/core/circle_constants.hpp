// The circle's constants, once for the whole game: in double, and in float for the code that
// draws in float and must keep its exact figures.
#pragma once

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double halfPi = pi / 2.0;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr float piF = float(pi);
inline constexpr float twoPiF = float(twoPi);
