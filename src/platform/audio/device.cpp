/*
 * Drives the mixer from one of two places: a virtual device that renders when the game advances
 * time, or an SDL output whose callback pulls buffers on SDL's audio thread. Both install a drain
 * hook that lets the mixer empty a full command queue, directly in the first case and under the
 * device lock in the second. The hook captures the device, so the destructors take it out again,
 * and the mixer must outlive its device.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"

// --- virtual device ----------------------------------------------------------------

VirtualAudioDevice::VirtualAudioDevice(AudioMixer& mixer, int maxChunkFrames)
    : mixer_(mixer), maxChunk_(std::max(maxChunkFrames, 1)), startFrame_(mixer.MixedFrames()) {
  buffer_.resize(static_cast<size_t>(maxChunk_) * 2);
  // Render runs on this thread, so a full queue can simply be applied.
  mixer_.SetDrainHook([this] { mixer_.ApplyPending(); });
}

VirtualAudioDevice::~VirtualAudioDevice() { mixer_.SetDrainHook(nullptr); }

void VirtualAudioDevice::Advance(double seconds) {
  if (!(seconds > 0)) return;
  // Summing the time first keeps fractions of a frame: at 48000 Hz two steps of 0.00001 s are 0.48
  // frames each, yet their total of 0.96 rounds to one frame.
  advancedSeconds_ += seconds;
  // The target is recomputed from the total each time so rounding never accumulates.
  int64_t target = startFrame_ + static_cast<int64_t>(std::llround(advancedSeconds_ * mixer_.SampleRate()));
  // A mixer already at or past the target gives a count of zero or less, which renders nothing.
  RenderFrames(target - mixer_.MixedFrames());
}

void VirtualAudioDevice::RenderFrames(int64_t frames) {
  while (frames > 0) {
    int n = static_cast<int>(std::min<int64_t>(frames, maxChunk_));
    mixer_.Render(buffer_.data(), n);
    if (capture_) capture_->insert(capture_->end(), buffer_.begin(), buffer_.begin() + 2 * n);
    frames -= n;
  }
}

// --- SDL device ----------------------------------------------------------------------

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(AudioMixer& mixer, int bufferFrames, std::string& error) {
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice(mixer));
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("cannot start SDL audio: ") + SDL_GetError();
      return nullptr;
    }
    d->ownsSubsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = mixer.SampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 8192));
  want.callback = &SdlAudioDevice::Callback;
  // The address stays the same when the unique_ptr is moved to the caller.
  want.userdata = d.get();
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the output wants, so the mixer
  // always sees its own format and rate.
  d->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->device_ == 0) {
    error = std::string("cannot open an audio device: ") + SDL_GetError();
    return nullptr;  // the destructor gives the subsystem back
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  d->name_ = driver ? driver : "sdl";
  SdlAudioDevice* raw = d.get();
  mixer.SetDrainHook([raw] {
    SDL_LockAudioDevice(raw->device_);
    raw->mixer_.ApplyPending();
    SDL_UnlockAudioDevice(raw->device_);
  });
  return d;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_) {
    // Closing comes first: once it returns the callback no longer runs. A failed Open leaves
    // device_ at 0 and never installed a hook.
    SDL_CloseAudioDevice(device_);
    mixer_.SetDrainHook(nullptr);
  }
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL opens a device paused, so no buffer is pulled until this has run. A stopped device is left
// alone.
void SdlAudioDevice::Resume() {
  if (device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PAUSED) SDL_PauseAudioDevice(device_, 0);
}

bool SdlAudioDevice::Lost() const { return device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  // A stereo float frame is 8 bytes, so 4096 bytes ask for 512 frames.
  d->mixer_.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}
