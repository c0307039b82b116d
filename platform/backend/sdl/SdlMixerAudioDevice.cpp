/*
 * Turns play requests into voices on SDL_mixer channels, with the mixer's calls going through
 * Mixer() once Open has loaded the library. Play looks the clip up in cache_, takes a channel and
 * lets Start choose the samples; a clip still on a worker leaves its voice waiting until Tick
 * finds the result. voices_, cache_ and channels_ have to agree: a voice points into cache_, and
 * channels_ holds its id while it owns a channel. Tick has to be called regularly, because it
 * retires finished voices, starts waiting ones and frees unused samples. Positions are computed
 * from a steady clock and the pitch, not read back from the mixer.
 */
#include "platform/backend/sdl/SdlMixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/audio/PeakLimiter.h"
#include "platform/backend/sdl/MixerLibrary.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

// Also the smallest count FreeChannel asks for when it grows the mixer.
constexpr int kInitialChannels = 32;
// The lower bound also limits memory: at 0.25 a resampled copy is four times as long as the clip.
constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;

// SDL_mixer is one global mixer: only one device may drive it at a time.
std::atomic<bool> g_mixerTaken{false};

// Pitch in whole hundredths, so that nearly equal pitches share one resampled copy: 1.004 gives
// 100, the clip itself. The sign is dropped, zero becomes 25, anything above 4 becomes 400, and
// NaN or infinity counts as normal speed.
int PitchKey(float pitch) {
    if (!std::isfinite(pitch)) pitch = 1;
    return static_cast<int>(std::lround(std::clamp(std::fabs(pitch), kMinPitch, kMaxPitch) * 100));
}

// Maps 0..1 to the mixer's integer scale, 0..128, so 0.5 gives 64. A volume that is not finite is
// silent.
int MixVolume(float volume) {
    if (!std::isfinite(volume)) volume = 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// A chunk that owns its samples; Mix_FreeChunk frees both.
Mix_Chunk* NewChunk(Uint32 bytes) {
    auto* c = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!c) return nullptr;
    // At least one byte is asked for, so a null pointer here means only that memory ran out.
    c->abuf = static_cast<Uint8*>(SDL_malloc(bytes ? bytes : 1));
    if (!c->abuf) {
        SDL_free(c);
        return nullptr;
    }
    // Marks the buffer as owned by the chunk; with 0, Mix_FreeChunk would leave abuf allocated.
    c->allocated = 1;
    c->alen = bytes;
    c->volume = MIX_MAX_VOLUME;
    return c;
}

// Scales decoded samples by the mixer's headroom (see PeakLimiter.h).
void ScaleSamples(Mix_Chunk& chunk, Uint16 format, float factor) {
    // The two formats handled here are the ones OpenMixer creates a limiter for. Samples in
    // another format stay as they are.
    if (format == AUDIO_S16SYS) {
        auto* s = reinterpret_cast<Sint16*>(chunk.abuf);
        for (std::size_t i = 0, n = chunk.alen / 2; i < n; ++i)
            s[i] = static_cast<Sint16>(std::lround(static_cast<float>(s[i]) * factor));
    } else if (format == AUDIO_F32SYS) {
        auto* s = reinterpret_cast<float*>(chunk.abuf);
        for (std::size_t i = 0, n = chunk.alen / 4; i < n; ++i)
            s[i] *= factor;
    }
}

