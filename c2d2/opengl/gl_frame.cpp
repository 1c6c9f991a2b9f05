// The game's frame on OpenGL in a window of another size: an offscreen texture of the game's size that the
// game draws into exactly as into a window of its size, and the present that scales it into the window
// between black bars.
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

// Looks the framebuffer calls up once; false when the context has none.
bool LookUpFramebufferCalls() {
    if (fb.bind != nullptr) return true;
    const bool found = ContextHasFramebuffers() && Look(fb.gen, "glGenFramebuffers") &&
                       Look(fb.del, "glDeleteFramebuffers") && Look(fb.attach, "glFramebufferTexture2D") &&
                       Look(fb.status, "glCheckFramebufferStatus") && Look(fb.blit, "glBlitFramebuffer") &&
                       Look(fb.bind, "glBindFramebuffer");
    if (!found) fb.bind = nullptr;
    return found;
}

}  // namespace

GLuint C2D2GL_MakeFrameTexture(GLint internalFormat, GLenum format) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, c2d2.view.gameWidth, c2d2.view.gameHeight, 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

bool C2D2GL_MakeTarget(uint32_t& textureName, uint32_t& framebufferName) {
    if (!LookUpFramebufferCalls()) return false;
    // Errors left by calls made before are not this one's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint framebuffer = 0;
    // Blue-green-red-alpha bytes, the layout of a window's pixels on the CPU renderers.
    const GLuint texture = C2D2GL_MakeFrameTexture(GL_RGBA, GL_BGRA);
    glBindTexture(GL_TEXTURE_2D, c2d2.gl.cache.boundTexture);
    fb.gen(1, &framebuffer);
    fb.bind(GL_FRAMEBUFFER, framebuffer);
    fb.attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = fb.status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    fb.bind(GL_FRAMEBUFFER, c2d2.gl.target);
    textureName = texture;
    framebufferName = framebuffer;
    return complete && glGetError() == GL_NO_ERROR;
}

void C2D2GL_FreeTarget(uint32_t& textureName, uint32_t& framebufferName) {
    if (framebufferName != 0) {
        GLuint framebuffer = framebufferName;
        fb.del(1, &framebuffer);
    }
    if (textureName != 0) {
        GLuint texture = textureName;
        glDeleteTextures(1, &texture);
        if (c2d2.gl.cache.boundTexture == textureName) c2d2.gl.cache.boundTexture = 0;
    }
    textureName = framebufferName = 0;
}

void C2D2GL_BindTarget() {
    if (fb.bind != nullptr) fb.bind(GL_FRAMEBUFFER, c2d2.gl.target);
}

// The offscreen frame is made at the first scaled window and kept for the run. A renderer keeps a window's
// rows top first and rasterises it in those terms, an offscreen frame bottom row first; so the game's
// projection turns the frame upside down in OpenGL's terms, and the rasteriser meets every triangle exactly
// where it meets it in a window of the game's size: the same pixels, down to the edges of turned quads.
bool C2D2GL_PlaceFrame() {
    C2D2_ViewState& view = c2d2.view;
    const bool scale = view.windowWidth != view.gameWidth || view.windowHeight != view.gameHeight;
    if (scale && c2d2.gl.frameFramebuffer == 0 &&
        !C2D2GL_MakeTarget(c2d2.gl.frameTexture, c2d2.gl.frameFramebuffer)) {
        C2D2GL_FreeTarget(c2d2.gl.frameTexture, c2d2.gl.frameFramebuffer);
        return false;
    }
    view.scaled = scale;
    c2d2.gl.target = scale ? c2d2.gl.frameFramebuffer : 0;
    C2D2GL_BindTarget();
    glViewport(0, 0, view.gameWidth, view.gameHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (scale)
        glOrtho(0, view.gameWidth, 0, view.gameHeight, -1, 1);
    else
        glOrtho(0, view.gameWidth, view.gameHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    C2D2GL_ApplyClip();
    return true;
}

// The window cleared to black, then one opaque quad over the frame's rectangle, textured with the offscreen
// frame by nearest pixel: each window pixel takes the frame's pixel under its centre. The frame lies upside
// down in OpenGL's terms, so its first row is the quad's top. On a CPU renderer a whole-window clear costs
// little and joins the quad's drawing, where clears of the bars alone, or a framebuffer blit after any
// clear, each cost the drawing of another pass (bench/scale_bench.cpp).
void C2D2GL_PresentFrame() {
    const C2D2_ViewState& view = c2d2.view;
    if (!view.scaled) return;
    fb.bind(GL_FRAMEBUFFER, 0);
    // The clip is the game's; the window is presented whole.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, view.windowWidth, view.windowHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view.windowWidth, view.windowHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    C2D2GL_EnableBlend(false);
    C2D2GL_EnableTexturing(true);
    C2D2GL_BindTexture(c2d2.gl.frameTexture);
    // The texel as it is: no color to multiply it by.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float left = float(view.left), top = float(view.top);
    const float right = float(view.left + view.width), bottom = float(view.top + view.height);
    const GLfloat vertices[8] = {left, top, right, top, right, bottom, left, bottom};
    static const GLfloat texCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    C2D2GL_DrawTextured(GL_TRIANGLE_FAN, vertices, texCoords, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, view.gameWidth, view.gameHeight);
    C2D2GL_BindTarget();
    C2D2GL_ApplyClip();
}
