// The key legend of the level background: the real game draws each of the four levels while aiming, and
// no obstacle, target, archer or heads-up text may cover the legend on any of them.
#include <algorithm>
#include <string>

#include "key_script.h"
#include "levels.h"
#include "test_support.h"
#include "title.h"

namespace {

struct Box {
    int x0, y0, x1, y1;  // x1 and y1 exclusive
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    std::string Name() const {
        return "(" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" + std::to_string(x1) + ", " +
               std::to_string(y1) + ")";
    }
};

tst::Image Crop(const tst::Image& image, const Box& box) {
    tst::Image part = tst::MakeImage(box.x1 - box.x0, box.y1 - box.y0);
    for (int y = box.y0; y < box.y1; y++)
        std::copy(image.At(box.x0, y), image.At(box.x0, y) + part.width * 4, part.At(0, y - box.y0));
    return part;
}

// The legend's key caps and labels are the only light ink in the lower part of the background, where
// the scene is dark ground: their bounding box, one pixel wider on every side.
Box LegendBox(const tst::Image& background) {
    Box box{background.width, background.height, 0, 0};
    for (int y = 560; y < background.height; y++) {
        for (int x = 0; x < background.width; x++) {
            const uint8_t* p = background.At(x, y);
            if ((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 < 170) continue;
            box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
                   std::max(box.y1, y + 1)};
        }
    }
    if (box.Empty()) return box;
    return {std::max(0, box.x0 - 1), std::max(0, box.y0 - 1), std::min(background.width, box.x1 + 1),
            std::min(background.height, box.y1 + 1)};
}

int DifferingPixels(const tst::Image& a, const tst::Image& b, const Box& box) {
    int n = 0;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++) n += !tst::PixelNear(a, x, y, b.Rgb(x, y), 24);
    return n;
}

}  // namespace

TEST(LevelLegend, NoLevelCoversTheKeyLegend) {
    const tst::Image background = tst::LoadImageFile(std::string(CORVANE_SOURCE_DIR) + "/files/fundo.jpg");
    ASSERT_EQ(800, background.width);
    const Box legend = LegendBox(background);
    ASSERT_FALSE(legend.Empty()) << "fundo.jpg carries no key legend at the foot of the screen";
    EXPECT_GE(legend.x1 - legend.x0, 400) << "a row of keys and what they do, found at " << legend.Name();

    // Every level is open; each is entered from the title menu, drawn for a few aiming frames and left
    // with Escape, which goes back to the title menu.
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "1\n1\n1\n0\n"));
    tst::KeyScript keys;
    tst::Image frames[LEVEL_COUNT];
    for (int level = 1; level <= LEVEL_COUNT; level++) {
        keys.Tap(SDLK_RETURN);
        keys.Tap(SDLKey(SDLK_0 + level));
        keys.Wait(2);
        tst::AtFrame(keys.frame - 1, [&frames, level] { frames[level - 1] = tst::ReadFrame(); });
        keys.Tap(SDLK_ESCAPE);
    }
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);
    tst::UseFakeClock(true);
    tst::InstallScript();
    tst::SetFrameLimit(keys.frame + 20);
    tst::StdoutCapture capture;
    capture.Start();
    EXPECT_EQ(0, RunGame());
    capture.Stop();

    for (int level = 1; level <= LEVEL_COUNT; level++) {
        SCOPED_TRACE("level " + std::to_string(level));
        const tst::Image& frame = frames[level - 1];
        ASSERT_EQ(800, frame.width) << "no frame was read back";
        // The frame is this level's: its target stands where the layout puts it.
        const LevelLayout& layout = GetLevelLayout(level);
        const Box target{layout.targetX, layout.targetY, layout.targetX + TARGET_WIDTH,
                         layout.targetY + TARGET_HEIGHT};
        EXPECT_GT(DifferingPixels(frame, background, target), 300) << "no target drawn at " << target.Name();
        EXPECT_TRUE(tst::ImagesMatch(Crop(frame, legend), Crop(background, legend), 12,
                                     "legend_level" + std::to_string(level)))
            << "something is drawn over the legend at " << legend.Name();
    }
}