// Resamples interleaved frames so that they play `pitch` times faster: linear for 16-bit
// and float samples, nearest frame otherwise.
Mix_Chunk* Resample(const Mix_Chunk& in, double pitch, Uint16 format, int channels, int frameBytes) {
    std::size_t inFrames = in.alen / frameBytes;
    if (inFrames == 0) return nullptr;
    // Rounded up so that the tail is kept: 100 frames at pitch 0.75 become 134, at pitch 2 they
    // become 50.
    auto outFrames = static_cast<std::size_t>(std::ceil(static_cast<double>(inFrames) / pitch));
    Mix_Chunk* out = NewChunk(static_cast<Uint32>(outFrames * frameBytes));
    if (!out) return nullptr;
    for (std::size_t i = 0; i < outFrames; ++i) {
        // The source position of output frame i. At pitch 1.5, frame 3 reads position 4.5, halfway
        // between frames 4 and 5.
        double at = static_cast<double>(i) * pitch;
        // Both neighbours are held at the last frame, since rounding up can put the final position
        // past it: with 100 frames at 0.75, output frame 133 reads 99.75 and blends frame 99 with
        // itself.
        auto i0 = std::min(static_cast<std::size_t>(at), inFrames - 1);
        std::size_t i1 = std::min(i0 + 1, inFrames - 1);
        double t = at - static_cast<double>(i0);
        if (format == AUDIO_S16SYS) {
            const auto* s = reinterpret_cast<const Sint16*>(in.abuf);
            auto* d = reinterpret_cast<Sint16*>(out->abuf);
            for (int c = 0; c < channels; ++c)
                d[i * channels + c] = static_cast<Sint16>(
                    std::lround(s[i0 * channels + c] * (1 - t) + s[i1 * channels + c] * t));
        } else if (format == AUDIO_F32SYS) {
            const auto* s = reinterpret_cast<const float*>(in.abuf);
            auto* d = reinterpret_cast<float*>(out->abuf);
            for (int c = 0; c < channels; ++c)
                d[i * channels + c] =
                    static_cast<float>(s[i0 * channels + c] * (1 - t) + s[i1 * channels + c] * t);
        } else {
            // Samples of an unknown format cannot be blended, so the whole frame is copied as
            // bytes from the nearer neighbour.
            std::memcpy(out->abuf + i * frameBytes, in.abuf + (t < 0.5 ? i0 : i1) * frameBytes, frameBytes);
        }
    }
    return out;
}

} // namespace

// Runs on SDL's audio thread, so it reads only the limiter and the format fields, which OpenMixer
// fills in before it installs the hook. Voices and the cache must stay out of here, as nothing
// locks them.
void SdlMixerAudioDevice::LimitMix(void* device, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlMixerAudioDevice*>(device);
    if (!self->limiter_ || bytes <= 0 || self->frameBytes_ <= 0) return;
    std::size_t frames = static_cast<std::size_t>(bytes) / static_cast<std::size_t>(self->frameBytes_);
    // The hook is installed for 16-bit and float output only, so whatever is not 16-bit here is
    // float.
    if (self->format_ == AUDIO_S16SYS)
        self->limiter_->Process(reinterpret_cast<std::int16_t*>(stream), frames, self->outputChannels_);
    else
        self->limiter_->Process(reinterpret_cast<float*>(stream), frames, self->outputChannels_);
}

SdlMixerAudioDevice::SdlMixerAudioDevice(int bufferSamples) : bufferSamples_(bufferSamples) {}

SdlMixerAudioDevice::~SdlMixerAudioDevice() {
    Close();
}

