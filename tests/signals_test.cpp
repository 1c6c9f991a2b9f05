// SIGINT and SIGTERM end the game on every screen, by the signal's own status, also during a pause and a wait
// for the score file's lock, and never before a pass is saved; a reader of the output that went away does
// not end it; the window-close request keeps its rules (the title ignores it). Every case runs the game in a
// process of its own and sends it the signal from outside.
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

#include "c2d2.h"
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
    int frames[2], log[2];
    ASSERT_EQ(pipe(frames), 0);
    ASSERT_EQ(pipe(log), 0);
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(frames[0]);
        close(log[0]);
        DefaultEndSignals();
        // The game's output into a pipe, fully buffered as into a file or the launcher's pipe: what the
        // game printed reaches it only if the game flushes before the signal ends it.
        dup2(log[1], 1);
        close(log[1]);
        static char buffer[1 << 16];
        setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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
    close(log[1]);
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
    std::string printed;
    while (ReadLine(log[0], line, 0)) printed += line + "\n";
    close(log[0]);
    EXPECT_TRUE(ending.signalled && ending.number == c.sig) << Describe(ending);
    // What the start-up printed long before the signal came.
    EXPECT_NE(printed.find("Iniciou a Dazid2D 2 com sucesso\n"), std::string::npos)
        << "expected the start-up's lines in the output, came:\n"
        << printed;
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

namespace {

// Starts the built game in the current folder with its output line-buffered into the pipe's write end; its
// process id. The read end stays with the caller alone.
pid_t StartExecutable(const int (&pipeEnds)[2]) {
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        DefaultEndSignals();
        signal(SIGHUP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        dup2(pipeEnds[1], 1);
        std::string game = std::string(CORVANE_BINARY_DIR) + "/corvane";
        execlp("stdbuf", "stdbuf", "-oL", game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

}  // namespace

// A signal that arrives in the frame that shows "Voce passou de nivel!" ends the game only after the pass
// was saved, for each of the signals that end it (a terminal's Ctrl-C, kill, a hang-up).
TEST(EndSignalAfterAPass, ThePassIsSavedBeforeTheGameEnds) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        tst::GameDir dir;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DefaultEndSignals();
            signal(SIGHUP, SIG_DFL);
            dup2(open("/dev/null", O_WRONLY), 1);
            tst::RunGameWith([sig](tst::KeyScript& keys) {
                keys.Tap(SDLK_RETURN);
                keys.Tap(SDLK_1);
                int win = keys.PassLevel(1);
                tst::AtFrame(win, [sig] { kill(getpid(), sig); });
            });
            _exit(2);  // the signal must have ended the game
        }
        Ending ending = AwaitEnd(child, 60);
        EXPECT_TRUE(ending.signalled && ending.number == sig) << Describe(ending);
        EXPECT_EQ(tst::ReadFile(dir.FilesPath() + "/highscore.bsc"), "1\n0\n0\n0\n");
    }
}

// A game that waits at start-up for the score file's lock, which another game holds, says so in its log,
// and SIGINT or SIGTERM ends it at once.
TEST(EndSignalExecutable, EndsAGameWaitingForTheScoreFilesLock) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        tst::GameDir dir;
        ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "3\n0\n0\n0\n"));
        unsigned held = C2D2_OpenSaveFile("./files/highscore.bsc");
        ASSERT_NE(held, 0u);
        int log[2];
        ASSERT_EQ(pipe(log), 0);
        pid_t child = StartExecutable(log);
        ASSERT_GE(child, 0);
        close(log[1]);
        const std::string waiting =
            "A Dazid2D 2 está aguardando o arquivo ./files/highscore.bsc, travado por outro programa.";
        std::string line;
        bool announced = false;
        while (!announced && ReadLine(log[0], line, 30)) announced = line == waiting;
        EXPECT_TRUE(announced) << "no line saying that the game waits for the lock";
        ASSERT_EQ(kill(child, sig), 0);
        auto sent = std::chrono::steady_clock::now();
        Ending ending = AwaitEnd(child, 10);
        auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        close(log[0]);
        C2D2_CloseSaveFile(held);
        EXPECT_TRUE(ending.signalled && ending.number == sig) << Describe(ending);
        EXPECT_LT(took.count(), 1000) << "the waiting game did not end at once";
        EXPECT_EQ(tst::ReadFile("files/highscore.bsc"), "3\n0\n0\n0\n");
    }
}

// A game whose output goes to a pipe that nobody reads any more (corvane | head -n 3) runs on: the lines
// are lost, the game is not. SIGTERM still ends it.
TEST(EndSignalExecutable, APipeWithoutReaderDoesNotEndTheGame) {
    tst::GameDir dir;
    int log[2];
    ASSERT_EQ(pipe(log), 0);
    pid_t child = StartExecutable(log);
    ASSERT_GE(child, 0);
    close(log[1]);
    close(log[0]);
    // The start-up has read the score file (and made it) once every image and sound is loaded.
    bool started = false;
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 3000 && !started && ended == 0; wait++) {
        started = !tst::ReadFile("files/highscore.bsc").empty();
        ended = waitpid(child, &status, WNOHANG);
        usleep(10000);
    }
    EXPECT_TRUE(started) << "the game did not come to its score file";
    if (ended == 0) {
        usleep(500000);
        ended = waitpid(child, &status, WNOHANG);
    }
    EXPECT_EQ(ended, 0) << "the game ended: "
                        << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status))
                                                : "by itself, status " + std::to_string(WEXITSTATUS(status)));
    if (ended == 0) {
        ASSERT_EQ(kill(child, SIGTERM), 0);
        Ending ending = AwaitEnd(child, 10);
        EXPECT_TRUE(ending.signalled && ending.number == SIGTERM) << Describe(ending);
    }
}
