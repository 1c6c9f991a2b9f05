// Frame reuse's picture on OpenGL: a texture the size of the window, attached to a framebuffer, copied to
// and from the window's back buffer by framebuffer blits.
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>

#include "core/c2d2_state.h"

namespace {

C2D2_GLFramebufferCalls& fb = c2d2.gl.framebufferCalls;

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

// Makes the picture's texture and framebuffer; false when the context cannot render to a texture.
bool MakePicture() {
    if (!ContextHasFramebuffers() || !Look(fb.gen, "glGenFramebuffers") ||
        !Look(fb.del, "glDeleteFramebuffers") || !Look(fb.bind, "glBindFramebuffer") ||
        !Look(fb.attach, "glFramebufferTexture2D") || !Look(fb.status, "glCheckFramebufferStatus") ||
        !Look(fb.blit, "glBlitFramebuffer"))
        return false;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Blue-green-red-alpha bytes, the layout of a window's pixels on the CPU renderers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c2d2.screen->w, c2d2.screen->h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, c2d2.gl.cache.boundTexture);
    fb.gen(1, &framebuffer);
    fb.bind(GL_FRAMEBUFFER, framebuffer);
    fb.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = fb.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    fb.bind(GL_FRAMEBUFFER, 0);
    c2d2.gl.pictureTexture = texture;
    c2d2.gl.pictureFramebuffer = framebuffer;
    return complete && glGetError() == GL_NO_ERROR;
}

// Copies the whole color buffer between the window and the texture, upside down in OpenGL's terms. The
// texture's rows then lie in memory as the window's do, so both copies are plain memory copies on a
// renderer without a GPU, and two of them give back the window's pixels exactly.
void CopyWindow(bool toPicture) {
    const int w = c2d2.screen->w, h = c2d2.screen->h;
    glDisable(GL_SCISSOR_TEST);
    fb.bind(toPicture ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, c2d2.gl.pictureFramebuffer);
    fb.blit(0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    fb.bind(GL_FRAMEBUFFER, 0);
    C2D2GL_ApplyClip();
}

}  // namespace

bool C2D2GL_KeepPicture() {
    if (c2d2.gl.pictureFramebuffer == 0 && !MakePicture()) return false;
    CopyWindow(true);
    return true;
}

void C2D2GL_DrawPicture() {
    CopyWindow(false);
}

void C2D2GL_FreePicture() {
    if (c2d2.gl.pictureFramebuffer != 0) {
        GLuint framebuffer = c2d2.gl.pictureFramebuffer;
        fb.del(1, &framebuffer);
    }
    if (c2d2.gl.pictureTexture != 0) {
        GLuint texture = c2d2.gl.pictureTexture;
        glDeleteTextures(1, &texture);
    }
    c2d2.gl.pictureTexture = c2d2.gl.pictureFramebuffer = 0;
}