// Opens the mixer on whichever SDL audio driver is current. A failure undoes its own steps and
// leaves the reason in `error`, so Open can call it a second time after switching to the dummy
// driver.
bool SdlMixerAudioDevice::OpenMixer(std::string& error) {
    // The sounds are OGG (and WAV, which needs no decoder): the other decoders stay unstarted. A
    // decoder that fails to start shows up per clip.
    Mixer().Init(MIX_INIT_OGG);
    if (Mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, bufferSamples_) != 0) {
        error = Mix_GetError();
        Mixer().Quit();
        return false;
    }
    int channels = 0;
    // The device may run at another rate or channel count than was asked for. Sizes, lengths and
    // offsets are computed from the values reported here.
    if (!Mixer().QuerySpec(&frequency_, &format_, &channels) || frequency_ <= 0 || channels <= 0) {
        error = std::string("the mixer reports no format: ") + Mix_GetError();
        Mixer().CloseAudio();
        Mixer().Quit();
        return false;
    }
    // Bytes in one sample across all channels: 16-bit stereo gives 16 / 8 * 2 = 4.
    frameBytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format_) / 8) * channels;
    outputChannels_ = channels;
    // Sized by the count the mixer actually granted, so an index into channels_ is a valid mixer
    // channel.
    channels_.assign(static_cast<std::size_t>(Mixer().AllocateChannels(kInitialChannels)), 0);
    // Voices are summed with headroom and the sum is limited, so overlapping sounds never clip;
    // on a sample format the limiter does not know, voices mix as they are.
    if (format_ == AUDIO_S16SYS || format_ == AUDIO_F32SYS) {
        // The first argument is the inverse of the factor DecodeBytes scales samples by. Whether
        // limiter_ exists also decides if clips are scaled at all, so the two stay paired.
        limiter_ = std::make_unique<PeakLimiter>(1.0f / PeakLimiter::Headroom, PeakLimiter::DefaultCeiling,
                                                 frequency_);
        // Comes after the limiter and format fields are set, because the audio thread may call the
        // hook at once.
        Mixer().SetPostMix(&SdlMixerAudioDevice::LimitMix, this);
    } else {
        Log::Info(
            "SdlMixerAudioDevice: the mixer's sample format has no limiter; overlapping sounds may clip.");
    }
    mixerOpen_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "";
    return true;
}

// Only writes the log line. Callers do any closing themselves, and Open also uses it when the
// dummy driver is running.
void SdlMixerAudioDevice::GoSilent(const std::string& reason) {
    Log::Info("Sound is off: " + reason);
}

