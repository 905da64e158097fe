#pragma once
// The shared pointer state: a data asset the input hub fills every frame and the
// game reads (note handling feedback, the input states, command facades) without
// depending on the input folder.

#include "platform/content/content.h"
#include "platform/core/core.h"

// Shared pointer state, alive for the whole run. Writers: the hub (all four
// fields) and the puzzle-mode cursor (PointerWorldPoint only).
class InputData : public DataAsset {
 public:
  Vector2 PointerScreenPoint;  // pixels; during a pinch the first finger
  Vector3 PointerWorldPoint;   // on the z = 0 plane (in puzzle mode: the cursor cell)
  bool HasTwoFingers = false;  // true while a pinch is tracked
  Vector2 SecondFingerPoint;   // pixels, the second finger during a pinch
};
