// Steps both display backends share: opening the video mode, waiting out a frame, spriteset slots.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/c2d2_state.h"

bool C2D2_StartVideoSubsystem() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        printf("A Dazid2D 2 não conseguiu iniciar a SDL. Mensagem do sistema: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to an invisible off-screen driver, and the game would run unseen
    // and unstoppable; that counts as no display, unless the caller asked for that driver by name.
    char driver[32] = "";
    // The driver can be asked for only once the subsystem is up, so a refusal below has to quit it
    // again.
    SDL_VideoDriverName(driver, sizeof driver);
    if (std::strcmp(driver, "offscreen") == 0 && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // SDL itself did not fail here, so the message carries its own reason instead of
        // SDL_GetError.
        printf("A Dazid2D 2 não conseguiu iniciar a SDL. Mensagem do sistema: %s\n", "no display available");
        return false;
    }
    // After SDL's own handlers are in place, so that these replace them.
    C2D2_CatchEndSignals();
    return true;
}

void C2D2_StopVideoSubsystem() {
    C2D2_ReleaseEndSignals();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // A signal that came after the last pump still ends the process by its own status.
    C2D2_EndIfSignalled();
}

// The caller's flags are kept and at most the full-screen flag is added, so the same variable can
// go on to C2D2_SetVideoMode. An unknown mode adds nothing and therefore opens a window.
bool C2D2_CheckVideoMode(int width, int height, int screenMode, Uint32& flags) {
    if (screenMode == C2D2_SCREEN_WINDOW) {
        puts("A aplicação requisitou um modo de vídeo em janela.");
    } else if (screenMode == C2D2_SCREEN_FULL) {
        puts("A aplicação requisitou um modo de vídeo em tela cheia.");
        flags |= SDL_FULLSCREEN;
    } else {
        puts(
            "A aplicação requisitou um modo de vídeo inválido. Por segurança, será utilizado um modo em "
            "janela.");
    }
    puts("A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.");
    // SDL answers 0 when no depth would do, otherwise the closest depth it offers, so passing this
    // test does not promise 32 bits.
    if (SDL_VideoModeOK(width, height, 32, flags) == 0) {
        printf("O modo de vídeo não é suportado pelo hardware. Encerrando.");
        C2D2_StopVideoSubsystem();
        return false;
    }
    puts("O sistema indica que o modo é suportado. Tenta iniciar.");
    return true;
}

bool C2D2_SetVideoMode(int width, int height, Uint32 flags) {
    c2d2.screen = SDL_SetVideoMode(width, height, 32, flags);
    if (c2d2.screen == nullptr) {
        printf("Não foi possível iniciar o modo de vídeo requisitado. Encerrando.");
        C2D2_StopVideoSubsystem();
        return false;
    }
    return true;
}

// The callback runs before the clock is read, so the time it takes comes out of the frame's
// budget. At 60 fps the budget is 1000 / 60 = 16 ms, and fps 0 counts as 1 to avoid dividing by
// zero.
void C2D2_WaitFrame(uint8_t fps, uint32_t& lastTick) {
    if (c2d2.syncCallback) c2d2.syncCallback();
    uint32_t budget = 1000u / (fps == 0 ? 1u : fps);
    uint32_t now = SDL_GetTicks();
    // Wrap-around arithmetic: the difference stays right when the tick counter passes 2^32.
    int32_t wait = int32_t(budget - now + lastTick);
    // With a budget of 16, lastTick 5000 and now 5010, wait is 6; at now 5030 it is -14 and the
    // frame is not delayed.
    if (!C2D2_WaitInPage(budget) && wait > 0) SDL_Delay(uint32_t(wait));
    // Stamped after the wait, so a late frame is not made up for by shortening the next one.
    lastTick = SDL_GetTicks();
}

