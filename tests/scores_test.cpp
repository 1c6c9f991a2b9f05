// Tests of the count and gauge texts and of the high-score file, each file test in a fresh temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "c2d2_state.h"
#include "key_script.h"
#include "resources.h"
#include "scores.h"
#include "test_support.h"
#include "title.h"

namespace fs = std::filesystem;

namespace {

const char* const kScoreFile = "files/highscore.bsc";
const char* const kTempFile = "files/highscore.bsc.tmp";

std::string CountText(int n) {
    char buffer[3] = {'x', 'x', 'x'};
    FormatCount(buffer, n);
    return std::string(buffer, 3);
}

std::string GaugeText(float value) {
    char buffer[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    FormatGauge(buffer, value);
    return std::string(buffer, 7);
}

std::string Counts(const int* counts) {
    std::string text;
    for (int i = 0; i < 4; i++) text += std::to_string(counts[i]) + " ";
    return text;
}

// The four counts that a fresh object reads from the file, starting from -7 in every count.
std::string LoadedCounts() {
    int counts[4] = {-7, -7, -7, -7};
    HighScoreFile file(counts);
    file.Load();
    return Counts(counts);
}

// Runs each test in a new empty folder holding an empty files/ folder, and removes it afterwards.
class ScoreFileTest : public ::testing::Test {
  protected:
    tst::GameDir dir{false};
};

}  // namespace

TEST(FormatCount, TwoCharactersAndTerminator) {
    struct Case {
        int n;
        const char* text;
    } cases[] = {
        {0, " 0"},  {7, " 7"},   {9, " 9"},       {10, "10"}, {12, "12"},  {42, "42"},      {98, "98"},
        {99, "99"}, {150, "99"}, {INT_MAX, "99"}, {-1, "--"}, {-10, "--"}, {INT_MIN, "--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountText(c.n), std::string(c.text, 3)) << "count " << c.n;
    }
}

TEST(FormatGauge, SixCharactersTruncatedFromTheFloatValue) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, " 00.00"},
        {-0.0f, " 00.00"},
        {12.34f, "+12.34"},  // 12.3400001... as a float
        {0.29f, "+00.28"},   // 0.2899999... as a float
        {-5.7f, "-05.69"},   // -5.6999998...
        {45.3f, "+45.29"},   // 45.2999992...
        {0.3f, "+00.30"},    // 0.3000000119...
        {5.0f, "+05.00"},
        {99.99f, "+99.98"},  // 99.9899978...
        {-0.001f, "-00.00"},
        // From 100 on, decimals give way to digits so the text keeps its six characters.
        {100.0f, "+100.0"},
        {123.45f, "+123.4"},
        {-999.99f, "-999.9"},
        {1000.0f, "+01000"},
        {12345.6f, "+12345"},
        {99999.99f, "+99999"},
        {100000.0f, "+99999"},
        {1e30f, "+99999"},
        {FLT_MAX, "+99999"},
        {-INFINITY, "-99999"},
        {INFINITY, "+99999"},
        {NAN, " --.--"},
        {-NAN, " --.--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GaugeText(c.value), std::string(c.text, 7)) << "value " << c.value;
    }
}

TEST_F(ScoreFileTest, FirstStartCreatesFourZerosAndKeepsTheCountsInMemory) {
    int counts[4] = {3, 1, 4, 1};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Load(), 0);
    EXPECT_EQ(tst::ReadFile(kScoreFile), "0\n0\n0\n0\n");
    EXPECT_EQ(Counts(counts), "3 1 4 1 ");
}

TEST_F(ScoreFileTest, NoFolderForTheFileMeansNothingIsCreatedOrChanged) {
    fs::remove("files");
    int counts[4] = {3, 1, 4, 1};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Create(), 1);
    EXPECT_EQ(file.Load(), 1);
    EXPECT_EQ(file.Save(), 1);
    EXPECT_EQ(Counts(counts), "3 1 4 1 ");
    EXPECT_FALSE(fs::exists("files"));
}

TEST_F(ScoreFileTest, LoadReadsUpToFourNumbersAndStopsAtTheFirstUnreadableOne) {
    struct Case {
        const char* text;
        const char* counts;  // starting from -7 in every count
    } cases[] = {
        {"12\n0\n0\n0\n", "12 0 0 0 "},
        {"12\r\n3\r\n4\r\n5\r\n", "12 3 4 5 "},
        {"  7 8\t9\n\n10", "7 8 9 10 "},
        {"1\n2\n3\n4\n5\n6\n", "1 2 3 4 "},
        {"12\n", "12 -7 -7 -7 "},
        {"", "-7 -7 -7 -7 "},
        {"12\nabc\n5\n6\n", "12 -7 -7 -7 "},
        {"5x\n6\n7\n8\n", "5 -7 -7 -7 "},
        {"-3\n+4\n", "-3 4 -7 -7 "},
        {"2147483647\n-2147483648\n", "2147483647 -2147483648 -7 -7 "},
        // A number beyond the range of int counts as a value that cannot be read.
        {"1\n2147483648\n3\n4\n", "1 -7 -7 -7 "},
        {"-2147483649\n2\n", "-7 -7 -7 -7 "},
        {"99999999999999999999999999\n2\n", "-7 -7 -7 -7 "},
    };
    for (const Case& c : cases) {
        tst::WriteFile(kScoreFile, c.text);
        EXPECT_EQ(LoadedCounts(), c.counts) << "file text \"" << c.text << "\"";
    }
}