bool SdlMixerAudioDevice::Open() {
    if (open_) return true;
    // One atomic step both tests and claims the mixer. A device that loses here leaves open_
    // false, so its Close returns early and does not release the other device's claim.
    if (g_mixerTaken.exchange(true)) {
        GoSilent("another audio device already drives the mixer");
        return false;
    }
    // Set before anything else can fail, because Close does nothing on a device that is not open
    // and the failure paths below rely on it to give the mixer back.
    open_ = true;
    std::string firstError;
    if (!MixerLibrary::Load(firstError)) {
        GoSilent(firstError);
        Close();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        ownsSubsystem_ = true;
        if (OpenMixer(firstError)) return true;
    } else {
        firstError = SDL_GetError();
    }
    if (firstError.empty()) firstError = "unknown error";

    // No sound hardware (a build machine, a container): the dummy driver keeps the mixer,
    // its timing and decoding working, without output.
    bool dummyReady;
    // Audio started but the mixer could not open a device. SDL_AudioInit swaps the driver inside
    // the running subsystem, so the one reference taken above still matches the one
    // SDL_QuitSubSystem in Close.
    if (ownsSubsystem_) {
        dummyReady = SDL_AudioInit("dummy") == 0;
    } else {
        // Here the subsystem never started, so the driver is picked by a hint. Override priority
        // makes it win over an SDL_AUDIODRIVER environment variable, and the reset afterwards
        // keeps later audio starts unaffected.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ownsSubsystem_ = dummyReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    std::string dummyError = dummyReady ? "" : SDL_GetError();
    if (dummyReady && OpenMixer(dummyError)) {
        GoSilent("no audio device could be opened (" + firstError + "); mixing with SDL's dummy driver");
        return true;
    }
    GoSilent("no audio device could be opened (" + firstError + "), nor SDL's dummy driver (" + dummyError +
             ")");
    Close();
    return false;
}

// Tears down in dependency order: hook, playback, workers, voices' own chunks, cached chunks,
// mixer, subsystem. It also cleans up after a half-finished Open, where mixerOpen_ is false and
// the mixer part is skipped.
void SdlMixerAudioDevice::Close() {
    if (!open_) return;
    if (mixerOpen_) {
        // Unhooked first, so the audio thread no longer uses the limiter that is destroyed below.
        Mixer().SetPostMix(nullptr, nullptr);
        Mixer().HaltChannel(-1);
        // Workers still decoding finish first: their samples are freed with the rest.
        for (auto& [id, d] : cache_)
            if (d.Decoding()) {
                DecodeResult r = d.pending.get();
                d.chunk = r.chunk;
            }
        // A voice's own chunk may be a view into cached samples, so these go before the cache
        // does.
        for (auto& [id, v] : voices_)
            if (v.own) Mixer().FreeChunk(v.own);
        for (auto& [id, d] : cache_) {
            if (d.chunk) Mixer().FreeChunk(d.chunk);
            for (auto& [key, chunk] : d.pitched)
                Mixer().FreeChunk(chunk);
        }
        Mixer().CloseAudio();
        Mixer().Quit();
    }
    voices_.clear();
    cache_.clear();
    channels_.clear();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = mixerOpen_ = allPaused_ = false;
    limiter_.reset();
    driver_.clear();
    open_ = false;
    g_mixerTaken = false;
}

// Static, with everything passed in, so that a worker touches no member of the device. The result
// holds either a chunk of at least one whole frame or an error text.
SdlMixerAudioDevice::DecodeResult SdlMixerAudioDevice::DecodeBytes(const std::vector<std::uint8_t>& bytes,
                                                                   std::uint16_t format, int frameBytes,
                                                                   bool headroom) {
    DecodeResult r;
    SDL_RWops* rw =
        bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The stream reads `bytes` in place, so they must outlive this call; the 1 makes the loader
    // close the stream itself.
    r.chunk = rw ? Mixer().LoadWAV_RW(rw, 1) : nullptr;
    // Less than one frame counts as a failure. This keeps a decoded clip's length above zero,
    // which the fmod calls in Start and Position divide by.
    if (!r.chunk || r.chunk->alen < static_cast<Uint32>(frameBytes)) {
        r.error = bytes.empty() ? std::string("no data") : std::string(Mix_GetError());
        if (r.chunk) Mixer().FreeChunk(r.chunk);
        r.chunk = nullptr;
        return r;
    }
    if (headroom) ScaleSamples(*r.chunk, format, PeakLimiter::Headroom);
    return r;
}

// Returns true once the clip is no longer decoding, even if decoding failed, so callers must still
// check d.chunk. Several voices may wait on one clip: the first call takes the result and later
// ones return at once.
bool SdlMixerAudioDevice::Collect(Decoded& d, bool wait) {
    if (!d.Decoding()) return true;
    if (!wait && d.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    // Taking the result makes the future invalid, and that is what turns Decoding() false.
    DecodeResult r = d.pending.get();
    d.chunk = r.chunk;
    if (!d.chunk) {
        auto clip = d.clip.lock();
        Log::Warning("SdlMixerAudioDevice: cannot decode \"" + (clip ? clip->Path() : std::string("?")) +
                     "\": " + r.error);
        return true;
    }
    // Whole frames over the rate: 176400 bytes at 4 bytes a frame and 44100 Hz are 44100 frames,
    // or 1 second.
    d.length = static_cast<double>(d.chunk->alen / frameBytes_) / frequency_;
    return true;
}

// Returns the cache entry, which may still be decoding, or null if the clip cannot be decoded. The
// pointer stays good while other clips are added, since unordered_map does not move its elements;
// Tick erases an entry only when no voice uses it.
SdlMixerAudioDevice::Decoded* SdlMixerAudioDevice::Decode(const std::shared_ptr<const AudioClip>& clip) {
    auto it = cache_.find(clip->Id());
    if (it != cache_.end()) {
        Decoded& d = it->second;
        if (d.Decoding() && !Collect(d, false)) return &d; // still on its worker
        return d.chunk ? &d : nullptr;
    }
    Decoded& d = cache_[clip->Id()];
    d.clip = clip;
    d.lastPlayed = Clock::now();
#ifdef KAVRO_NO_THREADS
    // A build without threads (the browser) has no worker to decode on: every clip decodes here.
    constexpr bool decodeOnWorker = false;
#else
    const bool decodeOnWorker = clip->Bytes().size() > BackgroundDecodeBytes;
#endif
    if (decodeOnWorker) {
        // The clip (held by the worker) keeps its bytes alive until it is done.
        d.pending = std::async(std::launch::async, [clip, format = format_, frameBytes = frameBytes_,
                                                    headroom = limiter_ != nullptr] {
            return DecodeBytes(clip->Bytes(), format, frameBytes, headroom);
        });
        return &d;
    }
    DecodeResult r = DecodeBytes(clip->Bytes(), format_, frameBytes_, limiter_ != nullptr);
    if (!r.chunk) {
        // Said once per clip: the entry stays, empty, so later plays are quiet about it.
        Log::Warning("SdlMixerAudioDevice: cannot decode \"" + clip->Path() + "\": " + r.error);
        return nullptr;
    }
    d.chunk = r.chunk;
    d.length = static_cast<double>(d.chunk->alen / frameBytes_) / frequency_;
    return &d;
}

// Voices whose clip is still decoding are passed over until a later Tick. A voice is dropped if
// its clip failed, no channel is free, or its start position lies past the end.
void SdlMixerAudioDevice::StartWaiting() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (!v.waiting || !Collect(*v.decoded, false)) {
            ++it;
            continue;
        }
        int channel = v.decoded->chunk ? FreeChannel() : -1;
        if (channel < 0) {
            if (v.decoded->chunk)
                Log::Warning("SdlMixerAudioDevice: no free mixer channel for \"" + v.clip->Path() + "\"");
            it = voices_.erase(it);
            continue;
        }
        v.waiting = false;
        v.channel = channel;
        channels_[static_cast<std::size_t>(channel)] = it->first;
        if (!Start(v, v.startPosition)) {
            ReleaseChannel(v);
            it = voices_.erase(it);
            continue;
        }
        ++it;
    }
}

