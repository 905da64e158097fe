#pragma once
// Vectors, quaternions, colours and the numeric helpers the game needs.
// Angles are degrees unless a name says otherwise; rotations follow the
// right-handed z-up-out-of-screen convention of the 2D game (positive z turns
// counter-clockwise on a y-up world).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vector2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  Vector2 Normalized() const;
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to [0, 1]
  static Vector2 MoveTowards(Vector2 from, Vector2 to, float maxStep);
  // Signed angle in degrees from a to b, in (-180, 180].
  static float SignedAngle(Vector2 a, Vector2 b);
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: 2D points widen implicitly
  constexpr Vector2 XY() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const;
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to [0, 1]
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  static Vector3 MoveTowards(Vector3 from, Vector3 to, float maxStep);
  static constexpr Vector3 One() { return {1, 1, 1}; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  static constexpr Quaternion Identity() { return {}; }
  // Rotation by Euler angles in degrees, applied about z, then x, then y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  // Rotation whose forward (+z) looks along `forward` with `up` as near +y as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = {0, 1, 0});
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  // Normalised linear blend along the shorter way round (b's sign flipped when
  // a and b lie in opposite hemispheres); t clamped to [0, 1].
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  // The same with t unclamped: beyond [0, 1] the blend overshoots past a or b.
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  static float Angle(Quaternion a, Quaternion b);  // degrees between two rotations
  Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
  Quaternion Normalized() const;
  // Euler angles in degrees, each in [0, 360), inverse of Euler().
  Vector3 EulerAngles() const;
  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
  bool operator==(const Quaternion&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color Lerp(Color a, Color b, float t);
};

// Keyed curve over time, cubic Hermite between keys; outside the keys it clamps.
struct CurveKey {
  float time = 0, value = 0, inTangent = 0, outTangent = 0;
};
struct Curve {
  std::vector<CurveKey> keys;
  float Evaluate(float t) const;
  // The default curve of configured fields: ease in and out from (0, 0) to (1, 1).
  static Curve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  static Curve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
};

struct Maths {
  static constexpr float Pi = 3.14159265358979323846f;
  static constexpr float Deg2Rad = Pi / 180.0f;
  static constexpr float Rad2Deg = 180.0f / Pi;
  static constexpr float Epsilon = 1.17549435e-38f;
  static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static float InverseLerp(float a, float b, float v);
  static float MoveTowards(float from, float to, float maxStep);
  // Shortest signed difference between two angles in degrees, in [-180, 180].
  static float DeltaAngle(float from, float to);
  static float Repeat(float t, float length);
  static float PingPong(float t, float length);
  // Equal within a relative tolerance of 1e-6 or a tiny absolute one.
  static bool Approximately(float a, float b);
  // Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> -0).
  static float RoundHalfToEven(float v);
  static int RoundToInt(float v) { return static_cast<int>(RoundHalfToEven(v)); }
  static float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
  // Critically damped spring towards `target`; `velocity` is carried between calls.
  // smoothTime is the approximate time to reach the target, dt the step in seconds.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                          float maxSpeed = INFINITY);
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float dt,
                            float maxSpeed = INFINITY);
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt,
                            float maxSpeed = INFINITY);
  // Gradient noise over the plane, in [0, 1], 0.5 at whole-number points.
  static float PerlinNoise(float x, float y);
};