void C2D2_FreeAllSlots() {
    // Must come before the loops: with closing set, C2D2_EndUse hands over a slot whatever its use
    // count, so one call per id is enough.
    c2d2.closing = true;
    puts("Apagando os spritesets e fontes do sistema.");
    for (unsigned id = 1; id <= C2D2_MAX_FONTS; id++) C2D2_FreeFont(id);
    for (unsigned id = 1; id <= C2D2_MAX_SPRITESETS; id++) C2D2_FreeSpriteset(id);
    puts("Encerrando a SDL.");
}

C2D2_Spriteset* C2D2_BeginLoad(const char* fileName, unsigned& id) {
    id = C2D2_FindSpriteset(fileName);
    if (id != 0) {
        // The sizes from the first load stay in force; only the count changes.
        c2d2.spritesets[id - 1].useCount++;
        return nullptr;
    }
    unsigned index = 0;
    while (index < C2D2_MAX_SPRITESETS && c2d2.spritesets[index].image != nullptr) index++;
    if (index == C2D2_MAX_SPRITESETS) return nullptr;
    C2D2_Spriteset& slot = c2d2.spritesets[index];
    if (!C2D2_CopyFileName(slot.fileName, fileName)) return nullptr;
    // Counted before it is stored, so the first load gets 1. The slot still passes for free until
    // the caller gives it an image.
    slot.generation = ++c2d2.loads;
    id = index + 1;
    return &slot;
}

bool C2D2_BuildSlotMasks(C2D2_Spriteset& slot, const char* fileName) {
    // The slot's sizes must be filled in first. A 100 x 64 image with 32 x 32 frames gives 3 * 2 =
    // 6 masks, and framesAcross * framesDown must equal that number because C2D2_FreeFrameBitmasks
    // counts with it.
    slot.masks =
        C2D2_CreateFrameBitmasks(slot.frameWidth, slot.frameHeight, slot.imageWidth, slot.imageHeight);
    if (slot.masks == nullptr) {
        printf("Não conseguiu criar o vetor de bitmasks ao carregar os sprites do arquivo %s.\n", fileName);
        return false;
    }
    C2D2_BuildFrameBitmasks(slot.image, slot.frameWidth, slot.frameHeight, slot.imageWidth, slot.imageHeight,
                            slot.masks);
    return true;
}

// Works whether or not the image was loaded yet. Masks are not freed here.
unsigned C2D2_FailLoad(C2D2_Spriteset& slot) {
    if (slot.image != nullptr) SDL_FreeSurface(slot.image);
    slot.image = nullptr;
    slot.fileName[0] = '\0';
    return 0;
}

C2D2_Spriteset* C2D2_EndUse(unsigned id) {
    if (id == 0 || id > C2D2_MAX_SPRITESETS) return nullptr;
    C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    // A count of 2 drops to 1 and the slot stays; a count of 1, or closing, falls through to the
    // release.
    if (slot.useCount > 1 && !c2d2.closing) {
        slot.useCount--;
        return nullptr;
    }
    slot.useCount = 0;
    return &slot;
}

void C2D2_ReleaseImageAndMasks(C2D2_Spriteset& slot) {
    if (slot.image != nullptr) {
        SDL_FreeSurface(slot.image);
        slot.image = nullptr;
        slot.fileName[0] = '\0';
    }
    // Relies on the frame counts still in the slot, so they must not be cleared earlier.
    C2D2_FreeFrameBitmasks(slot);
    slot.opaque = false;
}

// True only if every pixel in the area has all alpha bits set: with mask 0xFF000000, 0xFF102030
// passes and 0xFE102030 ends the search. The area must lie inside the surface.
bool C2D2_IsOpaque(SDL_Surface* surface, int width, int height, uint32_t alphaMask) {
    if (surface->format->BytesPerPixel != 4 || alphaMask == 0) return false;
    SDL_LockSurface(surface);
    bool opaque = true;
    for (int y = 0; y < height && opaque; y++) {
        // The pitch is in bytes and may exceed width * 4, so rows are stepped through a byte
        // pointer.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                y * surface->pitch);
        for (int x = 0; x < width && opaque; x++) opaque = (row[x] & alphaMask) == alphaMask;
    }
    SDL_UnlockSurface(surface);
    return opaque;
}