TEST_F(ScoreFileTest, LoadedCountsAreShownAsTheirText) {
    tst::WriteFile(kScoreFile, "12\n7\n150\n0\n");
    int counts[4] = {};
    HighScoreFile file(counts);
    ASSERT_EQ(file.Load(), 0);
    char text[4][3];
    for (int i = 0; i < 4; i++) FormatCount(text[i], counts[i]);
    EXPECT_STREQ(text[0], "12");
    EXPECT_STREQ(text[1], " 7");
    EXPECT_STREQ(text[2], "99");
    EXPECT_STREQ(text[3], " 0");
}

TEST_F(ScoreFileTest, SavingANewBestReplacesTheWholeFile) {
    tst::WriteFile(kScoreFile, "15\n3\n4\n5\n");
    int counts[4] = {};
    HighScoreFile file(counts);
    ASSERT_EQ(file.Load(), 0);
    counts[0] = 9;
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile(kScoreFile), "9\n3\n4\n5\n");
    EXPECT_EQ(LoadedCounts(), "9 3 4 5 ");
    EXPECT_FALSE(fs::exists(kTempFile));
}

TEST_F(ScoreFileTest, SavingWithoutAFileCreatesItWithTheCounts) {
    int counts[4] = {8, 0, 0, 0};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile(kScoreFile), "8\n0\n0\n0\n");
}

TEST_F(ScoreFileTest, ALeftoverTemporaryFileOrLinkIsReplacedNotWrittenThrough) {
    tst::WriteFile("outside.txt", "keep me");
    fs::create_symlink(dir.Path() + "/outside.txt", kTempFile);
    int counts[4] = {5, 6, 0, 0};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile("outside.txt"), "keep me");
    EXPECT_EQ(tst::ReadFile(kScoreFile), "5\n6\n0\n0\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(kTempFile)));
}

TEST_F(ScoreFileTest, ASaveThatCannotWriteReturnsOneAndChangesNothing) {
    int counts[4] = {1, 2, 3, 4};
    HighScoreFile file(counts);

    // The temporary file's place is taken by a folder that cannot be replaced.
    tst::WriteFile(kScoreFile, "15\n3\n4\n5\n");
    fs::create_directories(std::string(kTempFile) + "/inside");
    EXPECT_EQ(file.Save(), 1);
    EXPECT_EQ(tst::ReadFile(kScoreFile), "15\n3\n4\n5\n");
    EXPECT_TRUE(fs::is_directory(std::string(kTempFile) + "/inside"));
    fs::remove_all(kTempFile);

    // The score file's place is a folder: it is left as it is, and no temporary file stays behind.
    fs::remove(kScoreFile);
    fs::create_directory(kScoreFile);
    tst::WriteFile(std::string(kScoreFile) + "/note", "mine");
    EXPECT_EQ(file.Save(), 1);
    EXPECT_EQ(tst::ReadFile(std::string(kScoreFile) + "/note"), "mine");
    EXPECT_FALSE(fs::exists(kTempFile));
    EXPECT_EQ(Counts(counts), "1 2 3 4 ");
}

// A save that runs out of room after any number of bytes leaves either the old or the new file.
TEST_F(ScoreFileTest, ASaveCutShortAtAnyByteLeavesTheOldOrTheNewCounts) {
    const std::string oldText = "1\n2\n3\n4\n";
    const std::string newText = "100\n200\n300\n400\n";
    for (size_t limit = 0; limit <= newText.size(); limit++) {
        tst::WriteFile(kScoreFile, oldText);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writing past the limit fails as a full disk would.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit cap = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
            int counts[4] = {100, 200, 300, 400};
            HighScoreFile file(counts);
            _exit(file.Save());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit;
        bool saved = WEXITSTATUS(status) == 0;
        EXPECT_EQ(saved, limit >= newText.size()) << "limit " << limit;
        EXPECT_EQ(tst::ReadFile(kScoreFile), saved ? newText : oldText) << "limit " << limit;
        EXPECT_FALSE(fs::exists(kTempFile)) << "limit " << limit;
    }
}

