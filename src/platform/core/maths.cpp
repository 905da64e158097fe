/*
 * Implements vector, rotation, colour, curve and scalar maths, with spring smoothing and gradient
 * noise. No function keeps state between calls; SmoothDamp leaves its state in the velocity that
 * the caller hands back each time. Angles are in degrees, and Euler and EulerAngles share the
 * order q = qy * qx * qz. Near-zero lengths and intervals mostly get a fixed result instead of a
 * division.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/core.h"

Vector2 Vector2::Normalized() const {
  float l = Length();
  // Vectors shorter than 1e-5 give zero, since their direction would be mostly rounding noise.
  return l > 1e-5f ? *this / l : Vector2{};
}
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Maths::Clamp01(t); }
Vector2 Vector2::MoveTowards(Vector2 from, Vector2 to, float maxStep) {
  Vector2 d = to - from;
  float l = d.Length();
  // Returns the target itself when it is within reach, so repeated steps end exactly on it. The
  // zero test protects the division when maxStep is negative, which moves away from the target.
  if (l <= maxStep || l == 0.0f) return to;
  return from + d / l * maxStep;
}
float Vector2::SignedAngle(Vector2 a, Vector2 b) {
  // Cross product over dot product; the lengths cancel, so the inputs need not be unit vectors.
  // From (1, 0) to (0, 1) gives +90.
  return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y) * Maths::Rad2Deg;
}

Vector3 Vector3::Normalized() const {
  float l = Length();
  return l > 1e-5f ? *this / l : Vector3{};
}
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Maths::Clamp01(t); }
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
Vector3 Vector3::MoveTowards(Vector3 from, Vector3 to, float maxStep) {
  Vector3 d = to - from;
  float l = d.Length();
  if (l <= maxStep || l == 0.0f) return to;
  return from + d / l * maxStep;
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  Vector3 n = axis.Normalized();
  // A quaternion holds half the angle: 90 degrees about z gives about (0, 0, 0.707, 0.707).
  float h = deg * Maths::Deg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // A turn about z alone, the flat game's usual one, is the z factor itself.
  if (xDeg == 0 && yDeg == 0) return AngleAxis(zDeg, {0, 0, 1});
  // z first, then x, then y: q = qy * qx * qz.
  return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

// The right-hand rotation acts first: (a * b) * v equals a * (b * v).
Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// A shorter form of q * v * inverse(q) that holds only for unit quaternions.
Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::Normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-8f) return Identity();
  return {x / l, y / l, z / l, w / l};
}

static float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which this brings back to 0.
  // Otherwise -90 simply becomes 270.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of q = qy * qx * qz (rotation matrix R = Ry Rx Rz).
  Quaternion q = Normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the value just past 1, where asin would return NaN.
  sinX = Maths::Clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    // Gimbal lock: put everything into y.
    ex = std::asin(sinX);
    // With x near 90 or -90 degrees, y and z turn about the same axis and only their combination
    // is known. So z is set to 0 and y carries the whole turn.
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  // Every angle is wrapped into 0 to 360, so a tilt of -30 about x comes back as 330.
  return {WrapDegrees(ex * Maths::Rad2Deg), WrapDegrees(ey * Maths::Rad2Deg), WrapDegrees(ez * Maths::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrLength() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  if (r.SqrLength() == 0) {
    // Up parallel to forward: pick any perpendicular right.
    r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0}, f).Normalized();
  }
  // Already of unit length, because f and r are perpendicular unit vectors.
  Vector3 u = Vector3::Cross(f, r);
  // Matrix columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves for a component that is large enough to divide by. A half turn about y has
  // the diagonal (-1, 1, -1) and a trace of -1, so it takes the m11 branch, where s = 4 and the
  // result is (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Maths::Clamp01(t);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one of them makes the blend take the shorter way
  // round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) is close to 0 and the division below would be unstable, so
  // a normalised straight blend is used.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Maths::Clamp01(t)); }

// Blends the components and normalises, so the turning speed is not quite even as it is in Slerp.
// A t outside 0 to 1 extrapolates.
Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  return q.Normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // Differences below about 0.16 degrees read as exactly 0, since acos is too coarse near 1.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(std::min(d, 1.0f)) * Maths::Rad2Deg;
}

Color Color::Lerp(Color a, Color b, float t) {
  t = Maths::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Curve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key at or after t, which needs the keys sorted by time. The tests above ensure
  // that there is one.
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const CurveKey& a = keys[i - 1];
  const CurveKey& b = keys[i];
  float dt = b.time - a.time;
  // Two keys at the same time form a jump; the later key's value is taken.
  if (dt <= 0) return b.value;
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Weights of a cubic Hermite segment. Tangents are slopes per unit of time, so they are
  // multiplied by dt to fit s, which runs from 0 to 1.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  // Zero tangents at both ends reduce the curve to 3s^2 - 2s^3: a quarter of the way along,
  // 0.15625 of the change is done.
  return Curve{{{t0, v0, 0, 0}, {t1, v1, 0, 0}}};
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // With equal slopes at both ends the cubic becomes a straight line. Equal times get slope 0 to
  // avoid dividing by zero.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return Curve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

float Maths::InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

float Maths::MoveTowards(float from, float to, float maxStep) {
  if (std::fabs(to - from) <= maxStep) return to;
  return from + Sign(to - from) * maxStep;
}

// floor rounds down, so negative values wrap too: Repeat(-1, 4) is -1 + 4 = 3. The clamp catches
// rounding at the edges.
float Maths::Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float Maths::PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  // Rises to length and falls back: for t = 5 and length = 4 the result is 4 - |5 - 4| = 3.
  return length - std::fabs(t - length);
}

float Maths::DeltaAngle(float from, float to) {
  float d = Repeat(to - from, 360.0f);
  // Picks the shorter way round: 350 to 10 gives 20, and 10 to 350 gives 340 - 360 = -20.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

bool Maths::Approximately(float a, float b) {
  // The tolerance grows with the larger value; the Epsilon term takes over close to zero.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

float Maths::RoundHalfToEven(float v) { return std::nearbyint(v); }  // default FE_TONEAREST is half-to-even

float Maths::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
  // Critically damped spring, integrated with the usual exponential approximation.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the gap limits the speed. The target is moved to match, and original keeps the real
  // one for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Do not overshoot.
  if ((original - current > 0.0f) == (out > original)) {
    // Lands on the real target; the velocity then works out as 0 because out equals original.
    out = original;
    velocity = dt > 0 ? (out - original) / dt : 0;
  }
  return out;
}

Vector2 Maths::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float dt,
                          float maxSpeed) {
  Vector3 v{velocity};
  Vector3 r = SmoothDamp(Vector3{current}, Vector3{target}, v, smoothTime, dt, maxSpeed);
  velocity = v.XY();
  return r.XY();
}

Vector3 Maths::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt,
                          float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 original = target;
  float maxChange = maxSpeed * smoothTime;
  float len = change.Length();
  // Limits the length rather than each axis, so the direction of travel is kept.
  if (len > maxChange && len > 0) change = change / len * maxChange;
  target = current - change;
  Vector3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * e;
  Vector3 out = target + (change + temp) * e;
  // A positive dot product means that out lies beyond the target as seen from current.
  if (Vector3::Dot(original - current, out - original) > 0) {
    out = original;
    velocity = dt > 0 ? (out - original) / dt : Vector3{};
  }
  return out;
}

namespace {
// Ken Perlin's reference permutation, repeated.
const unsigned char kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
// Slope and curvature are 0 at t = 0 and t = 1, so neighbouring noise cells join without visible
// seams.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits of the hash choose one of eight directions; the result is its dot product
// with the offset (x, y).
float Grad(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
// The mask wraps any index into the table, negative ones included: -1 reads entry 255. The noise
// therefore repeats every 256 units.
int P(int i) { return kPerm[i & 255]; }
}  // namespace

float Maths::PerlinNoise(float x, float y) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float xf = x - static_cast<float>(xi), yf = y - static_cast<float>(yi);
  float u = Fade(xf), v = Fade(yf);
  // Hashes of the cell's four corners; the first letter stands for the x side and the second for
  // the y side. Neighbouring cells compute the same hash for a shared corner, which keeps the
  // noise continuous.
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1), ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
  float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
  float n = LerpUnclamped(x1, x2, v);  // about [-1, 1]
  // Maps the noise to 0 to 1. At whole-number coordinates the offset and both weights are 0, so
  // the result there is 0.5.
  return Clamp01((n + 1.0f) * 0.5f);
}
