/*
 * Answers time questions from the current engine's time state, converts between Unix time, ticks
 * and local dates, and produces random numbers from one shared generator. UTC comes from the
 * system clock unless the engine's clock is fixed. InitState restarts the random sequence, and the
 * other Random functions all draw from it.
 */
#include <chrono>
#include <ctime>

#include "platform/core/core.h"

namespace {
Engine::TimeState& T() {
  // Keeps readings and setters working without an engine; values set here are not copied to an
  // engine created later.
  static Engine::TimeState fallback;
  return Engine::Current() ? Engine::Current()->TimeData() : fallback;
}

}  // namespace

float Time::DeltaTime() { return T().deltaTime; }
float Time::UnscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::TimeScale() { return T().timeScale; }
void Time::SetTimeScale(float scale) { T().timeScale = scale < 0 ? 0 : scale; }
float Time::FixedDeltaTime() { return T().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  // Zero and negative steps are ignored, whereas SetTimeScale turns negatives into 0.
  if (seconds > 0) T().fixedDeltaTime = seconds;
}
double Time::GameTime() { return T().gameTime; }
double Time::UnscaledTime() { return T().unscaledTime; }
double Time::RealtimeSinceStartup() {
  return Engine::Current() ? Engine::Current()->RealSecondsSinceStart() : T().realtime;
}
int64_t Time::FrameCount() { return T().frameCount; }

int64_t Time::TicksFromUnixSeconds(double seconds) {
  return UnixEpochTicks + static_cast<int64_t>(seconds * static_cast<double>(TicksPerSecond));
}

int64_t Time::UtcNowTicks() {
  Engine* e = Engine::Current();
  if (e && e->ClockConfig().fixed) {
    // With a fixed clock, UTC is the configured start plus the engine's elapsed seconds, so the
    // system date has no influence.
    return T().utcStartTicks + static_cast<int64_t>(RealtimeSinceStartup() * static_cast<double>(TicksPerSecond));
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A tick is 100 ns: one second of 1,000,000,000 ns gives 10,000,000 ticks.
  return UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

LocalDateTime Time::LocalFromUtcTicks(int64_t ticks) {
  std::time_t unix = static_cast<std::time_t>((ticks - UnixEpochTicks) / TicksPerSecond);
  std::tm tm{};
  localtime_r(&unix, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime Time::LocalNow() { return LocalFromUtcTicks(UtcNowTicks()); }

namespace {
// The xoshiro128** generator. Its state must never be all zero, or it would return 0 forever.
struct Xoshiro {
  uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x8AED2A6Bu};
  static uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
  uint32_t Next() {
    uint32_t result = Rotl(s[1] * 5, 7) * 9;
    uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
  }
};
Xoshiro& Rng() {
  static Xoshiro r;
  return r;
}
}  // namespace

void Random::InitState(uint64_t seed) {
  // splitmix64 spreads the seed over the state.
  auto mix = [&seed]() {
    uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  uint64_t a = mix(), b = mix();
  Rng().s[0] = static_cast<uint32_t>(a);
  Rng().s[1] = static_cast<uint32_t>(a >> 32);
  Rng().s[2] = static_cast<uint32_t>(b);
  // Setting the lowest bit guarantees a nonzero state for every seed.
  Rng().s[3] = static_cast<uint32_t>(b >> 32) | 1u;
}
uint32_t Random::Next() { return Rng().Next(); }
// The top 24 bits fit a float exactly. Dividing by 2^24 - 1 makes both 0 and 1 possible, so the
// float Range can return max.
float Random::Value() { return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1); }
float Random::Range(float min, float max) { return min + (max - min) * Value(); }
int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Range(2, 5) has span 3; a draw of 10 leaves remainder 1 and returns 3.
  uint32_t span = static_cast<uint32_t>(maxExclusive - min);
  return min + static_cast<int>(Next() % span);
}