// A process killed at an arbitrary moment of a save leaves a file holding one of the two sets of counts.
TEST_F(ScoreFileTest, ASaveKilledMidwayLeavesOneOfTheTwoFiles) {
    const std::string textA = "1\n2\n3\n4\n";
    const std::string textB = "1000000\n2000000\n3000000\n4000000\n";
    tst::WriteFile(kScoreFile, textA);
    for (int round = 0; round < 12; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int a[4] = {1, 2, 3, 4};
            int b[4] = {1000000, 2000000, 3000000, 4000000};
            HighScoreFile fileA(a);
            HighScoreFile fileB(b);
            fileB.Save();
            ssize_t told = write(ready[1], "x", 1);
            (void)told;
            for (;;) {
                fileA.Save();
                fileB.Save();
            }
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(round * 700));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::string text = tst::ReadFile(kScoreFile);
        EXPECT_TRUE(text == textA || text == textB) << "round " << round << ": \"" << text << "\"";
    }
    // A temporary file left by the kill does not get in the way of the next save.
    int counts[4] = {5, 5, 5, 5};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(LoadedCounts(), "5 5 5 5 ");
    EXPECT_FALSE(fs::exists(kTempFile));
}

namespace {

std::vector<unsigned> freedSpritesets;
void (*realFreeSpriteset)(unsigned);

void RecordFreeSpriteset(unsigned id) {
    freedSpritesets.push_back(id);
    realFreeSpriteset(id);
}

// A font image for glyph size 32 whose only ink is column 2 of the cell of '!'.
tst::Image GameFontFixture() {
    tst::Image font = tst::MakeImage(512, 512, 0);
    for (int y = 0; y < 32; y++) tst::SetPixel(font, ('!' % 16) * 32 + 2, ('!' / 16) * 32 + y, 0xFFFFFFFF);
    return font;
}

// Runs the game from start-up straight to the quit entry (Up on the play entry, then Enter).
void RunGameToQuit(std::function<void()> duringFirstFrame) {
    tst::RunGameWith(
        [&](tst::KeyScript& keys) {
            tst::AtFrame(1, duringFirstFrame);
            keys.QuitFromTitle();
        },
        1, 20);
    tst::UseFakeClock(false);
}

}  // namespace

// Start-up reads the score file (or creates it) and formats the four counts for the level selection.
TEST(ScoreStartUp, ReadsOrCreatesTheFileAndFormatsTheCounts) {
    struct Case {
        const char* file;  // null: no file at first start
        const char* fileAfter;
        const char* texts[4];
    } cases[] = {
        {nullptr, "0\n0\n0\n0\n", {" 0", " 0", " 0", " 0"}},
        {"12\n0\n0\n0\n", "12\n0\n0\n0\n", {"12", " 0", " 0", " 0"}},
        {"7\r\n99\r\n150\r\n3\r\n", "7\r\n99\r\n150\r\n3\r\n", {" 7", "99", "99", " 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        tst::GameDir dir(false);
        if (c.file) {
            ASSERT_TRUE(tst::WriteFile(kScoreFile, c.file));
        }
        for (int& count : bestCounts) count = 0;
        RunGameToQuit([] {});
        EXPECT_EQ(tst::ReadFile(kScoreFile), c.fileAfter);
        for (int i = 0; i < 4; i++) EXPECT_STREQ(bestCountText[i], c.texts[i]) << "level " << i + 1;
    }
}

// The game font is loaded between the platforms and the target, and freed at the same place at quit.
TEST(ScoreStartUp, GameFontIsLoadedAndFreedFifth) {
    tst::GameDir dir(false);
    const std::string files = dir.FilesPath() + "/";
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(800, 640, 0x000000FF), files + "fundo.jpg"));
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(384, 96, 0xFFFFFFFF), files + "corvane.png"));
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(32, 32, 0xFFFFFFFF), files + "bloco.jpg"));
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(64, 32, 0xFFFFFFFF), files + "plataformas.png"));
    ASSERT_TRUE(tst::WritePng(GameFontFixture(), files + "fonte3.png"));
    ASSERT_TRUE(tst::WritePng(tst::MakeImage(32, 64, 0xFFFFFFFF), files + "alvo.png"));

    unsigned fontSheet = 0;
    std::string fontFile;
    int width = 0;
    freedSpritesets.clear();
    RunGameToQuit([&] {
        ASSERT_NE(fontMain, 0u);
        fontSheet = c2d2.fonts[fontMain - 1].glyphSpriteset;
        fontFile = c2d2.fonts[fontMain - 1].fileName;
        C2D2_TextSize(fontMain, "!", &width, nullptr);
        // From here on, record the order in which the quit sequence frees the spritesets.
        realFreeSpriteset = c2d2.display.freeSpriteset;
        c2d2.display.freeSpriteset = RecordFreeSpriteset;
    });
    EXPECT_EQ(fontFile, "./files/fonte3.png");
    EXPECT_EQ(imgPlatforms, 4u);
    EXPECT_EQ(fontSheet, 5u);
    EXPECT_EQ(imgTarget, 6u);
    EXPECT_EQ(width, 1 + 2) << "the fixture's '!' glyph is one column wide, plus spacing 2";
    ASSERT_GE(freedSpritesets.size(), 6u);
    EXPECT_EQ(
        std::vector<unsigned>(freedSpritesets.begin(), freedSpritesets.begin() + 6),
        (std::vector<unsigned>{imgBackground, imgArcher, imgBlock, imgPlatforms, fontSheet, imgTarget}));
}
