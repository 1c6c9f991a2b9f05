// Fault injection on the real game: every asset missing, cut short or of the wrong size; a folder the
// game cannot write; high-score files holding anything; no audio device; no display. Whatever the
// fault, the game must start, run every screen, report in the layer's own words and quit with 0;
// a start that cannot open a display ends with 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_images.h"
#include "key_script.h"
#include "permissions.h"
#include "scores.h"
#include "test_support.h"
#include "title.h"

namespace {

enum class Fault { Missing, Truncated, WrongSize };

struct AssetCase {
    const char* file;
    Fault fault;
    // What the log must hold for this fault (the layer's report), or empty when the file still loads.
    std::string line;
};

std::string LoaderLine(const std::string& file) {
    return "A função C2D2_CarregaSPriteset falhou ao carregar o arquivo ./files/" + file + ". Erro: ";
}
std::string GridLine(const std::string& file, const std::string& frame) {
    return "A imagem ./files/" + file + " não pode ser usada como fonte de sprites de tamanho " + frame +
           "\n.";
}
const std::string TEXTURE_LINE = "A imagem excede o limite de ";
const std::string FONT_LINE = "Não conseguir abrir a fonte do arquivo ./files/fonte3.png.\n";
const std::string FONT_SIZE_LINE =
    "As dimensões da fonte são inválidas. utilize um arquivo de 512x512 pixels, com as fontes numa matriz "
    "16x16.\n";
std::string SoundLine(const std::string& file) {
    return "Erro ao carregar o arquivo ./files/" + file + ".\n";
}

// A frame size as the loader's refusal writes it, "" for a single frame.
std::string FrameText(const tst::GameImage& image) {
    if (image.frameWidth == 0) return "";
    return std::to_string(image.frameWidth) + "x" + std::to_string(image.frameHeight);
}
const char* const GAME_SOUNDS[] = {"arrow-woosh_cut.wav", "enter.wav", "ZadoruViz.ogg"};

bool IsJpeg(const std::string& file) {
    return file.size() > 4 && file.substr(file.size() - 4) == ".jpg";
}

std::vector<AssetCase> AssetCases() {
    std::vector<AssetCase> cases;
    for (const tst::GameImage& image : tst::GAME_IMAGES) {
        if (image.font) continue;  // below
        cases.push_back({image.file, Fault::Missing, LoaderLine(image.file)});
        // A JPEG cut short still decodes (its missing end is filled in); a cut PNG is refused.
        cases.push_back({image.file, Fault::Truncated, IsJpeg(image.file) ? "" : LoaderLine(image.file)});
        cases.push_back({image.file, Fault::WrongSize,
                         image.frameWidth ? GridLine(image.file, FrameText(image)) : TEXTURE_LINE});
    }
    cases.push_back({"fonte3.png", Fault::Missing, LoaderLine("fonte3.png") + "%s" + FONT_LINE});
    cases.push_back({"fonte3.png", Fault::Truncated, LoaderLine("fonte3.png") + "%s" + FONT_LINE});
    cases.push_back({"fonte3.png", Fault::WrongSize, FONT_SIZE_LINE});
    for (const char* sound : GAME_SOUNDS) {
        for (Fault fault : {Fault::Missing, Fault::Truncated, Fault::WrongSize})
            cases.push_back({sound, fault, fault == Fault::Truncated ? "" : SoundLine(sound)});
    }
    return cases;
}

void PrintTo(const AssetCase& c, std::ostream* out) {
    const char* fault[] = {"missing", "truncated", "of the wrong size"};
    *out << c.file << " " << fault[int(c.fault)];
}

std::string CaseName(const ::testing::TestParamInfo<AssetCase>& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    const char* fault[] = {"Missing", "Truncated", "WrongSize"};
    return name + "_" + fault[int(info.param.fault)];
}

// Puts the fault in place of the linked asset.
void InjectFault(tst::GameDir& dir, const AssetCase& c) {
    std::string path = dir.FilesPath() + "/" + c.file;
    std::string real = tst::ReadFile(std::string(CORVANE_SOURCE_DIR) + "/files/" + c.file);
    ASSERT_FALSE(real.empty()) << "the game's " << c.file << " is missing from the checkout";
    ASSERT_EQ(0, unlink(path.c_str())) << path;
    if (c.fault == Fault::Truncated) {
        ASSERT_TRUE(tst::WriteFile(path, real.substr(0, real.size() / 2))) << path;
    } else if (c.fault == Fault::WrongSize) {
        // A size that fits no frame grid, or exceeds any texture for a single frame; the font half the
        // size its glyphs need.
        int width = 256, height = 256;
        for (const tst::GameImage& image : tst::GAME_IMAGES) {
            if (c.file != std::string(image.file) || image.font) continue;
            width = image.frameWidth ? image.frameWidth + 1 : 1;
            height = image.frameWidth ? image.frameHeight + 1 : 16385;
        }
        bool sound = std::string(c.file).find(".wav") != std::string::npos ||
                     std::string(c.file).find(".ogg") != std::string::npos;
        // A sound of the wrong size is an empty file; an image is a PNG of a size the game cannot use.
        ASSERT_TRUE(sound ? tst::WriteFile(path, "")
                          : tst::WritePng(tst::MakeImage(width, height, 0x808080FF), path));
    }
}

using tst::GameRun;
using tst::RunGameWith;

// Every screen in turn: the level selection, level 1 with one shot fired and flown out, back to the
// title with Escape, the credits, and the quit entry.
void EveryScreen(tst::KeyScript& keys) {
    keys.Tap(SDLK_RETURN);
    keys.Tap(SDLK_1);
    keys.Tap(SDLK_SPACE);  // force 0: the arrow drops from the archer and leaves the screen at the bottom
    keys.Wait(120);
    keys.Tap(SDLK_ESCAPE);
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);  // the credits, then the title again
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);  // quit
}

