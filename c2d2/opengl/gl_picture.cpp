// Frame reuse's picture on OpenGL: a texture of the game's size, attached to a framebuffer, copied to and
// from the game's frame (the window's back buffer, or the offscreen frame of a scaled window) by blits.
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>

#include "core/c2d2_state.h"

namespace {

C2D2_GLFramebufferCalls& fb = c2d2.gl.framebufferCalls;

// Copies the whole game frame between its framebuffer and the texture, so that the texture's first row is
// the frame's top one: upside down in OpenGL's terms from the window, straight from the offscreen frame,
// which lies upside down already. The texture's rows then lie in memory as the frame's do, so both copies
// are plain memory copies on a renderer without a GPU, and two of them give back the frame's pixels
// exactly, whichever of the two the game draws into meanwhile.
void CopyWindow(bool toPicture) {
    const int w = c2d2.view.gameWidth, h = c2d2.view.gameHeight;
    const bool window = c2d2.gl.target == 0;
    glDisable(GL_SCISSOR_TEST);
    // Both ends are bound by name: the compatibility layer's glBindFramebuffer binds the other end too,
    // to the one it last saw bound, which may be a framebuffer of an earlier start.
    const uint32_t picture = c2d2.gl.pictureFramebuffer, target = c2d2.gl.target;
    fb.bind(GL_READ_FRAMEBUFFER, toPicture ? target : picture);
    fb.bind(GL_DRAW_FRAMEBUFFER, toPicture ? picture : target);
    fb.blit(0, window ? h : 0, w, window ? 0 : h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    C2D2GL_BindTarget();
    C2D2GL_ApplyClip();
}

}  // namespace

bool C2D2GL_KeepPicture() {
    if (c2d2.gl.pictureFramebuffer == 0 &&
        !C2D2GL_MakeTarget(c2d2.gl.pictureTexture, c2d2.gl.pictureFramebuffer))
        return false;
    CopyWindow(true);
    return true;
}

void C2D2GL_DrawPicture() {
    CopyWindow(false);
}

void C2D2GL_FreePicture() {
    C2D2GL_FreeTarget(c2d2.gl.pictureTexture, c2d2.gl.pictureFramebuffer);
}
