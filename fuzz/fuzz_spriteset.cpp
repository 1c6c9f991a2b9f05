// Fuzz target: the spriteset loader of one display backend (FUZZ_RENDERER, set by the build), fed the
// input as an image file and loaded with several frame sizes. A load that succeeds must leave a slot
// whose frame grid, masks and drawing agree with the image; every slot is freed clean again.
#include "core/c2d2_state.h"
#include "fuzz_support.h"

namespace {

const char* const IMAGE_PATH = "./files/fuzz-image";

// Frame sizes the game asks for (0 x 0 is the whole image), and an odd one.
const int FRAME_SIZES[][2] = {{0, 0}, {32, 32}, {96, 96}, {32, 64}, {800, 640}, {7, 5}};

void CheckLoadedSlot(unsigned id, int frameWidth, int frameHeight) {
    const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
    fz::Check(slot.image != nullptr && slot.masks != nullptr, "a loaded slot has an image and masks");
    fz::Check(slot.useCount == 1, "a fresh load has one use", slot.useCount, 1);
    if (frameWidth > 0 && frameHeight > 0) {
        fz::Check(slot.frameWidth == frameWidth && slot.frameHeight == frameHeight, "frame size kept",
                  slot.frameWidth, frameWidth);
    } else {
        fz::Check(slot.frameWidth == slot.imageWidth && slot.frameHeight == slot.imageHeight,
                  "a 0 x 0 frame is the whole image", slot.frameWidth, slot.imageWidth);
    }
    fz::Check(slot.framesAcross >= 1 && slot.framesDown >= 1, "at least one frame", slot.framesAcross);
    fz::Check(int64_t(slot.framesAcross) * slot.frameWidth <= slot.imageWidth &&
                  int64_t(slot.framesDown) * slot.frameHeight <= slot.imageHeight,
              "frames lie inside the image", int64_t(slot.framesAcross) * slot.frameWidth, slot.imageWidth);
    fz::Check(slot.image->w >= slot.imageWidth && slot.image->h >= slot.imageHeight,
              "the kept image holds the frames", slot.image->w, slot.imageWidth);
    int frames = slot.framesAcross * slot.framesDown;
    for (int i = 0; i < frames; i++) {
        const C2D2_Bitmask* mask = slot.masks[i];
        fz::Check(mask != nullptr && mask->width == slot.frameWidth && mask->height == slot.frameHeight,
                  "every frame has a mask of its size", i);
    }
    // Drawing and testing every frame (the first 64) reads only inside the image and the masks.
    const int xs[4] = {10, 90, 70, 5}, ys[4] = {3, 20, 80, 60};
    for (int i = 0; i < frames && i < 64; i++) {
        C2D2_DrawSprite(id, unsigned(i), i - 20, 7 - i);
        C2D2_DrawSpriteEffect(id, unsigned(i), xs, ys, 255, 200, 100, 128);
        C2D2_SpritesCollide(id, unsigned(i), 0, 0, id, 0, 3, -2);
    }
    C2D2_DrawSprite(id, unsigned(frames), 0, 0);
    fz::Check(!C2D2_SpritesCollide(id, unsigned(frames), 0, 0, id, 0, 0, 0),
              "a frame past the last never collides");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::StartDisplay(FUZZ_RENDERER);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Check(fz::WriteInput(IMAGE_PATH, data, size), "the input could be written");
    if (fz::DecodedLargerSide(IMAGE_PATH) > fz::MAX_IMAGE_SIDE) return 0;
    for (const auto& frame : FRAME_SIZES) {
        unsigned id = C2D2_CarregaSPriteset(IMAGE_PATH, frame[0], frame[1]);
        fz::Check(id <= C2D2_MAX_SPRITESETS, "the id is 0 or names a slot", id);
        if (id == 0) {
            fz::Check(C2D2_FindSpriteset(IMAGE_PATH) == 0, "a refused load leaves no slot behind");
            continue;
        }
        CheckLoadedSlot(id, frame[0], frame[1]);
        C2D2_FreeSpriteset(id);
        const C2D2_Spriteset& slot = c2d2.spritesets[id - 1];
        fz::Check(slot.image == nullptr && slot.masks == nullptr && slot.useCount == 0,
                  "the freed slot is empty");
    }
    return 0;
}
