// Frame reuse on OpenGL: the picture is a texture the size of the window, attached to a framebuffer, and
// copied to and from the window's back buffer by framebuffer blits.
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>

#include "c2d2_state.h"

namespace {

// The framebuffer entry points of OpenGL 3.0 (or the framebuffer object extension), looked up at start-up.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen;
    PFNGLDELETEFRAMEBUFFERSPROC del;
    PFNGLBINDFRAMEBUFFERPROC bind;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status;
    PFNGLBLITFRAMEBUFFERPROC blit;
};
FramebufferCalls fb;

// Whether the context offers framebuffer objects with blits: version 3.0 or the extension.
bool ContextHasFramebuffers() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && version[0] >= '3' && version[0] <= '9' && version[1] == '.') return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

template <typename Call>
bool Look(Call& call, const char* name) {
    call = reinterpret_cast<Call>(SDL_GL_GetProcAddress(name));
    return call != nullptr;
}

// Copies the whole colour buffer between the window and the texture, upside down in OpenGL's terms. The
// texture's rows then lie in memory as the window's do, so both copies are plain memory copies on a
// renderer without a GPU, and two of them give back the window's pixels exactly.
void CopyWindow(bool toTexture) {
    const int w = c2d2.screen->w, h = c2d2.screen->h;
    glDisable(GL_SCISSOR_TEST);
    fb.bind(toTexture ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, c2d2.reuse.framebuffer);
    fb.blit(0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    fb.bind(GL_FRAMEBUFFER, 0);
    C2D2GL_ApplyClip();
}

void SavePicture() {
    CopyWindow(true);
}
void RestorePicture() {
    CopyWindow(false);
}

void IssueDraw(const C2D2_Draw& draw) {
    C2D2GL_Scissor(draw.clipped, draw.clipX, draw.clipY, draw.clipWidth, draw.clipHeight);
    if (draw.kind == C2D2_DRAW_CLEAR)
        C2D2GL_IssueClear(draw);
    else
        C2D2GL_IssueSpriteDraw(draw);
}

}  // namespace

void C2D2GL_StartReuse() {
    C2D2_ResetReuse();
    C2D2_FrameReuse& reuse = c2d2.reuse;
    if (c2d2.reuseOff || !ContextHasFramebuffers()) return;
    if (!Look(fb.gen, "glGenFramebuffers") || !Look(fb.del, "glDeleteFramebuffers") ||
        !Look(fb.bind, "glBindFramebuffer") || !Look(fb.attach, "glFramebufferTexture2D") ||
        !Look(fb.status, "glCheckFramebufferStatus") || !Look(fb.blit, "glBlitFramebuffer"))
        return;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Blue-green-red-alpha bytes, the layout of a window's pixels on the CPU renderers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c2d2.screen->w, c2d2.screen->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    c2d2.gl.cache.boundTexture = 0;
    fb.gen(1, &framebuffer);
    fb.bind(GL_FRAMEBUFFER, framebuffer);
    fb.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = fb.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    fb.bind(GL_FRAMEBUFFER, 0);
    reuse.texture = texture;
    reuse.framebuffer = framebuffer;
    reuse.hooks = {IssueDraw, SavePicture, RestorePicture, C2D2GL_ApplyClip};
    reuse.available = complete && glGetError() == GL_NO_ERROR;
}

void C2D2GL_StopReuse() {
    C2D2_FrameReuse& reuse = c2d2.reuse;
    if (reuse.framebuffer != 0) {
        GLuint framebuffer = reuse.framebuffer;
        fb.del(1, &framebuffer);
    }
    if (reuse.texture != 0) {
        GLuint texture = reuse.texture;
        glDeleteTextures(1, &texture);
    }
    C2D2_ResetReuse();
}
