// Frame reuse's picture in a page: WebGL 1 has no framebuffer blits, so the canvas is copied into a
// texture of the game's size and drawn back as one full-screen textured quad.
//
// Both steps leave every pixel as it was. The copy moves the canvas's bytes into the texture unchanged
// (the canvas has no alpha, the texture keeps red, green and blue). The quad covers the screen with
// blending off, white as its color and the nearest filter: each pixel's centre falls on the centre of
// the texel copied from it, half a texel from any other, so each pixel takes back its own bytes.
#include <GL/gl.h>

#include "core/c2d2_state.h"

namespace {

// Restores what the picture's own draws change: the cached texture binding and the clip.
void RestoreState() {
    glBindTexture(GL_TEXTURE_2D, c2d2.gl.cache.boundTexture);
    C2D2GL_ApplyClip();
}

// Makes the picture's texture once; false when the context refuses it.
bool MakePicture() {
    if (c2d2.gl.pictureTexture != 0) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    c2d2.gl.pictureTexture = C2D2GL_MakeFrameTexture(GL_RGB, GL_RGB);
    RestoreState();
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

bool C2D2GL_KeepPicture() {
    if (!MakePicture()) return false;
    // The texture's first row is the canvas's bottom one, as OpenGL counts rows.
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, c2d2.gl.pictureTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, c2d2.view.gameWidth, c2d2.view.gameHeight);
    RestoreState();
    return true;
}

void C2D2GL_DrawPicture() {
    const float w = float(c2d2.view.gameWidth), h = float(c2d2.view.gameHeight);
    glDisable(GL_SCISSOR_TEST);
    C2D2GL_EnableTexturing(true);
    C2D2GL_BindTexture(c2d2.gl.pictureTexture);
    C2D2GL_EnableBlend(false);
    // The screen's top-left, top-right, bottom-right and bottom-left, whose rows lie in the texture from
    // its last one down; two triangles split along the diagonal from the first corner to the third.
    const GLfloat vertices[12] = {0, 0, w, 0, w, h, 0, 0, w, h, 0, h};
    const GLfloat texCoords[12] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0};
    glColor4ub(255, 255, 255, 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    C2D2GL_ApplyClip();
}

void C2D2GL_FreePicture() {
    if (c2d2.gl.pictureTexture == 0) return;
    GLuint texture = c2d2.gl.pictureTexture;
    glDeleteTextures(1, &texture);
    if (c2d2.gl.cache.boundTexture == texture) c2d2.gl.cache.boundTexture = 0;
    c2d2.gl.pictureTexture = 0;
}
