// The player's screen settings file and the command line's screen mode, and the mouse in game pixels in a
// scaled window, on the software renderer under the dummy video driver (whose desktop is 1024x768).
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "c2d2.h"
#include "screen_settings.h"
#include "test_support.h"

namespace {

struct Window {
    int mode, width, height;
};

// Starts the layer in an 800x640 window, as the game does, and returns the start-up's log.
void Start() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    tst::StdoutCapture capture;
    capture.Start();
    const bool started = C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "test");
    const std::string log = capture.Stop();
    ASSERT_TRUE(started) << log;
}

void Stop() {
    tst::StdoutCapture capture;
    capture.Start();
    C2D2_SetWindowCallback(nullptr);
    C2D2_Shutdown();
    capture.Stop();
    unsetenv("SDL_VIDEODRIVER");
    screenModeForRun = -1;
}

Window Current() {
    Window window = {-1, 0, 0};
    C2D2_GetWindow(&window.mode, &window.width, &window.height);
    return window;
}

const std::string DAMAGED = "O arquivo de tela ./files/screen.cfg está danificado. Ele será ignorado.\n";
const std::string UNREADABLE = "Não foi possível ler o arquivo de tela ./files/screen.cfg. Ele será ignorado.\n";

// What the file holds (null: no file; "/": a folder in its place, which cannot be read), the command line's
// mode, the one log line expected and the window that results (for full screen, the size it goes back to).
struct Case {
    const char* file;
    int modeForRun;
    const std::string& line;
    Window expected;
};

const std::string NONE;

TEST(ScreenSettings, TheFileAndTheCommandLineChooseTheWindow) {
    const Case cases[] = {
        {nullptr, -1, NONE, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"window 1000 700\n", -1, NONE, {C2D2_SCREEN_WINDOW, 1000, 700}},
        {"fullscreen 1000 700\n", -1, NONE, {C2D2_SCREEN_FULL, 1000, 700}},
        {"fullscreen 1000 700", C2D2_SCREEN_WINDOW, NONE, {C2D2_SCREEN_WINDOW, 1000, 700}},
        {"window 1000 700\n", C2D2_SCREEN_FULL, NONE, {C2D2_SCREEN_FULL, 1000, 700}},
        {nullptr, C2D2_SCREEN_FULL, NONE, {C2D2_SCREEN_FULL, 800, 640}},
        {"window 1000\n", -1, DAMAGED, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"tela 1000 700\n", C2D2_SCREEN_FULL, DAMAGED, {C2D2_SCREEN_FULL, 800, 640}},
        {"window 0 700\n", -1, DAMAGED, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"window 1000 99999\n", -1, DAMAGED, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"window 1000 700 1\n", -1, DAMAGED, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"", -1, DAMAGED, {C2D2_SCREEN_WINDOW, 800, 640}},
        {"/", -1, UNREADABLE, {C2D2_SCREEN_WINDOW, 800, 640}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.file ? c.file : "(no file)") + " mode " + std::to_string(c.modeForRun);
        tst::GameDir dir(false);
        const std::string path = dir.FilesPath() + "/screen.cfg";
        if (c.file != nullptr && std::string(c.file) == "/") {
            mkdir(path.c_str(), 0755);
        } else if (c.file != nullptr) {
            ASSERT_TRUE(tst::WriteFile(path, c.file));
        }
        Start();
        screenModeForRun = c.modeForRun;
        tst::StdoutCapture capture;
        capture.Start();
        StartScreenSettings();
        EXPECT_EQ(c.line, capture.Stop()) << name;
        const Window window = Current();
        EXPECT_EQ(c.expected.mode, window.mode) << name;
        EXPECT_EQ(c.expected.width, window.width) << name;
        EXPECT_EQ(c.expected.height, window.height) << name;
        // Starting writes nothing: the command line's mode is for this run only.
        if (c.file == nullptr) {
            EXPECT_EQ("", tst::ReadFile(path)) << name;
        } else if (std::string(c.file) != "/") {
            EXPECT_EQ(c.file, tst::ReadFile(path)) << name;
        }
        Stop();
    }
}

// The player's switches and resizes are written as they come, and a later start comes back to them.
TEST(ScreenSettings, SwitchesAndResizesAreKeptForTheNextStart) {
    tst::GameDir dir(false);
    const std::string path = dir.FilesPath() + "/screen.cfg";
    Start();
    StartScreenSettings();
    SDL_Event event = {};
    event.type = SDL_VIDEORESIZE;
    event.resize.w = 1000;
    event.resize.h = 700;
    SDL_PushEvent(&event);
    C2D2_PumpEvents();
    EXPECT_EQ("window 1000 700\n", tst::ReadFile(path));
    event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&event);
    C2D2_PumpEvents();
    EXPECT_EQ("fullscreen 1000 700\n", tst::ReadFile(path));
    EXPECT_EQ(1024, SDL_GetVideoSurface()->w) << "full screen covers the dummy desktop";
    Stop();
    Start();
    StartScreenSettings();
    const Window window = Current();
    EXPECT_EQ(C2D2_SCREEN_FULL, window.mode);
    EXPECT_EQ(1000, window.width);
    EXPECT_EQ(700, window.height);
    Stop();
}

// In a 1000x700 window the frame is 875x700 from x 62: window positions map to the game's pixel under them,
// and positions in the bars to the nearest pixel of the frame's edge.
TEST(ScreenSettings, TheMouseReadsInGamePixels) {
    Start();
    ASSERT_TRUE(C2D2_SetWindow(C2D2_SCREEN_WINDOW, 1000, 700));
    const struct {
        int x, y, gameX, gameY;
    } cases[] = {
        {62, 0, 0, 0},        {61, 10, 0, 9},       {500, 350, 400, 320}, {936, 699, 799, 639},
        {937, 350, 799, 320}, {999, 350, 799, 320}, {63, 1, 0, 0},        {64, 2, 1, 1},
    };
    for (const auto& c : cases) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = Uint16(c.x);
        event.motion.y = Uint16(c.y);
        SDL_PushEvent(&event);
        C2D2_PumpEvents();
        EXPECT_EQ(c.gameX, C2D2_GetMouse()->x) << "window x " << c.x;
        EXPECT_EQ(c.gameY, C2D2_GetMouse()->y) << "window y " << c.y;
    }
    Stop();
}

}  // namespace
