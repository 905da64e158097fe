#pragma once
// Game time, driven by the engine's frame clock. A fixed frame clock makes
// tests and headless runs deterministic; a real one follows the wall clock.

#include <cstdint>

struct LocalDateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Time {
 public:
  // Scaled seconds of the current frame (0 while the time scale is 0).
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative values clamp to 0
  // Seconds of one fixed step (default 0.02) and its setter.
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  // Scaled seconds since start-up (the game time); unscaled seconds since start-up.
  static double GameTime();
  static double UnscaledTime();
  // Seconds since start-up by the frame clock's real-time source.
  static double RealtimeSinceStartup();
  // Now in UTC as ticks: 100 ns intervals since 0001-01-01 00:00:00.
  static int64_t UtcNowTicks();
  static LocalDateTime LocalNow();
  static LocalDateTime LocalFromUtcTicks(int64_t ticks);
  static int64_t FrameCount();
  // Ticks of a Unix time in seconds, and back.
  static int64_t TicksFromUnixSeconds(double seconds);
  static constexpr int64_t TicksPerSecond = 10000000;
  static constexpr int64_t UnixEpochTicks = 621355968000000000;
};

// Process-wide random numbers (xoshiro128**), seedable for determinism.
class Random {
 public:
  static void InitState(uint64_t seed);
  static float Value();                       // [0, 1]
  static float Range(float min, float max);   // [min, max]
  static int Range(int min, int maxExclusive);  // [min, max), min when empty
  static uint32_t Next();
};
