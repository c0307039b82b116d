// The yardstick the game's window is measured against: an SDL2 window that only clears and
// presents, 60 times a second, with the renderer the game would pick: the software renderer on
// a window without an OpenGL context, or with SORVANE_RENDERER=accelerated (or opengl) the
// accelerated one with vsync. It logs when its first frame was presented, counted from the process's start as
// the game counts it, and runs until its window is closed or it is sent SIGTERM.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/ProcessClock.h"

int main() {
    const char* choice = std::getenv("SORVANE_RENDERER");
    bool software =
        !(choice && (std::strcmp(choice, "accelerated") == 0 || std::strcmp(choice, "opengl") == 0));
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "empty-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("Empty window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                         SDL_WINDOW_RESIZABLE | (software ? 0 : SDL_WINDOW_OPENGL));
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1,
                                    software ? SDL_RENDERER_SOFTWARE
                                             : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
               : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "empty-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("empty-window: %s renderer\n", info.name);
    std::fflush(stdout);
    // Presents that do not wait for the display are held to 60 a second.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 frame = frequency / 60;
    Uint64 next = SDL_GetPerformanceCounter();
    bool first = true, running = true;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) running = false;
        SDL_SetRenderDrawColor(renderer, 40, 44, 52, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (first) {
            first = false;
            std::printf("empty-window: first frame presented %.0f ms after the process started\n",
                        Kavro::ProcessClock::MillisecondsSinceStart());
            std::fflush(stdout);
        }
        next += frame;
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < next)
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / frequency));
        else
            next = now;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
