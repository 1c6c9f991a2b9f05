// The cost of a scaled window and of full screen against the unscaled 800x640 window, side by side in one
// run on the X screen the program is started on: rounds that visit every size in turn, the CPU time of each
// frame (every thread, the rasteriser's too) from the first draw to the present, frame reuse on. At each
// size, frames in turns: a plain frame, one that runs the layer's scaling step once more (the step's own
// cost), and on OpenGL one that draws one textured full-screen quad of the window's size with plain OpenGL
// in the same context (what the step is held to) and one that scales the frame by one nearest framebuffer
// blit into its rectangle (the other way to scale it, without its bars); the turn's order rotates, and each
// extra is the difference to the plain frame of its own turn, so that load meets them all alike.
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
const int ROUNDS = 5, WARM_FRAMES = 4, TURNS = 30;

struct Config {
    std::string name;
    int mode, width, height;
    std::vector<double> frameMs, stepMs, quadMs, blitMs;
    bool scaled;
    int shownWidth, shownHeight;  // the window's size as opened
};

// What a frame does after the layer's own present, before the swap.
enum class Extra { None, Step, Quad, Blit };

unsigned title, cursor, archer;
int frameNumber;
bool opengl;
Extra extra;
GLuint quadTexture;

// A texture of the game's size with a pattern in every texel, sampled by nearest pixel like the frame's.
void MakeQuadTexture() {
    std::vector<uint32_t> texels(size_t(GAME_WIDTH) * GAME_HEIGHT);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    glGenTextures(1, &quadTexture);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, quadTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GAME_WIDTH, GAME_HEIGHT, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels.data());
    glPopAttrib();
}

// One opaque textured quad over the whole window, in the window's back buffer, every state it changes put
// back afterwards.
void DrawFullScreenQuad() {
    const C2D2_ViewState& view = c2d2.view;
    if (c2d2.gl.framebufferCalls.bind != nullptr) c2d2.gl.framebufferCalls.bind(GL_FRAMEBUFFER, 0);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, view.windowWidth, view.windowHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, quadTexture);
    // The texel as it is, the cheapest texturing there is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(1, 0), glVertex2f(1, 0);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(0, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    C2D2GL_BindTarget();
}

// The offscreen frame scaled into its rectangle of the window by one nearest blit, turned the right way up
// (it lies upside down in OpenGL's terms).
void BlitFrame() {
    const C2D2_ViewState& view = c2d2.view;
    const C2D2_GLFramebufferCalls& fb = c2d2.gl.framebufferCalls;
    fb.bind(GL_READ_FRAMEBUFFER, c2d2.gl.frameFramebuffer);
    fb.bind(GL_DRAW_FRAMEBUFFER, 0);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_SCISSOR_TEST);
    const int top = view.windowHeight - view.top;
    fb.blit(0, 0, view.gameWidth, view.gameHeight, view.left, top, view.left + view.width, top - view.height,
            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glPopAttrib();
    C2D2GL_BindTarget();
}

// Runs inside the sync after the layer's own present, before the swap.
void AfterPresent() {
    if (extra == Extra::Step) {
        if (opengl)
            C2D2GL_PresentFrame();
        else
            C2D2SW_PresentFrame();
    } else if (extra == Extra::Quad) {
        DrawFullScreenQuad();
    } else if (extra == Extra::Blit) {
        BlitFrame();
    }
}

// One frame of a title-like scene that changes a little each frame, as the game's screens do, with the
// extra asked for.
double Frame(Extra what) {
    const double start = bench::ProcessCpuMs();
    C2D2_DrawSprite(title, 0, 0, 0);
    C2D2_DrawSprite(cursor, 0, 300, 187 + 50 * (frameNumber / 8 % 3));
    const int turn = frameNumber % 5;
    const int xs[4] = {500 + turn, 596, 590 - turn, 494};
    const int ys[4] = {400, 404 + turn, 500, 496 - turn};
    C2D2_DrawSpriteEffect(archer, 0, xs, ys, 255, 220, 200, 230);
    frameNumber++;
    extra = what;
    C2D2_Sync(250);
    if (opengl) glFinish();
    return bench::ProcessCpuMs() - start;
}

