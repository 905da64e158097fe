#pragma once
// The note grid's cells: whole-number points. Every rounding of a point to a cell
// and every "same cell" test of the game goes through here, so the board, the
// hand, the input states and the audio hint all agree on where a note stands.

#include "platform/core/core.h"

struct GridCell {
  // The cell of a point: each coordinate rounded on its own to the nearest whole
  // number, a half going to the even neighbour (0.5 -> 0, 1.5 -> 2, -0.5 -> 0).
  static Vector3 Round(Vector3 p) {
    return {Maths::RoundHalfToEven(p.x), Maths::RoundHalfToEven(p.y), Maths::RoundHalfToEven(p.z)};
  }
  // Two points are the same when their squared distance is below 1e-10 (in 32-bit
  // floats): a cell compared with a position that drifted by float error still matches.
  static bool Same(Vector3 a, Vector3 b) { return (a - b).SqrLength() < kSameSquaredDistance; }
  // True when every coordinate is a whole number (content checks of authored cells).
  static bool IsWhole(Vector3 p) { return p == Round(p); }

  static constexpr float kSameSquaredDistance = 1e-10f;
};
