// The OpenGL display backend: start-up, shutdown, clearing, clipping, frame pacing and the state cache.
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>

#include "core/c2d2_state.h"

namespace {

void Shutdown();
void Sync(uint8_t fps);
void ClearScreen();
void SetClearColor(uint8_t r, uint8_t g, uint8_t b);
void SetClip(int x, int y, int width, int height);
void ResetClip();

// The OpenGL implementation of every dispatch slot.
const C2D2_DisplayTable GL_DISPLAY = {
    Shutdown,
    Sync,
    ClearScreen,
    SetClearColor,
    SetClip,
    ResetClip,
    C2D2GL_CarregaSPriteset,
    C2D2GL_FreeSpriteset,
    C2D2GL_DrawSprite,
    C2D2GL_DrawSpriteEffect,
    C2D2GL_KeepPicture,
    C2D2GL_DrawPicture,
    C2D2GL_PlaceFrame,
};

}  // namespace

void C2D2GL_SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
#ifdef __EMSCRIPTEN__
    // A page's canvas is blended with the page by its alpha, which translucent draws lower; a window is not.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#endif
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifndef __EMSCRIPTEN__
    // The browser presents at its own refresh; its SDL has no swap-control attribute.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
#endif
}

bool C2D2GL_Start(int width, int height, int screenMode, const char* caption) {
    if (c2d2.started) return false;
    C2D2_ResetSlots();
    c2d2.closing = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return false;
    // The layer scales the game's frame into the window or the screen itself (one textured quad from its
    // own offscreen frame), so the compatibility layer's off-screen framebuffer, which it would copy to the
    // window at every swap and which takes the window's framebuffer from frame reuse, stays off. It reads
    // the setting when video starts; a value the user set is kept.
    C2D2_SetDefaultEnvironment("SDL12COMPAT_OPENGL_SCALING", "0");
    if (!C2D2_StartVideoSubsystem()) return false;
    printf("Iniciando o modo de vídeo (OpenGL): %ix%ix32bpp\n", width, height);
    Uint32 flags = SDL_OPENGL;
    if (!C2D2_CheckVideoMode(width, height, screenMode, flags)) return false;
    C2D2GL_SetContextAttributes();
    // The window opens at the game's size; full screen follows from there.
    if (!C2D2_SetVideoMode(width, height, (flags & ~Uint32(SDL_FULLSCREEN)) | SDL_RESIZABLE)) return false;
    int doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    if (doubleBuffer != 0) {
        puts("A aplicação está utilizando double buffer como esperado.");
    } else {
        puts(
            "ATENÇÃO: a aplicação não está usando double buffer. Para melhores resultados, utilize um "
            "hardware "
            "que o suporte.");
    }
    puts("Modo de vídeo iniciado com sucesso!");
    SDL_WM_SetCaption(caption, nullptr);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    C2D2GL_ResetStateCache();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
    SDL_GL_SwapBuffers();

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c2d2.maxTextureSize);
    printf("O tamanho máximo de textura suportado é de %ix%i pixels.\n", c2d2.maxTextureSize,
           c2d2.maxTextureSize);
    c2d2.clearColor = {0, 0, 0};
    c2d2.gl.clipOn = false;
    c2d2.gl.target = 0;
    SDL_ShowCursor(SDL_DISABLE);
    c2d2.display = GL_DISPLAY;
    c2d2.started = true;
    C2D2_StartView(flags, screenMode);
    return true;
}