// Returns samples that play at the given pitch, owned by the cache entry. If no copy can be made,
// the clip's own samples are returned.
Mix_Chunk* SdlMixerAudioDevice::PitchedChunk(Decoded& d, int pitchKey) {
    if (pitchKey == 100) return d.chunk;
    auto it = d.pitched.find(pitchKey);
    if (it != d.pitched.end()) return it->second;
    // A resampled copy is as large as the clip again: keep only the copies voices still use.
    for (auto p = d.pitched.begin(); p != d.pitched.end();) {
        // The voice being restarted already carries its new key, so its old copy can be freed
        // here. Mix_FreeChunk halts a channel still playing that chunk, and Start plays the
        // channel again afterwards.
        bool used = std::any_of(voices_.begin(), voices_.end(), [&](const auto& e) {
            return e.second.decoded == &d && e.second.pitchKey == p->first;
        });
        if (used) {
            ++p;
        } else {
            Mixer().FreeChunk(p->second);
            p = d.pitched.erase(p);
        }
    }
    int channels = frameBytes_ / static_cast<int>(SDL_AUDIO_BITSIZE(format_) / 8);
    Mix_Chunk* c = Resample(*d.chunk, pitchKey / 100.0, format_, channels, frameBytes_);
    if (!c) return d.chunk;
    d.pitched[pitchKey] = c;
    return c;
}

int SdlMixerAudioDevice::FreeChannel() {
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i] == 0 && !Mixer().Playing(static_cast<int>(i))) return static_cast<int>(i);
    // Every channel is busy: double them (existing channels keep playing).
    std::size_t old = channels_.size();
    // Fewer channels than asked for may be granted. The first new index is the old count, so
    // growing from 32 to 64 returns 32; with no growth the result is -1.
    int now = Mixer().AllocateChannels(static_cast<int>(std::max<std::size_t>(old * 2, kInitialChannels)));
    channels_.resize(static_cast<std::size_t>(now), 0);
    return static_cast<std::size_t>(now) > old ? static_cast<int>(old) : -1;
}

