#pragma once
// The cubic Bezier curve shared by the jump and fat-fly crossings and by the fat
// fly: a point on the curve, and its arc length by recursive halving.

#include "platform/core/core.h"

// The point (1-t)^3 p0 + 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3 p3 (t is not clamped).
Vector3 GetPointOnBezierCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);

// The halving depth at which the length of a span is taken as it stands. Finite
// curves never come near it at the tolerances the game uses; a curve with a
// non-finite point never passes the tolerance test and ends here (its length
// is then not finite) instead of overflowing the stack.
constexpr int kMaxBezierHalvings = 16;

// The arc length over t in [0, 1]: ApproximateBezierLengthRecursive over (0, 1).
float ApproximateBezierLength(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float tolerance);

// The arc length over [t0, t1]: the polyline through the span's middle point when
// it exceeds the chord by less than `tolerance`, else the sum over both halves.
// `depth` counts the halvings above this span (at kMaxBezierHalvings the
// polyline is taken).
float ApproximateBezierLengthRecursive(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float tolerance, float t0,
                                       float t1, int depth = 0);
