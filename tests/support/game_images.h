// The images the game loads, in its load order, with the frame size it asks for and the file's size.
#ifndef CORVANE_GAME_IMAGES_H
#define CORVANE_GAME_IMAGES_H

namespace tst {

struct GameImage {
    const char* file;             // under files/
    int frameWidth, frameHeight;  // 0 x 0: the whole image is one frame
    int width, height;            // the file's size; 0 x 0 for a picture of any size
    bool font;                    // the game font, loaded with C2D2_LoadFont in fifth place
    bool opaque;                  // a picture or tile with no transparent pixel
};

constexpr GameImage GAME_IMAGES[] = {
    {"fundo.jpg", 800, 640, 800, 640, false, true}, {"corvane.png", 96, 96, 384, 96, false, false},
    {"bloco.jpg", 32, 32, 32, 32, false, true},     {"plataformas.png", 32, 32, 192, 64, false, false},
    {"fonte3.png", 32, 32, 512, 512, true, false},  {"alvo.png", 32, 64, 32, 64, false, false},
    {"pedra.jpg", 32, 32, 32, 32, false, true},     {"splash.jpg", 800, 640, 800, 640, false, true},
    {"splashMenu.png", 0, 0, 0, 0, false, false},   {"creditos.png", 800, 640, 800, 640, false, true},
    {"fases1.jpg", 0, 0, 800, 640, false, true},    {"fases2.jpg", 0, 0, 800, 640, false, true},
    {"fases3.jpg", 0, 0, 800, 640, false, true},    {"fases4.jpg", 0, 0, 800, 640, false, true},
};

}  // namespace tst

#endif