// Also restarts a voice that is already playing, for Seek, SetPitch and SetLoop. The voice needs a
// channel and a decoded chunk. On false the voice is left in place, and the caller has to remove
// it.
bool SdlMixerAudioDevice::Start(Voice& v, double position) {
    Decoded& d = *v.decoded;
    // The channel stops before its chunk is freed, and the old view goes before PitchedChunk may
    // free the samples under it.
    if (v.own) {
        Mixer().HaltChannel(v.channel);
        Mixer().FreeChunk(v.own);
        v.own = nullptr;
    }
    if (!std::isfinite(position) || position < 0) position = 0;
    // A loop wraps the position: 7 seconds into a 5 second clip starts at 2.
    if (v.loop)
        position = std::fmod(position, d.length);
    else if (position >= d.length)
        return false;

    Mix_Chunk* base = PitchedChunk(d, v.pitchKey);
    double pitch = v.pitchKey / 100.0;
    std::size_t frames = base->alen / frameBytes_;
    // Clip seconds become frames of the resampled copy, which is shorter by the pitch: 2 seconds
    // at 44100 Hz and pitch 2 is frame 44100, not 88200.
    auto offset = std::min(static_cast<std::size_t>(position * frequency_ / pitch), frames);
    Mix_Chunk* chunk = base;
    if (offset > 0 && v.loop) {
        // The loop turned round so that it begins at the start position: gapless from there on.
        v.own = NewChunk(base->alen);
        if (v.own) {
            // With 10 frames and an offset of 4, the new chunk holds frames 4 to 9 followed by 0
            // to 3.
            std::size_t head = offset * frameBytes_;
            std::memcpy(v.own->abuf, base->abuf + head, base->alen - head);
            std::memcpy(v.own->abuf + (base->alen - head), base->abuf, head);
            chunk = v.own;
        }
    } else if (offset > 0) {
        if (offset >= frames) return false;
        // Makes a view without copying, so the cached samples must outlive it. PitchedChunk keeps
        // a copy as long as some voice has its pitch key.
        v.own = Mixer().QuickLoad_RAW(base->abuf + offset * frameBytes_,
                                      static_cast<Uint32>((frames - offset) * frameBytes_));
        if (v.own) chunk = v.own;
    }
    Mixer().Volume(v.channel, MixVolume(v.volume));
    if (Mixer().PlayChannel(v.channel, chunk, v.loop ? -1 : 0) < 0) {
        Log::Warning("SdlMixerAudioDevice: cannot play \"" + v.clip->Path() + "\": " + Mix_GetError());
        return false;
    }
    // A newly played channel runs even if the voice or the whole device is paused, so the pause is
    // applied again.
    if (!Running(v)) Mixer().Pause(v.channel);
    // Restarts the clock that Position reads; the time run before this start is already contained
    // in `position`.
    v.startPosition = position;
    v.ranSeconds = 0;
    v.runningSince = Clock::now();
    return true;
}

// Halts before freeing, so the mixer never reads a freed chunk. Does no harm to a waiting voice,
// which has neither channel nor chunk.
void SdlMixerAudioDevice::ReleaseChannel(Voice& v) {
    if (v.channel >= 0) {
        Mixer().HaltChannel(v.channel);
        channels_[static_cast<std::size_t>(v.channel)] = 0;
    }
    if (v.own) Mixer().FreeChunk(v.own);
    v.own = nullptr;
    v.channel = -1;
}