// Checks that a run went through every screen of EveryScreen and quit with 0.
void ExpectEveryScreenRan(const GameRun& run) {
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    EXPECT_NE(std::string::npos, run.log.find("\nRealizando lancamento...")) << "level 1 did not run";
    int creditPauses = 0;
    for (uint32_t delay : run.delays) creditPauses += delay == 5000;
    EXPECT_EQ(1, creditPauses) << "the credits show once, with their five seconds";
    ASSERT_FALSE(run.delays.empty());
    EXPECT_EQ(800u, run.delays.back()) << "the quit entry pauses last";
}

// Whether the log holds the expected report; "%s" in it stands for any text up to the rest.
bool LogHas(const std::string& log, const std::string& line) {
    size_t gap = line.find("%s");
    if (gap == std::string::npos) return log.find(line) != std::string::npos;
    size_t first = log.find(line.substr(0, gap));
    return first != std::string::npos && log.find(line.substr(gap + 2), first) != std::string::npos;
}

class AssetFault : public ::testing::TestWithParam<AssetCase> {};

TEST_P(AssetFault, GameRunsEveryScreenReportsAndQuits) {
    const AssetCase& c = GetParam();
    tst::GameDir dir;
    InjectFault(dir, c);
    if (HasFatalFailure()) return;
    GameRun run = RunGameWith(EveryScreen);
    ExpectEveryScreenRan(run);
    if (!c.line.empty()) {
        EXPECT_TRUE(LogHas(run.log, c.line)) << "expected the report\n"
                                             << c.line << "\nin the log:\n"
                                             << run.log;
    } else {
        // The damaged file still loads: no report about it.
        EXPECT_EQ(std::string::npos, run.log.find(LoaderLine(c.file))) << run.log;
        EXPECT_EQ(std::string::npos, run.log.find(SoundLine(c.file))) << run.log;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAsset, AssetFault, ::testing::ValuesIn(AssetCases()), CaseName);

// Level 1 passed with the solver's holds, then back to the title and quit.
void PassLevelOne(tst::KeyScript& keys) {
    keys.Tap(SDLK_RETURN);
    keys.Tap(SDLK_1);
    keys.PassLevel(1);
    keys.Tap(SDLK_ESCAPE);  // from the level selection back to the title
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_DOWN);
    keys.Tap(SDLK_RETURN);
}

const std::string SCORE_PATH = "files/highscore.bsc";

