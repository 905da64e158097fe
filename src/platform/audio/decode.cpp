// Clip decoding: WAV through SDL, OGG Vorbis through stb_vorbis, and conversion
// to the mixer's stereo float format at its rate through an SDL audio stream
// (SDL's own resampler).

#include <SDL.h>
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"

namespace {

// Converts interleaved audio of any SDL format to stereo float at `rate`.
bool Convert(SDL_AudioFormat format, int channels, int rate, const void* data, size_t bytes, int targetRate,
             AudioSamples& out, std::string& error) {
  // These fields are filled in before any conversion, so they are set even when this returns
  // false. The callers here hand out the samples only on success, which keeps a half-filled clip
  // from being seen.
  out.sourceSampleRate = rate;
  out.sourceChannels = channels;
  out.sampleRate = targetRate;
  // Data already in the mixer's layout is copied as it is, so it never passes through the
  // resampler.
  if (format == AUDIO_F32SYS && channels == 2 && rate == targetRate) {
    out.interleaved.resize(bytes / sizeof(float));
    // An empty clip has no data to copy (and may come with no pointer at all).
    if (!out.interleaved.empty()) std::memcpy(out.interleaved.data(), data, out.interleaved.size() * sizeof(float));
    return true;
  }
  // Mono at the right rate needs no resampling either: each sample goes to both sides at full
  // level, so a, b, c becomes a, a, b, b, c, c.
  if (format == AUDIO_F32SYS && channels == 1 && rate == targetRate) {
    const float* in = static_cast<const float*>(data);
    size_t frames = bytes / sizeof(float);
    out.interleaved.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) out.interleaved[2 * i] = out.interleaved[2 * i + 1] = in[i];
    return true;
  }
  // From here on the stream has to be freed on the way out, so the steps below record failure in
  // `ok` instead of returning early.
  SDL_AudioStream* stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, 2, targetRate);
  if (!stream) {
    error = std::string("cannot convert the audio: ") + SDL_GetError();
    return false;
  }
  // SDL's resampler holds back the last few milliseconds even on a flush; its
  // output is aligned with the input, so feeding silence after the clip and
  // cutting at the exact converted length keeps every frame.
  const size_t inFrames = bytes / (SDL_AUDIO_BITSIZE(format) / 8 * static_cast<size_t>(channels));
  // For example, 1000 frames at 44100 Hz become 1088.4 at 48000 Hz, rounded to 1088 frames, or
  // 2176 floats.
  const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(inFrames) * targetRate / rate));
  const Uint8 zero = format == AUDIO_U8 ? 0x80 : 0;  // unsigned 8-bit silence is mid-scale
  // 8192 frames in the source format, because the stream takes its input before conversion; 16-bit
  // stereo makes that 32768 bytes.
  const std::vector<Uint8> silence(8192 * static_cast<size_t>(channels) * (SDL_AUDIO_BITSIZE(format) / 8), zero);
  // An empty clip skips this put. After a failure the later steps are skipped too, so SDL's error
  // text still belongs to the step that failed.
  bool ok = bytes == 0 || SDL_AudioStreamPut(stream, data, static_cast<int>(bytes)) == 0;
  ok = ok && SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0;
  ok = ok && SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    int available = SDL_AudioStreamAvailable(stream);
    // The stream now holds the clip plus converted silence, so the buffer must fit whichever is
    // larger, that or the wanted length. Should less come out, the rest stays zero.
    out.interleaved.resize(std::max(static_cast<size_t>(available) / sizeof(float), outFrames * 2));
    int got = available > 0 ? SDL_AudioStreamGet(stream, out.interleaved.data(), available) : 0;
    ok = got >= 0;
    // Cuts off the converted silence, leaving exactly the computed length.
    out.interleaved.resize(outFrames * 2);
  }
  // The error is read before the stream is freed, while it is still the latest one.
  if (!ok) error = std::string("cannot convert the audio: ") + SDL_GetError();
  SDL_FreeAudioStream(stream);
  return ok;
}

bool DecodeWav(const void* data, size_t size, int targetRate, AudioSamples& out, std::string& error) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 makes SDL close `rw` itself, on failure too.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
    error = std::string("cannot read the WAV data: ") + SDL_GetError();
    return false;
  }
  // `spec` describes the file's own format. Convert copies what it needs, so SDL's buffer can be
  // freed right after.
  bool ok = Convert(spec.format, spec.channels, spec.freq, buffer, length, targetRate, out, error);
  SDL_FreeWAV(buffer);
  return ok;
}

bool DecodeOgg(const void* data, size_t size, int targetRate, AudioSamples& out, std::string& error) {
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &err, nullptr);
  if (!v) {
    error = "cannot read the OGG Vorbis data (stb_vorbis error " + std::to_string(err) + ")";
    return false;
  }
  stb_vorbis_info info = stb_vorbis_get_info(v);
  int channels = info.channels;
  unsigned int total = stb_vorbis_stream_length_in_samples(v);
  std::vector<float> pcm;
  // The reported length only sizes the reservation; the loop below decides how much is really
  // decoded.
  pcm.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels));
  std::vector<float> chunk(4096 * static_cast<size_t>(channels));
  for (;;) {
    // Takes the room in floats but returns frames per channel. In stereo the chunk holds 8192
    // floats, so at most 4096 frames come back and frames * channels floats are appended.
    int frames = stb_vorbis_get_samples_float_interleaved(v, channels, chunk.data(), static_cast<int>(chunk.size()));
    if (frames <= 0) break;
    pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(frames) * channels);
  }
  stb_vorbis_close(v);
  if (channels < 1 || channels > 8) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  return Convert(AUDIO_F32SYS, channels, static_cast<int>(info.sample_rate), pcm.data(), pcm.size() * sizeof(float),
                 targetRate, out, error);
}

}  // namespace

AudioDecodeResult DecodeAudioMemory(const void* data, size_t size, int sampleRate) {
  AudioDecodeResult result;
  auto samples = std::make_shared<AudioSamples>();
  const auto* bytes = static_cast<const unsigned char*>(data);
  bool ok;
  // A RIFF header has a 4-byte size between its two tags, so "WAVE" sits at offset 8 and 12 bytes
  // are needed. The size is tested first, so short or empty input is never read past its end.
  if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
    ok = DecodeWav(data, size, sampleRate, *samples, result.error);
  } else if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) {
    ok = DecodeOgg(data, size, sampleRate, *samples, result.error);
  } else {
    result.error = "not a WAV or OGG Vorbis file";
    ok = false;
  }
  // Moved into the result only on success, so null samples always mean failure; from here they are
  // const.
  if (ok) result.samples = std::move(samples);
  return result;
}

AudioDecodeResult DecodeAudioFile(const std::string& path, int sampleRate) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "cannot open " + path};
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AudioDecodeResult r = DecodeAudioMemory(bytes.data(), bytes.size(), sampleRate);
  // Adds the path, which the memory decoder does not know.
  if (!r.samples) r.error = path + ": " + r.error;
  return r;
}

std::shared_ptr<const AudioSamples> MakeAudioSamples(const std::vector<float>& interleaved, int channels, int rate,
                                                     int sampleRate) {
  auto samples = std::make_shared<AudioSamples>();
  std::string error;
  // The rate is checked before Convert divides by it. The error text is dropped, so callers see
  // only null; an empty vector is no failure and gives a clip of zero frames.
  if (channels < 1 || channels > 2 || rate <= 0 ||
      !Convert(AUDIO_F32SYS, channels, rate, interleaved.data(), interleaved.size() * sizeof(float), sampleRate,
               *samples, error))
    return nullptr;
  return samples;
}