VoiceId SdlMixerAudioDevice::Play(const VoiceRequest& request) {
    if (!mixerOpen_ || !request.clip) return 0;
    // Returns the channels of finished voices first, so the mixer grows only when it is really
    // full.
    Reap();
    Decoded* d = Decode(request.clip);
    if (!d) return 0;
    // A clip still decoding starts once the worker is done (Tick); until then it counts as playing.
    const bool waiting = d->Decoding();
    const int channel = waiting ? -1 : FreeChannel();
    if (!waiting && channel < 0) {
        Log::Warning("SdlMixerAudioDevice: no free mixer channel for \"" + request.clip->Path() + "\"");
        return 0;
    }
    // Ids start at 1, leaving 0 for "no voice" here and "free" in channels_.
    VoiceId id = nextId_++;
    Voice& v = voices_[id];
    v.clip = request.clip;
    v.decoded = d;
    v.volume = request.volume;
    v.pitchKey = PitchKey(request.pitch);
    v.loop = request.loop && !request.oneShot;
    v.oneShot = request.oneShot;
    if (waiting) {
        v.waiting = true;
        v.startPosition = std::isfinite(request.startTime) && request.startTime > 0 ? request.startTime : 0;
        return id;
    }
    v.channel = channel;
    channels_[static_cast<std::size_t>(channel)] = id;
    if (!Start(v, request.startTime)) {
        ReleaseChannel(v);
        voices_.erase(id);
        return 0;
    }
    return id;
}

SdlMixerAudioDevice::Voice* SdlMixerAudioDevice::Find(VoiceId voice) {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

const SdlMixerAudioDevice::Voice* SdlMixerAudioDevice::Find(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

void SdlMixerAudioDevice::Stop(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    ReleaseChannel(*v);
    voices_.erase(voice);
}

void SdlMixerAudioDevice::SetVolume(VoiceId voice, float volume) {
    Voice* v = Find(voice);
    if (!v) return;
    v->volume = volume;
    // A waiting voice has no channel; Start applies the stored volume later.
    if (v->channel >= 0) Mixer().Volume(v->channel, MixVolume(volume));
}

void SdlMixerAudioDevice::SetPitch(VoiceId voice, float pitch) {
    Voice* v = Find(voice);
    if (!v || !IsActive(voice) || PitchKey(pitch) == v->pitchKey) return;
    if (v->waiting) {
        v->pitchKey = PitchKey(pitch);
        return;
    }
    // Read before the key changes, because Position scales the elapsed time by the current key.
    double position = Position(voice);
    v->pitchKey = PitchKey(pitch);
    if (!Start(*v, position)) Stop(voice);
}

void SdlMixerAudioDevice::SetLoop(VoiceId voice, bool loop) {
    Voice* v = Find(voice);
    if (!v || v->oneShot || v->loop == loop || !IsActive(voice)) return;
    if (v->waiting) {
        v->loop = loop;
        return;
    }
    // Read under the old setting, since Position wraps or clamps by v->loop. The restart is needed
    // because the repeat count is fixed when the channel starts.
    double position = Position(voice);
    v->loop = loop;
    if (!Start(*v, position)) Stop(voice);
}

void SdlMixerAudioDevice::Seek(VoiceId voice, double seconds) {
    Voice* v = Find(voice);
    if (!v || !IsActive(voice)) return;
    if (v->waiting) {
        v->startPosition = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        return;
    }
    if (!Start(*v, seconds)) Stop(voice);
}

// Banks the time run so far. Must be called before a pause flag is set: once Running is false it
// does nothing, which keeps a voice paused both alone and by PauseAll from being counted twice.
void SdlMixerAudioDevice::Hold(Voice& v) {
    if (!Running(v)) return;
    v.ranSeconds += std::chrono::duration<double>(Clock::now() - v.runningSince).count();
}

// The counterpart of Hold, called after the pause flag is cleared, so that the paused stretch is
// not counted.
void SdlMixerAudioDevice::Release(Voice& v) {
    if (Running(v)) v.runningSince = Clock::now();
}

void SdlMixerAudioDevice::Pause(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v || v->paused) return;
    Hold(*v);
    v->paused = true;
    if (v->channel >= 0) Mixer().Pause(v->channel);
}

void SdlMixerAudioDevice::Resume(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v || !v->paused) return;
    v->paused = false;
    Release(*v);
    // While PauseAll is in force only the voice's own flag is cleared, and ResumeAll then sets it
    // going.
    if (Running(*v) && v->channel >= 0) Mixer().Resume(v->channel);
}