namespace {

void Shutdown() {
    if (!c2d2.started) return;
    C2D2_FreeAllSlots();
    C2D2GL_FreePicture();
    // The window's framebuffer bound again, so that nothing of this start is bound at the next one.
    c2d2.gl.target = 0;
    C2D2GL_BindTarget();
    C2D2GL_FreeTarget(c2d2.gl.frameTexture, c2d2.gl.frameFramebuffer);
    c2d2.view.scaled = false;
    SDL_FreeSurface(c2d2.screen);
    C2D2_StopVideoSubsystem();
    printf("Encerrou a SDL+OpenGL");
    c2d2.screen = nullptr;
    c2d2.started = false;
}

// The slots outlive a shutdown; without a screen there is no context to clear. The color buffer is
// cleared to the clear color at alpha 255 (within the clip), which leaves the same pixels as an opaque
// quad of that color over the screen at a fraction of a quad's cost on a renderer without a GPU.
void ClearScreen() {
    if (c2d2.screen == nullptr) return;
    glClearColor(c2d2.clearColor.r / 255.0f, c2d2.clearColor.g / 255.0f, c2d2.clearColor.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    C2D2GL_ResetStateCache();
    glLoadIdentity();
}

void SetClearColor(uint8_t r, uint8_t g, uint8_t b) {
    c2d2.clearColor = {r, g, b};
}

// OpenGL counts scissor rows from the bottom of the window; the offscreen frame lies upside down in its
// terms, so there they count from the frame's top.
void Scissor(bool on, int x, int y, int width, int height) {
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, c2d2.gl.target != 0 ? y : c2d2.view.gameHeight - (y + height), width, height);
}

}  // namespace

void C2D2GL_ApplyClip() {
    Scissor(c2d2.gl.clipOn, c2d2.gl.clipX, c2d2.gl.clipY, c2d2.gl.clipWidth, c2d2.gl.clipHeight);
}

namespace {

// The clip is a scissor rectangle: it limits every later draw and clear, paints nothing and needs no
// stencil bits (the context is created without any), and it lasts until changed or reset.
void SetClip(int x, int y, int width, int height) {
    if (c2d2.screen == nullptr) return;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    c2d2.gl.clipOn = true;
    c2d2.gl.clipX = x;
    c2d2.gl.clipY = y;
    c2d2.gl.clipWidth = width;
    c2d2.gl.clipHeight = height;
    C2D2GL_ApplyClip();
}

void ResetClip() {
    c2d2.gl.clipOn = false;
    glDisable(GL_SCISSOR_TEST);
}

// The frame's drawing, and its scaling into a window of another size, is handed to the driver before the
// wait: a renderer that draws on the CPU then draws it while the frame waits out its budget, and the swap
// after the time stamp only presents, so the presents keep the time stamps' even spacing instead of taking
// on the drawing's varying length.
void Sync(uint8_t fps) {
    C2D2GL_PresentFrame();
    glFlush();
    C2D2_WaitFrame(fps, c2d2.gl.lastTick);
    SDL_GL_SwapBuffers();
    C2D2_PumpEvents();
}

}  // namespace

void C2D2GL_ResetStateCache() {
    C2D2_GLCache& cache = c2d2.gl.cache;
    cache.blending = false;
    glDisable(GL_BLEND);
    cache.texturing = false;
    glDisable(GL_TEXTURE_2D);
    cache.boundTexture = 0;
    cache.blendSrc = cache.blendDst = -1;
}

void C2D2GL_EnableBlend(bool on) {
    if (c2d2.gl.cache.blending == on) return;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    c2d2.gl.cache.blending = on;
}

void C2D2GL_EnableTexturing(bool on) {
    if (c2d2.gl.cache.texturing == on) return;
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    c2d2.gl.cache.texturing = on;
}

void C2D2GL_BindTexture(uint32_t texture) {
    if (c2d2.gl.cache.boundTexture == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    c2d2.gl.cache.boundTexture = texture;
}

void C2D2GL_SetBlendFunc(int src, int dst) {
    C2D2_GLCache& cache = c2d2.gl.cache;
    if (cache.blendSrc == src && cache.blendDst == dst) return;
    glBlendFunc(GLenum(src), GLenum(dst));
    cache.blendSrc = src;
    cache.blendDst = dst;
}

// OpenGL keeps wrap and filter settings with each texture object, so they are compared with the bound
// texture's own, which its slot holds.
void C2D2GL_SetWrap(C2D2_Spriteset& slot, int s, int t) {
    if (slot.wrapS == s && slot.wrapT == t) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
    slot.wrapS = s;
    slot.wrapT = t;
}

void C2D2GL_SetFilter(C2D2_Spriteset& slot, int mag, int min) {
    if (slot.magFilter == mag && slot.minFilter == min) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    slot.magFilter = mag;
    slot.minFilter = min;
}
