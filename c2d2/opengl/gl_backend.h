// The OpenGL backend's own internals: its state, its state cache and what its files share.
#ifndef C2D2_GL_BACKEND_H
#define C2D2_GL_BACKEND_H

#include <GL/gl.h>
#include <GL/glext.h>

#include <SDL.h>

#include <cstdint>

struct C2D2_Spriteset;

// What the OpenGL state cache remembers of the last settings; texture parameters live with each texture.
struct C2D2_GLCache {
    bool blending;
    bool texturing;
    uint32_t boundTexture;
    int32_t blendSrc;
    int32_t blendDst;
};

// The framebuffer entry points of OpenGL 3.0 (or the framebuffer object extension), looked up at frame
// reuse's first picture.
struct C2D2_GLFramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen;
    PFNGLDELETEFRAMEBUFFERSPROC del;
    PFNGLBINDFRAMEBUFFERPROC bind;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status;
    PFNGLBLITFRAMEBUFFERPROC blit;
};

// The OpenGL backend's part of the layer state.
struct C2D2_GLState {
    uint32_t lastTick;
    C2D2_GLCache cache;
    bool clipOn;
    int clipX, clipY, clipWidth, clipHeight;
    uint32_t pictureTexture, pictureFramebuffer;  // frame reuse's picture, made at its first use
    uint32_t frameTexture, frameFramebuffer;      // the game's frame in a scaled window, made at the first
    uint32_t target;                              // the framebuffer the game draws into: 0 is the window
    C2D2_GLFramebufferCalls framebufferCalls;
};

// The OpenGL context attributes the start-up asks for: 8 bits per channel, 16-bit depth, double buffer,
// swaps on the vertical retrace, no stencil.
void C2D2GL_SetContextAttributes();
// OpenGL start-up; fills the dispatch table.
bool C2D2GL_Start(int width, int height, int screenMode, const char* caption);

// The spriteset slots of the dispatch table.
unsigned C2D2GL_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight);
void C2D2GL_FreeSpriteset(unsigned id);
bool C2D2GL_DrawSprite(unsigned id, unsigned frame, int x, int y);
bool C2D2GL_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a);
// Whether a picture of width x height, in the texture surface's layout, is its texture surface as it
// is: the platform's own rule.
bool C2D2GL_IsSurfaceSize(int width, int height);
// The size of the surface that any other picture of width x height is copied into, at its top-left
// corner, for its side x side texture: the platform's own rule.
void C2D2GL_SurfaceSize(int width, int height, int side, int& surfaceWidth, int& surfaceHeight);
// Fills the bound side x side texture from the texture surface at its top-left corner, every texel
// beyond the surface transparent black.
void C2D2GL_FillTexture(SDL_Surface* surface, int side);
// Draws count vertices of x, y pairs with their texture coordinates (s, t pairs) from client arrays, as
// primitives of the mode, with the texture, blending and color in force.
void C2D2GL_DrawTextured(GLenum mode, const GLfloat* vertices, const GLfloat* texCoords, int count);

// Makes a texture of the game's size, nearest-filtered and clamped, with undefined texels of the given
// formats, and leaves it bound; its name, or 0 when none was made.
GLuint C2D2GL_MakeFrameTexture(GLint internalFormat, GLenum format);

// Frame reuse's slots: the picture is a texture the size of the window behind a framebuffer.
bool C2D2GL_KeepPicture();
void C2D2GL_DrawPicture();
// Deletes the picture's texture and framebuffer, if made.
void C2D2GL_FreePicture();

// Makes a texture of the game's size behind a framebuffer, looking the framebuffer calls up first; false
// (whatever was made kept in the two names, for the caller to free) when the context cannot render to one.
bool C2D2GL_MakeTarget(uint32_t& texture, uint32_t& framebuffer);
// Deletes a texture and framebuffer made by C2D2GL_MakeTarget, if made, and zeroes the names.
void C2D2GL_FreeTarget(uint32_t& texture, uint32_t& framebuffer);
// Binds the framebuffer the game draws into (the window or the offscreen frame), for reading and drawing.
void C2D2GL_BindTarget();
// The window slot: the game draws into the window at its own size, into the offscreen frame at any other.
bool C2D2GL_PlaceFrame();
// Scales the offscreen frame into the window's back buffer between black bars; nothing for an unscaled one.
void C2D2GL_PresentFrame();

// OpenGL state cache: each call issues GL calls only when the request differs from the cached value.
void C2D2GL_ResetStateCache();
void C2D2GL_EnableBlend(bool on);
void C2D2GL_EnableTexturing(bool on);
void C2D2GL_BindTexture(uint32_t texture);
void C2D2GL_SetBlendFunc(int src, int dst);
// The wrap and filter of the bound texture, which is the slot's: compared with what that texture has.
void C2D2GL_SetWrap(C2D2_Spriteset& slot, int s, int t);
void C2D2GL_SetFilter(C2D2_Spriteset& slot, int mag, int min);

// Sets the scissor to the clip in force, or turns it off.
void C2D2GL_ApplyClip();

#endif