void SdlMixerAudioDevice::PauseAll() {
    if (!mixerOpen_ || allPaused_) return;
    for (auto& [id, v] : voices_) {
        Hold(v);
        if (v.channel >= 0) Mixer().Pause(v.channel);
    }
    allPaused_ = true;
}

void SdlMixerAudioDevice::ResumeAll() {
    if (!mixerOpen_ || !allPaused_) return;
    // Cleared first, so that Running now depends only on a voice's own pause; voices paused one by
    // one stay paused.
    allPaused_ = false;
    for (auto& [id, v] : voices_)
        if (Running(v)) {
            Release(v);
            if (v.channel >= 0) Mixer().Resume(v.channel);
        }
}

bool SdlMixerAudioDevice::IsActive(VoiceId voice) const {
    const Voice* v = Find(voice);
    // SDL_mixer reports a paused channel as playing, so a paused voice stays active and Reap
    // leaves it alone.
    return v && (v->waiting || (v->channel >= 0 && Mixer().Playing(v->channel) != 0));
}

bool SdlMixerAudioDevice::IsPaused(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && IsActive(voice) && !Running(*v);
}

double SdlMixerAudioDevice::Elapsed(const Voice& v) const {
    double ran = v.ranSeconds;
    if (Running(v)) ran += std::chrono::duration<double>(Clock::now() - v.runningSince).count();
    return ran;
}

double SdlMixerAudioDevice::Position(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v || !IsActive(voice)) return 0;
    if (v->waiting) return v->startPosition;
    double length = v->decoded->length;
    // Real time times pitch gives clip time: started at 2 and run for 4 seconds at pitch 1.5, the
    // voice is at 8 seconds, which a 5 second loop wraps to 3.
    double position = v->startPosition + Elapsed(*v) * (v->pitchKey / 100.0);
    return v->loop ? std::fmod(position, length) : std::min(position, length);
}

void SdlMixerAudioDevice::Reap() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.waiting || (it->second.channel >= 0 && Mixer().Playing(it->second.channel))) {
            ++it;
        } else {
            ReleaseChannel(it->second);
            it = voices_.erase(it);
        }
    }
}

void SdlMixerAudioDevice::Tick(double) {
    if (!mixerOpen_) return;
    // Finished voices go first, so that waiting ones can take their channels.
    Reap();
    StartWaiting();
    const auto now = Clock::now();
    for (auto& [id, v] : voices_)
        v.decoded->lastPlayed = now;
    // Decoded copies of clips nobody holds any more (no voice plays them: voices hold theirs),
    // and of long clips nobody played for a while.
    for (auto it = cache_.begin(); it != cache_.end();) {
        Decoded& d = it->second;
        auto clip = d.clip.lock();
        // Needs a chunk, so the empty entry of a failed long clip stays while the clip lives and
        // is not decoded again.
        bool unplayedLong = clip && clip->Bytes().size() > BackgroundDecodeBytes && d.chunk &&
                            std::chrono::duration<double>(now - d.lastPlayed).count() > unplayedSeconds_;
        // An abandoned clip is kept until its worker is done: erasing it earlier would block in
        // the future's destructor and lose the samples. Collect may fill in the chunk just here,
        // and it is then freed below.
        if ((clip && !unplayedLong) || (d.Decoding() && !Collect(d, false))) {
            ++it;
            continue;
        }
        if (it->second.chunk) Mixer().FreeChunk(it->second.chunk);
        for (auto& [key, chunk] : it->second.pitched)
            Mixer().FreeChunk(chunk);
        it = cache_.erase(it);
    }
}

} // namespace Kavro