// The one line a lost save prints.
const char* const SAVE_LOST = "Não foi possível salvar os recordes no arquivo ./files/highscore.bsc.\n";

// How often text occurs in a log.
int Occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) count++;
    return count;
}

// A level passed into a folder that takes no file: the save is lost with one line saying so, the count
// stays in memory for the rest of the run, and the game goes on and quits.
TEST(UnwritableScore, ReadOnlyFilesFolderLosesTheSaveWithOneLine) {
    tst::GameDir dir;
    bestCounts[0] = bestCounts[1] = bestCounts[2] = bestCounts[3] = 0;
    ASSERT_EQ(0, chmod(dir.FilesPath().c_str(), 0555));
    GameRun run;
    {
        tst::PermissionBitsBind bind;
        int probe = open((dir.FilesPath() + "/probe").c_str(), O_WRONLY | O_CREAT, 0644);
        if (probe >= 0) close(probe);
        ASSERT_LT(probe, 0) << "the read-only folder took a file: the fault is not in place";
        run = RunGameWith(PassLevelOne);
    }
    chmod(dir.FilesPath().c_str(), 0755);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    EXPECT_EQ(1, bestCounts[0]) << "the new best stays in memory";
    struct stat info;
    EXPECT_NE(0, lstat(SCORE_PATH.c_str(), &info)) << "no score file can have been written";
    EXPECT_EQ(1, Occurrences(run.log, SAVE_LOST)) << run.log;
}

