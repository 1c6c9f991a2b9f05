// The cost of a scaled window and of full screen against the unscaled 800x640 window, side by side in one
// run on the X screen the program is started on: rounds that visit every size in turn, the CPU time of each
// frame (every thread, the rasteriser's too) from the first draw to the present, frame reuse on. On OpenGL
// the scaling step's own cost is measured as what one more present of the frame adds: one more scaled blit
// (a textured quad over the frame's rectangle, to the renderer) and the bars.
// Usage: scale_bench opengl|software
#include <GL/gl.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_table.h"
#include "c2d2.h"
#include "core/c2d2_state.h"

namespace {

const int GAME_WIDTH = 800, GAME_HEIGHT = 640;
const int ROUNDS = 5, WARM_FRAMES = 4, FRAMES = 30;

struct Config {
    std::string name;
    int mode, width, height;
    std::vector<double> frameMs, twicePresentedMs;
};

unsigned title, cursor, archer;
int frameNumber;
bool opengl;
bool presentAgain;

// Runs inside the sync after the layer's own present, before the swap: presents the frame once more.
void PresentAgain() {
    if (presentAgain) C2D2GL_PresentFrame();
}

// One frame of a title-like scene that changes a little each frame, as the game's screens do; on OpenGL,
// presented twice when asked (the second present costs what the scaling step costs).
double Frame(int presents) {
    const double start = bench::ProcessCpuMs();
    C2D2_DrawSprite(title, 0, 0, 0);
    C2D2_DrawSprite(cursor, 0, 300, 187 + 50 * (frameNumber / 8 % 3));
    const int turn = frameNumber % 5;
    const int xs[4] = {500 + turn, 596, 590 - turn, 494};
    const int ys[4] = {400, 404 + turn, 500, 496 - turn};
    C2D2_DrawSpriteEffect(archer, 0, xs, ys, 255, 220, 200, 230);
    frameNumber++;
    presentAgain = presents > 1;
    C2D2_Sync(250);
    if (opengl) glFinish();
    return bench::ProcessCpuMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "opengl") != 0 && std::strcmp(argv[1], "software") != 0)) {
        std::fprintf(stderr, "usage: scale_bench opengl|software\n");
        return 2;
    }
    opengl = std::strcmp(argv[1], "opengl") == 0;
    const std::string backend = opengl ? "OpenGL" : "software";
    // The layer's log goes to /dev/null; the rows go to the original standard output.
    FILE* rows = fdopen(dup(1), "w");
    if (rows == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr) return 2;
    bench::UseOutput(rows);
    if (!C2D2_Init(GAME_WIDTH, GAME_HEIGHT, C2D2_SCREEN_WINDOW,
                   opengl ? C2D2_RENDERER_OPENGL : C2D2_RENDERER_SOFTWARE, "scale_bench")) {
        bench::Row(backend + " scaling", "did not start", "-", "-", false);
        return 1;
    }
    title = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/splash.jpg", GAME_WIDTH, GAME_HEIGHT);
    cursor = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/splashMenu.png", 0, 0);
    archer = C2D2_CarregaSPriteset(CORVANE_SOURCE_DIR "/files/corvane.png", 96, 96);
    if (opengl) C2D2_SetSyncCallback(PresentAgain);
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int screenWidth = info->current_w, screenHeight = info->current_h;
    std::vector<Config> configs = {
        {"window 800x640 (unscaled)", C2D2_SCREEN_WINDOW, GAME_WIDTH, GAME_HEIGHT, {}, {}},
        {bench::Format("full screen %dx%d", screenWidth, screenHeight), C2D2_SCREEN_FULL, 0, 0, {}, {}},
        {bench::Format("window %dx%d", screenWidth, screenHeight), C2D2_SCREEN_WINDOW, screenWidth,
         screenHeight, {}, {}},
    };
    if (screenWidth > 1920)
        configs.push_back({"window 1920x1080", C2D2_SCREEN_WINDOW, 1920, 1080, {}, {}});
    for (int round = 0; round < ROUNDS; round++) {
        for (Config& config : configs) {
            C2D2_SetWindow(config.mode, config.width, config.height);
            for (int i = 0; i < WARM_FRAMES; i++) Frame(1);
            for (int i = 0; i < FRAMES; i++) {
                config.frameMs.push_back(Frame(1));
                if (opengl && c2d2.view.scaled) config.twicePresentedMs.push_back(Frame(2));
            }
        }
    }
    const double unscaled = bench::Median(configs[0].frameMs);
    bench::InfoRow(bench::Format("%s frame, %s", backend.c_str(), configs[0].name.c_str()),
                   bench::Format("%.2f ms CPU", unscaled));
    for (size_t i = 1; i < configs.size(); i++) {
        const Config& config = configs[i];
        const double frame = bench::Median(config.frameMs);
        bench::Row(bench::Format("%s frame, %s", backend.c_str(), config.name.c_str()),
                   bench::Format("%.2f ms CPU", frame), bench::Format("unscaled frame %.2f ms", unscaled),
                   bench::Format("%.2fx", frame / unscaled), std::string("info"));
        if (config.twicePresentedMs.empty()) continue;
        const double step = bench::Median(config.twicePresentedMs) - frame;
        bench::Row(bench::Format("%s scaling step (one scaled blit and the bars), %s", backend.c_str(),
                                 config.name.c_str()),
                   bench::Format("%.2f ms CPU", step), bench::Format("unscaled frame %.2f ms", unscaled),
                   bench::Format("%.2fx", step / unscaled), std::string("info"));
    }
    bench::Note(bench::Format("%s scaling: %d rounds over every size, %d frames each, medians; frame reuse %s",
                              backend.c_str(), ROUNDS, FRAMES, c2d2.reuse.on ? "on" : "off"));
    C2D2_Shutdown();
    return 0;
}
