// SIGINT and SIGTERM end the game on every screen, by the signal's own status, also during a pause; the
// window-close request keeps its rules (the title ignores it). Every case runs the game in a process of its
// own and sends it the signal from outside.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "key_script.h"
#include "test_support.h"
#include "title.h"

namespace {

// How a child process ended: by a signal (its number), or with an exit status, or not within the wait.
struct Ending {
    bool signalled = false;
    int number = 0;     // the signal, or the exit status
    bool hung = false;  // still running after the wait, then killed
};

std::string Describe(const Ending& ending) {
    if (ending.hung) return "still running long after the signal";
    return (ending.signalled ? "ended by signal " : "exited with status ") + std::to_string(ending.number);
}

// Waits up to seconds for the child to end, then kills it.
Ending AwaitEnd(pid_t child, int seconds) {
    Ending ending;
    int status = 0;
    for (int waited = 0; waited < seconds * 100; waited++) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ending.signalled = WIFSIGNALED(status);
            ending.number = ending.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
            return ending;
        }
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ending.hung = true;
    return ending;
}

// The next line from a descriptor, waiting up to seconds; false at its end or after the wait.
bool ReadLine(int fd, std::string& line, int seconds) {
    line.clear();
    for (;;) {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, seconds * 1000) != 1) return false;
        char c;
        if (read(fd, &c, 1) != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
}

// The child's side: the end signals as a terminal leaves them for a program in the foreground.
void DefaultEndSignals() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

struct ScreenCase {
    const char* name;
    std::function<void(tst::KeyScript&)> keys;  // the keys that lead to the screen
    int signalFrame;                            // the signal is sent once this frame is presented
    int sig;
    bool noFrameAfter;  // a pause follows the frame: not one more frame may be presented
};

// Enter on the title's second entry: the credits frame is frame 4, then the five-second pause.
void ToCredits(tst::KeyScript& keys) {
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);
}
void ToLevelSelect(tst::KeyScript& keys) {
    keys.Tap(SDLK_RETURN);
}
void ToLevelOne(tst::KeyScript& keys) {
    keys.Tap(SDLK_RETURN);
    keys.Tap(SDLK_1);
}
// The close request on the title changes nothing: the game runs on, and the signal still ends it.
void CloseRequestOnTitle(tst::KeyScript&) {
    tst::AtFrame(2, [] { tst::PushQuit(); });
}

const ScreenCase SCREEN_CASES[] = {
    {"TitleSigint", [](tst::KeyScript&) {}, 3, SIGINT, false},
    {"TitleSigterm", [](tst::KeyScript&) {}, 3, SIGTERM, false},
    {"TitleAfterCloseRequest", CloseRequestOnTitle, 6, SIGTERM, false},
    {"CreditsPauseSigint", ToCredits, 4, SIGINT, true},
    {"CreditsPauseSigterm", ToCredits, 4, SIGTERM, true},
    {"LevelSelectSigterm", ToLevelSelect, 6, SIGTERM, false},
    {"LevelOneSigint", ToLevelOne, 8, SIGINT, false},
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class EndSignal : public ::testing::TestWithParam<ScreenCase> {};

// The game, run in a child on the real clock, reports every frame it presents; the signal goes to it once
// the case's frame is presented.
TEST_P(EndSignal, EndsTheGameByTheSignalsStatus) {
    const ScreenCase& c = GetParam();
    tst::GameDir dir;
    int frames[2];
    ASSERT_EQ(pipe(frames), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(frames[0]);
        DefaultEndSignals();
        dup2(open("/dev/null", O_WRONLY), 1);
        tst::InstallScript();
        tst::KeyScript keys;
        c.keys(keys);
        tst::EveryFrame([&](int frame) {
            std::string line = std::to_string(frame) + "\n";
            if (write(frames[1], line.data(), line.size()) != ssize_t(line.size())) _exit(3);
        });
        int result = RunGame();
        _exit(result == 0 ? 2 : 4);  // the game must not end by itself here
    }
    close(frames[1]);
    std::string line;
    int last = 0;
    while (last < c.signalFrame && ReadLine(frames[0], line, 30)) last = std::stoi(line);
    ASSERT_EQ(last, c.signalFrame) << "the game did not reach the frame";
    // Into the pause that follows the frame (a signal sent before it would end the game at the frame's
    // event pump).
    if (c.noFrameAfter) usleep(300000);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(child, c.sig), 0);
    Ending ending = AwaitEnd(child, 10);
    auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    while (ReadLine(frames[0], line, 0)) last = std::stoi(line);
    close(frames[0]);
    EXPECT_TRUE(ending.signalled && ending.number == c.sig) << Describe(ending);
    if (c.noFrameAfter) {
        EXPECT_EQ(last, c.signalFrame) << "the game went on after the pause";
        // The pause had five seconds to run when the signal came; it must not have waited them out.
        EXPECT_LT(took.count(), 4000) << "the game ended only when the pause was over";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EndSignal, ::testing::ValuesIn(SCREEN_CASES),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// The real executable, as a terminal or a logout would end it: once its start-up has loaded everything,
// SIGINT and SIGTERM each end it by their own status.
TEST(EndSignalExecutable, EndsTheInstalledGameFromTheTitle) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        tst::GameDir dir;
        int log[2];
        ASSERT_EQ(pipe(log), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(log[0]);
            DefaultEndSignals();
            dup2(log[1], 1);
            std::string game = std::string(CORVANE_BINARY_DIR) + "/corvane";
            // Line-buffered, so the parent sees each log line as it is printed.
            execlp("stdbuf", "stdbuf", "-oL", game.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(log[1]);
        std::string line;
        bool loaded = false;
        while (!loaded && ReadLine(log[0], line, 30)) loaded = line.rfind("Carregou a música", 0) == 0;
        EXPECT_TRUE(loaded) << "the start-up did not load the music";
        ASSERT_EQ(kill(child, sig), 0);
        Ending ending = AwaitEnd(child, 10);
        close(log[0]);
        EXPECT_TRUE(ending.signalled && ending.number == sig) << Describe(ending);
    }
}

}  // namespace