TEST(UnwritableScore, ScoreFileThatIsAFolderLosesTheSaveWithOneLine) {
    tst::GameDir dir;
    bestCounts[0] = bestCounts[1] = bestCounts[2] = bestCounts[3] = 0;
    ASSERT_EQ(0, mkdir(SCORE_PATH.c_str(), 0755));
    GameRun run = RunGameWith(PassLevelOne);
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    EXPECT_EQ(1, bestCounts[0]);
    struct stat info;
    ASSERT_EQ(0, lstat(SCORE_PATH.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << "the folder is left as it was";
    EXPECT_EQ(1, Occurrences(run.log, SAVE_LOST)) << run.log;
}

// Another game saved a best for level 2 while this one ran: passing level 1 keeps it in the file, and the
// level selection shows it at once.
TEST(TwoGames, ABestSavedByAnotherGameMeanwhileIsKeptAndShown) {
    tst::GameDir dir;
    bestCounts[0] = bestCounts[1] = bestCounts[2] = bestCounts[3] = 0;
    GameRun run = RunGameWith([&](tst::KeyScript& keys) {
        tst::AtFrame(1, [] { ASSERT_TRUE(tst::WriteFile(SCORE_PATH, "0\n6\n0\n0\n")); });
        PassLevelOne(keys);
    });
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    EXPECT_EQ("1\n6\n0\n0\n", tst::ReadFile(SCORE_PATH));
    EXPECT_EQ(6, bestCounts[1]);
    EXPECT_STREQ(" 6", bestCountText[1]);
}

struct ScoreFileCase {
    const char* name;
    std::string contents;
    int loaded[LEVEL_COUNT];      // the counts the game starts with
    std::string after;  // the file after level 1 is passed in one shot
};

// A best of 1 always improves level 1, except over a negative count, which no shot count can beat. A word
// that is no count (garbage) is passed over.
const ScoreFileCase SCORE_FILES[] = {
    {"Garbage",
     std::string("\x01\xff"
                 "abc\n12\n",
                 9),
     {12, 0, 0, 0},
     "1\n0\n0\n0\n"},
    {"Negative", "-5\n-1\n3\n0\n", {-5, -1, 3, 0}, "-5\n-1\n3\n0\n"},
    // A count too large for an int costs only its own level.
    {"TooLargeForAnInt", "99999999999\n5\n6\n7\n", {0, 5, 6, 7}, "1\n5\n6\n7\n"},
    {"LargestInt", "2147483647\n2147483647\n0\n0\n", {2147483647, 2147483647, 0, 0}, "1\n2147483647\n0\n0\n"},
    {"FewerThanFourLines", "7\n3\n", {7, 3, 0, 0}, "1\n3\n0\n0\n"},
    {"NoLineEnds", "4 2 9 1", {4, 2, 9, 1}, "1\n2\n9\n1\n"},
    {"WindowsLineEnds", "4\r\n2\r\n9\r\n1\r\n", {4, 2, 9, 1}, "1\n2\n9\n1\n"},
    {"Empty", "", {0, 0, 0, 0}, "1\n0\n0\n0\n"},
};

class ScoreFileContents : public ::testing::TestWithParam<ScoreFileCase> {};

// Whatever the file holds, the game starts with what can be read of it, shows it, passes level 1 and
// keeps every other count in the file it writes.
TEST_P(ScoreFileContents, StartsWithWhatCanBeReadAndKeepsTheOtherCounts) {
    const ScoreFileCase& c = GetParam();
    tst::GameDir dir;
    ASSERT_TRUE(tst::WriteFile(SCORE_PATH, c.contents));
    bestCounts[0] = bestCounts[1] = bestCounts[2] = bestCounts[3] = 0;
    int atStart[LEVEL_COUNT] = {-99, -99, -99, -99};
    std::string textAtStart[LEVEL_COUNT];
    GameRun run = RunGameWith([&](tst::KeyScript& keys) {
        tst::AtFrame(1, [&] {
            for (int i = 0; i < LEVEL_COUNT; i++) atStart[i] = bestCounts[i], textAtStart[i] = bestCountText[i];
        });
        PassLevelOne(keys);
    });
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(run.lastPress, run.frames) << "a screen did not run as the keys asked";
    for (int i = 0; i < LEVEL_COUNT; i++) {
        EXPECT_EQ(c.loaded[i], atStart[i]) << "level " << i + 1;
        EXPECT_EQ(2u, textAtStart[i].size()) << "level " << i + 1 << " text '" << textAtStart[i] << "'";
    }
    EXPECT_EQ(c.after, tst::ReadFile(SCORE_PATH));
    // What the game wrote is what it holds in memory: loading it again gives the same counts.
    int reread[LEVEL_COUNT] = {-7, -7, -7, -7};
    HighScoreFile file(reread);
    EXPECT_EQ(0, file.Load());
    for (int i = 0; i < LEVEL_COUNT; i++) EXPECT_EQ(bestCounts[i], reread[i]) << "level " << i + 1;
}

void PrintTo(const ScoreFileCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Files, ScoreFileContents, ::testing::ValuesIn(SCORE_FILES),
                         [](const ::testing::TestParamInfo<ScoreFileCase>& info) { return info.param.name; });

// Without an audio device the game runs silent: the layer says why, every sound load (the music too)
// fails with its line, and every screen runs as usual.
TEST(NoDevice, NoAudioDeviceRunsSilentThroughEveryScreen) {
    tst::GameDir dir;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    GameRun run = RunGameWith(EveryScreen);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ExpectEveryScreenRan(run);
    EXPECT_TRUE(LogHas(run.log, "Não conseguiu iniciar a Dazid Audio 2 (subseistema SDL). Erro do sistema: "))
        << run.log;
    for (const char* sound : GAME_SOUNDS)
        EXPECT_TRUE(LogHas(run.log, SoundLine(sound))) << sound << "\n" << run.log;
    EXPECT_FALSE(LogHas(run.log, "Carregou a música")) << run.log;
}

// The real executable on the X11 video driver with no X display to open: the failure line last, and
// exit status 1. (Left to choose, SDL falls back to a display of its own without any window.)
TEST(NoDevice, NoDisplayPrintsTheFailureLineAndExitsWithOne) {
    tst::GameDir dir;
    std::string out = dir.Path() + "/stdout.txt";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::string game = std::string(CORVANE_BINARY_DIR) + "/corvane";
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "the game did not end by itself (status " << status << ")";
    EXPECT_EQ(1, WEXITSTATUS(status)) << "a failed start is not a success";
    std::string log = tst::ReadFile(out);
    const std::string failure = "Falhou ao iniciar a Dazid2D 2. Encerrando o programa.\n";
    ASSERT_GE(log.size(), failure.size()) << log;
    EXPECT_EQ(failure, log.substr(log.size() - failure.size())) << log;
}

}  // namespace
