// SDL_mixer, opened when the sound starts rather than when the program starts. The mixer
// brings in some fifty libraries (its codecs and the MIDI synthesiser with their chains) whose
// loading would otherwise sit on the path to the first frame: Preload() loads them on a worker
// while the window opens, and Load() waits for that. In the browser the mixer is linked in.
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace Kavro {

// clang-format off
#define KAVRO_MIXER_FUNCTIONS(F) \
    F(Init) \
    F(Quit) \
    F(OpenAudio) \
    F(CloseAudio) \
    F(QuerySpec) \
    F(AllocateChannels) \
    F(SetPostMix) \
    F(LoadWAV_RW) \
    F(QuickLoad_RAW) \
    F(FreeChunk) \
    F(PlayChannel) \
    F(HaltChannel) \
    F(Playing) \
    F(Pause) \
    F(Resume) \
    F(Volume)
// clang-format on

// The mixer's functions this program calls, as the loaded library has them.
struct MixerFunctions {
#define KAVRO_MIXER_FIELD(name) decltype(&::Mix_##name) name = nullptr;
    KAVRO_MIXER_FUNCTIONS(KAVRO_MIXER_FIELD)
#undef KAVRO_MIXER_FIELD
};

namespace MixerLibrary {

// Starts loading the library on a worker (once; later calls do nothing).
void Preload();
// Waits for the library; null, with the reason in `error`, when it cannot be loaded.
const MixerFunctions* Load(std::string& error);

} // namespace MixerLibrary

// The loaded functions: only valid once Load() has succeeded.
const MixerFunctions& Mixer();

} // namespace Kavro