// One turn at the current size: the plain frame and the extras that apply, in an order that rotates with
// the turn's number.
void Turn(Config& config, int number) {
    std::vector<Extra> order = {Extra::None};
    if (config.scaled) order.push_back(Extra::Step);
    if (opengl) order.push_back(Extra::Quad);
    if (opengl && config.scaled) order.push_back(Extra::Blit);
    double ms[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < order.size(); i++) {
        const Extra what = order[(i + size_t(number)) % order.size()];
        ms[int(what)] = Frame(what);
    }
    config.frameMs.push_back(ms[int(Extra::None)]);
    if (config.scaled) config.stepMs.push_back(ms[int(Extra::Step)] - ms[int(Extra::None)]);
    if (opengl) config.quadMs.push_back(ms[int(Extra::Quad)] - ms[int(Extra::None)]);
    if (opengl && config.scaled) config.blitMs.push_back(ms[int(Extra::Blit)] - ms[int(Extra::None)]);
}

std::string Ms(double ms) {
    return bench::Format("%.2f ms CPU", ms);
}

std::string Times(double ratio) {
    return bench::Format("%.2fx", ratio);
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
    if (opengl) MakeQuadTexture();
    C2D2_SetSyncCallback(AfterPresent);
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const int screenWidth = info->current_w, screenHeight = info->current_h;
    std::vector<Config> configs = {
        {"window 800x640 (unscaled)", C2D2_SCREEN_WINDOW, GAME_WIDTH, GAME_HEIGHT, {}, {}, {}, {}, false, 0, 0},
        {bench::Format("full screen %dx%d", screenWidth, screenHeight), C2D2_SCREEN_FULL, 0, 0, {}, {}, {}, {}, false, 0, 0},
    };
    if (screenWidth != GAME_WIDTH || screenHeight != GAME_HEIGHT)
        configs.push_back({bench::Format("window %dx%d", screenWidth, screenHeight), C2D2_SCREEN_WINDOW,
                           screenWidth, screenHeight, {}, {}, {}, {}, false, 0, 0});
    if (screenWidth > 1920)
        configs.push_back({"window 1920x1080", C2D2_SCREEN_WINDOW, 1920, 1080, {}, {}, {}, {}, false, 0, 0});
    for (int round = 0; round < ROUNDS; round++) {
        for (Config& config : configs) {
            C2D2_SetWindow(config.mode, config.width, config.height);
            config.scaled = c2d2.view.scaled;
            config.shownWidth = c2d2.view.windowWidth;
            config.shownHeight = c2d2.view.windowHeight;
            for (int i = 0; i < WARM_FRAMES; i++) Frame(Extra::None);
            for (int i = 0; i < TURNS; i++) Turn(config, i);
        }
    }
    const double unscaled = bench::Median(configs[0].frameMs);
    const std::string against = bench::Format("unscaled frame %.2f ms", unscaled);
    for (size_t i = 0; i < configs.size(); i++) {
        const Config& config = configs[i];
        const std::string where = backend + ", " + config.name;
        const double frame = bench::Median(config.frameMs);
        if (i == 0)
            bench::InfoRow("frame, " + where, Ms(frame));
        else
            bench::Row("frame, " + where, Ms(frame), against, Times(frame / unscaled), std::string("info"));
        double step = 0, quad = 0;
        if (config.scaled) {
            step = bench::Median(config.stepMs);
            bench::Row("scaling step alone, " + where, Ms(step), against, Times(step / unscaled),
                       std::string("info"));
        }
        if (opengl) {
            quad = bench::Median(config.quadMs);
            bench::Row(bench::Format("one textured full-screen quad (%dx%d, plain OpenGL), ", config.shownWidth,
                                     config.shownHeight) +
                           where,
                       Ms(quad), against, Times(quad / unscaled), std::string("info"));
        }
        if (!config.scaled || !opengl) continue;
        // The step draws the frame's rectangle as one quad and clears the bars; the quad covers them both.
        bench::Row("scaling step / full-screen quad, " + where, Ms(step),
                   bench::Format("quad %.2f ms; target <= 1.00x", quad), Times(step / quad), step <= quad);
        const double blit = bench::Median(config.blitMs);
        bench::Row("one nearest blit of the frame into its rectangle (no bars), " + where, Ms(blit), against,
                   Times(blit / unscaled), std::string("info"));
        bench::Row("scaling step / nearest blit, " + where, Ms(step), bench::Format("blit %.2f ms", blit),
                   Times(step / blit), std::string("info"));
    }
    bench::Note(bench::Format("%s scaling: %d rounds over every size, %d turns each (a plain frame, the "
                              "scaling step once more%s, in rotating order), medians; frame reuse %s",
                              backend.c_str(), ROUNDS, TURNS, opengl ? ", one full-screen quad, one nearest blit" : "",
                              c2d2.reuse.on ? "on" : "off"));
    C2D2_SetSyncCallback(nullptr);
    if (opengl) glDeleteTextures(1, &quadTexture);
    C2D2_Shutdown();
    return 0;
}
