// The unavoidable part of the game's start-up: the same window, OpenGL context and audio device, the same
// image and sound files decoded by SDL_image and the mixer, one presented frame, and nothing else.
// Run from a folder holding the game's files/; bench/run.sh times it beside the game.
// With the argument "bare" it decodes nothing: it presents one cleared frame and prints, as a row of the
// benchmark table, the resident memory of the window, context and audio device alone; "bare software" does
// the same with the software renderer's plain video surface instead of an OpenGL window.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "core/c2d2_state.h"

namespace {

// Every image the game loads at start-up, the font included.
const char* const IMAGES[] = {
    "./files/fundo.jpg",      "./files/corvane.png",  "./files/bloco.jpg",  "./files/plataformas.png",
    "./files/fonte3.png",     "./files/alvo.png",     "./files/pedra.jpg",  "./files/splash.jpg",
    "./files/splashMenu.png", "./files/creditos.png", "./files/fases1.jpg", "./files/fases2.jpg",
    "./files/fases3.jpg",     "./files/fases4.jpg",
};

// The peak resident memory of this process so far (VmHWM), in MiB; 0 when it cannot be read.
double PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    const bool software = bare && argc > 2 && std::strcmp(argv[2], "software") == 0;
    if (software) {
        // The layer's software start-up presents without the compatibility layer's accelerated renderer.
        C2D2_SetDefaultEnvironment("SDL_RENDER_DRIVER", "software");
        C2D2_SetDefaultEnvironment("SDL_FRAMEBUFFER_ACCELERATION", "0");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return 1;
    if (software) {
        // The flags of the layer's software start-up.
        SDL_Surface* screen = SDL_SetVideoMode(800, 640, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
        if (screen == nullptr) return 1;
        bool audio =
            SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) == 0;
        SDL_FillRect(screen, nullptr, 0);
        SDL_Flip(screen);
        bench::InfoRow("peak resident memory, bare window and audio (software)",
                       bench::Format("%.1f MiB", PeakResidentMiB()));
        if (audio) Mix_CloseAudio();
        SDL_Quit();
        return 0;
    }
    // The same attributes the layer's OpenGL start-up sets.
    C2D2GL_SetContextAttributes();
    if (SDL_SetVideoMode(800, 640, 32, SDL_OPENGL) == nullptr) return 1;
    SDL_WM_SetCaption("Corvane", nullptr);

    bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) == 0;

    if (bare) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        bench::InfoRow("peak resident memory, bare window, OpenGL context and audio (OpenGL)",
                       bench::Format("%.1f MiB", PeakResidentMiB()));
        if (audio) Mix_CloseAudio();
        SDL_Quit();
        return 0;
    }

    std::vector<SDL_Surface*> images;
    for (const char* name : IMAGES) {
        SDL_Surface* image = IMG_Load(name);
        if (image == nullptr) {
            std::printf("could not decode %s: %s\n", name, IMG_GetError());
            return 1;
        }
        images.push_back(image);
    }
    Mix_Chunk* shot = audio ? Mix_LoadWAV("./files/arrow-woosh_cut.wav") : nullptr;
    Mix_Chunk* enter = audio ? Mix_LoadWAV("./files/enter.wav") : nullptr;
    Mix_Music* music = audio ? Mix_LoadMUS("./files/ZadoruViz.ogg") : nullptr;
    if (audio && (shot == nullptr || enter == nullptr || music == nullptr)) {
        std::printf("could not load the sounds: %s\n", Mix_GetError());
        return 1;
    }

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();

    if (music != nullptr) Mix_FreeMusic(music);
    if (enter != nullptr) Mix_FreeChunk(enter);
    if (shot != nullptr) Mix_FreeChunk(shot);
    for (SDL_Surface* image : images) SDL_FreeSurface(image);
    if (audio) Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
