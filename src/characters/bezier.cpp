/*
 * Evaluates a cubic Bezier curve and measures its length by halving the parameter range until each
 * piece is nearly straight. The measurement samples both ends and the middle of a span through the
 * point function and keeps no state between calls.
 */
#include "characters/bezier.h"

Vector3 GetPointOnBezierCurve(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  float u = 1.0f - t;
  return p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

float ApproximateBezierLength(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float tolerance) {
  return ApproximateBezierLengthRecursive(p0, p1, p2, p3, tolerance, 0.0f, 1.0f);
}

float ApproximateBezierLengthRecursive(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float tolerance, float t0,
                                       float t1, int depth) {
  Vector3 a = GetPointOnBezierCurve(p0, p1, p2, p3, t0);
  Vector3 b = GetPointOnBezierCurve(p0, p1, p2, p3, t1);
  float tm = (t0 + t1) * 0.5f;
  Vector3 m = GetPointOnBezierCurve(p0, p1, p2, p3, tm);
  float chord = Vector3::Distance(a, b);
  float polyline = Vector3::Distance(a, m) + Vector3::Distance(m, b);
  // The tolerance holds for each span, not for the total. Evenly spaced points on a line stop at
  // depth 0; the depth limit allows at most 2^16 = 65536 end spans.
  if (polyline - chord < tolerance || depth >= kMaxBezierHalvings) return polyline;
  return ApproximateBezierLengthRecursive(p0, p1, p2, p3, tolerance, t0, tm, depth + 1) +
         ApproximateBezierLengthRecursive(p0, p1, p2, p3, tolerance, tm, t1, depth + 1);
}
