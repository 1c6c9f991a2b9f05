// Scripted runs of the whole game and the frames they present.
#include <cstdlib>

#include "c2d2.h"
#include "key_script.h"
#include "language.h"
#include "title.h"

namespace tst {

GameRun RunGameWith(const std::function<void(KeyScript&)>& keys, int renderer, int frameLimit,
                    const std::string& language) {
    if (!UseLanguage(language.c_str())) {
        ADD_FAILURE() << "the game cannot play in " << language << " here";
        return GameRun();
    }
    UseFakeClock(true);
    InstallScript();
    SetFrameLimit(frameLimit);
    KeyScript script;
    keys(script);
    StdoutCapture capture;
    capture.Start();
    GameRun run;
    if (renderer == C2D2_RENDERER_OPENGL) {
        // The window opens on the X display, whatever video driver an earlier test of the process chose.
        unsetenv("SDL_VIDEODRIVER");
        run.result = RunGame();
    } else {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        run.result = C2D2_Init(800, 640, C2D2_SCREEN_WINDOW, C2D2_RENDERER_SOFTWARE, "Corvane")
                         ? RunGameScreens()
                         : -2;
        unsetenv("SDL_VIDEODRIVER");
    }
    run.log = capture.Stop();
    run.frames = FrameNumber();
    run.delays = FakeDelays();
    run.lastPress = script.lastPress;
    // The next run starts from frame 0 with nothing scheduled, in Portuguese.
    ResetScript();
    UseLanguage("pt");
    return run;
}

FrameGrabber::FrameGrabber(const std::vector<int>& wanted) {
    for (int n : wanted) AtFrame(n, [this, n] { frames[n] = ReadFrame(); });
}

const Image& FrameGrabber::operator[](int frame) const {
    static const Image none;
    auto it = frames.find(frame);
    return it == frames.end() ? none : it->second;
}

}  // namespace tst
