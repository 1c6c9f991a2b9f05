// Tests of the count and gauge texts and of the high-score file, each file test in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/c2d2_state.h"
#include "key_script.h"
#include "permissions.h"
#include "resources.h"
#include "scores.h"
#include "test_support.h"
#include "title.h"

namespace fs = std::filesystem;

namespace {

const char* const SCORE_FILE = "files/highscore.bsc";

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
    for (int i = 0; i < LEVEL_COUNT; i++) text += std::to_string(counts[i]) + " ";
    return text;
}

// The four counts that a fresh object reads from the file, starting from -7 in every count.
std::string LoadedCounts() {
    int counts[LEVEL_COUNT] = {-7, -7, -7, -7};
    HighScoreFile file(counts);
    file.Load();
    return Counts(counts);
}

// The names in a folder.
std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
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
    int counts[LEVEL_COUNT] = {3, 1, 4, 1};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Load(), 0);
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "0\n0\n0\n0\n");
    EXPECT_EQ(Counts(counts), "3 1 4 1 ");
}

TEST_F(ScoreFileTest, NoFolderForTheFileMeansNothingIsCreatedOrChanged) {
    fs::remove("files");
    int counts[LEVEL_COUNT] = {3, 1, 4, 1};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Create(), 1);
    EXPECT_EQ(file.Load(), 1);
    EXPECT_EQ(file.Save(), 1);
    EXPECT_EQ(Counts(counts), "3 1 4 1 ");
    EXPECT_FALSE(fs::exists("files"));
}

TEST_F(ScoreFileTest, LoadReadsUpToFourNumbersAndPassesOverWordsThatAreNone) {
    struct Case {
        std::string text;
        const char* counts;  // starting from -7 in every count
    } cases[] = {
        {"12\n0\n0\n0\n", "12 0 0 0 "},
        {"12\r\n3\r\n4\r\n5\r\n", "12 3 4 5 "},
        {"  7 8\t9\n\n10", "7 8 9 10 "},
        {"1\n2\n3\n4\n5\n6\n", "1 2 3 4 "},
        {"12\n", "12 -7 -7 -7 "},
        {"", "-7 -7 -7 -7 "},
        // A word that is no count is passed over; a word that starts with one gives it.
        {"12\nabc\n5\n6\n", "12 5 6 -7 "},
        {"5x\n6\n7\n8\n", "5 6 7 8 "},
        {"5 # mine\n6\n7\n8\n", "5 6 7 8 "},
        {"5.0\n6.5\n7\n8\n", "5 6 7 8 "},
        {"# best counts\n3\n0\n2\n", "3 0 2 -7 "},
        {"5 6 7 8\n", "5 6 7 8 "},
        {"- + x\n", "-7 -7 -7 -7 "},
        // A UTF-8 byte order mark, as an editor may put before the text.
        {"\xEF\xBB\xBF"
         "4\n3\n2\n1\n",
         "4 3 2 1 "},
        {"\xEF\xBB\xBF", "-7 -7 -7 -7 "},
        {"-3\n+4\n", "-3 4 -7 -7 "},
        {"2147483647\n-2147483648\n", "2147483647 -2147483648 -7 -7 "},
        // A number beyond the range of int leaves only its own count unread.
        {"1\n2147483648\n3\n4\n", "1 -7 3 4 "},
        {"-2147483649\n2\n", "-7 2 -7 -7 "},
        {"99999999999999999999999999\n2\n", "-7 2 -7 -7 "},
        {"1\n" + std::string(5000, '9') + "\n3\n4\n", "1 -7 3 4 "},
    };
    for (const Case& c : cases) {
        tst::WriteFile(SCORE_FILE, c.text);
        EXPECT_EQ(LoadedCounts(), c.counts) << "file text \"" << c.text.substr(0, 40) << "\"";
    }
}

TEST_F(ScoreFileTest, LoadedCountsAreShownAsTheirText) {
    tst::WriteFile(SCORE_FILE, "12\n7\n150\n0\n");
    int counts[LEVEL_COUNT] = {};
    HighScoreFile file(counts);
    ASSERT_EQ(file.Load(), 0);
    char text[LEVEL_COUNT][3];
    for (int i = 0; i < LEVEL_COUNT; i++) FormatCount(text[i], counts[i]);
    EXPECT_STREQ(text[0], "12");
    EXPECT_STREQ(text[1], " 7");
    EXPECT_STREQ(text[2], "99");
    EXPECT_STREQ(text[3], " 0");
}

TEST_F(ScoreFileTest, SavingANewBestReplacesTheWholeFile) {
    tst::WriteFile(SCORE_FILE, "15\n3\n4\n5\n");
    int counts[LEVEL_COUNT] = {};
    HighScoreFile file(counts);
    ASSERT_EQ(file.Load(), 0);
    counts[0] = 9;
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "9\n3\n4\n5\n");
    EXPECT_EQ(LoadedCounts(), "9 3 4 5 ");
    EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"});
}

TEST_F(ScoreFileTest, SavingWithoutAFileCreatesItWithTheCounts) {
    int counts[LEVEL_COUNT] = {8, 0, 0, 0};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "8\n0\n0\n0\n");
}

// Whatever sits at a name a save might take for its new file (a link out of the folder, a folder, a FIFO),
// the save goes through, writes nothing through it and leaves it as it was.
TEST_F(ScoreFileTest, NothingInTheFolderBlocksASaveOrIsWrittenThrough) {
    tst::WriteFile("outside.txt", "keep me");
    const std::string blocker = std::string(SCORE_FILE) + ".tmp";
    const std::function<void()> blockers[] = {
        [&] { fs::create_symlink(dir.Path() + "/outside.txt", blocker); },
        [&] { fs::create_directories(blocker + "/inside"); },
        [&] { ASSERT_EQ(mkfifo(blocker.c_str(), 0644), 0); },
    };
    for (size_t i = 0; i < std::size(blockers); i++) {
        SCOPED_TRACE("blocker " + std::to_string(i));
        tst::WriteFile(SCORE_FILE, "15\n3\n0\n0\n");
        blockers[i]();
        const auto before = FolderEntries("files");
        int counts[LEVEL_COUNT] = {9, 0, 6, 0};
        HighScoreFile file(counts);
        EXPECT_EQ(file.Save(), 0);
        EXPECT_EQ(tst::ReadFile(SCORE_FILE), "9\n3\n6\n0\n");
        EXPECT_EQ(tst::ReadFile("outside.txt"), "keep me");
        EXPECT_EQ(FolderEntries("files"), before) << "a save left a file behind or removed one";
        fs::remove_all(blocker);
    }
}

TEST_F(ScoreFileTest, ASaveOverAFolderReturnsOneAndChangesNothing) {
    int counts[LEVEL_COUNT] = {1, 2, 3, 4};
    HighScoreFile file(counts);
    fs::create_directory(SCORE_FILE);
    tst::WriteFile(std::string(SCORE_FILE) + "/note", "mine");
    EXPECT_EQ(file.Save(), 1);
    EXPECT_EQ(tst::ReadFile(std::string(SCORE_FILE) + "/note"), "mine");
    EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"});
    EXPECT_EQ(Counts(counts), "1 2 3 4 ");
}

// A save that runs out of room after any number of bytes leaves either the old or the new file.
TEST_F(ScoreFileTest, ASaveCutShortAtAnyByteLeavesTheOldOrTheNewCounts) {
    const std::string oldText = "0\n0\n0\n0\n";
    const std::string newText = "100\n200\n300\n400\n";
    for (size_t limit = 0; limit <= newText.size(); limit++) {
        tst::WriteFile(SCORE_FILE, oldText);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writing past the limit fails as a full disk would.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit cap = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
            int counts[LEVEL_COUNT] = {100, 200, 300, 400};
            HighScoreFile file(counts);
            _exit(file.Save());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "limit " << limit;
        bool saved = WEXITSTATUS(status) == 0;
        EXPECT_EQ(saved, limit >= newText.size()) << "limit " << limit;
        EXPECT_EQ(tst::ReadFile(SCORE_FILE), saved ? newText : oldText) << "limit " << limit;
        EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"}) << "limit " << limit;
    }
}

// A process killed at an arbitrary moment of a save leaves a file holding the counts of one whole save.
TEST_F(ScoreFileTest, ASaveKilledMidwayLeavesTheCountsOfOneWholeSave) {
    tst::WriteFile(SCORE_FILE, "0\n0\n0\n0\n");
    for (int round = 0; round < 12; round++) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Every save writes four equal counts, each lower than the last, so every save changes the file.
            for (int n = 100000000;; n--) {
                int counts[LEVEL_COUNT] = {n, n, n, n};
                HighScoreFile file(counts);
                file.Save();
                if (n == 100000000) {
                    ssize_t told = write(ready[1], "x", 1);
                    (void)told;
                }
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
        std::string text = tst::ReadFile(SCORE_FILE);
        int n = std::atoi(text.c_str());
        std::string whole = std::to_string(n) + "\n";
        EXPECT_TRUE(n > 0 && text == whole + whole + whole + whole)
            << "round " << round << ": \"" << text << "\"";
    }
    // A new file left by the kill does not get in the way of the next save, which removes it.
    int counts[LEVEL_COUNT] = {5, 5, 5, 5};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(LoadedCounts(), "5 5 5 5 ");
    EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"});
}

// A save removes the temporary files that killed saves left, and only those: not a player's copies
// under names like theirs, nor a folder, a link or a file of another user's with such a name.
TEST_F(ScoreFileTest, ASaveRemovesTheTemporaryFilesOfKilledSavesAndNothingElse) {
    tst::WriteFile(SCORE_FILE, "9\n0\n0\n0\n");
    const char* const leftovers[] = {"highscore.bsc.Ab3xYz", "highscore.bsc.QWERTY", "highscore.bsc.a1b2c3"};
    for (const char* name : leftovers) tst::WriteFile(std::string("files/") + name, "7\n0\n");
    std::set<std::string> kept = {"highscore.bsc",       "highscore.bsc.backup",  "highscore.bsc.202612",
                                  "highscore.bsc.Ab3xY", "highscore.bsc.Ab3xYz1", "highscore.bsk.Ab3xYz",
                                  "notes.Ab3xYz",        "highscore.bsc.Fo1der",  "highscore.bsc.L1nked"};
    for (const char* name : {"highscore.bsc.backup", "highscore.bsc.202612", "highscore.bsc.Ab3xY",
                             "highscore.bsc.Ab3xYz1", "highscore.bsk.Ab3xYz", "notes.Ab3xYz"})
        tst::WriteFile(std::string("files/") + name, "3\n0\n0\n0\n");
    fs::create_directory("files/highscore.bsc.Fo1der");
    fs::create_symlink("highscore.bsc.backup", "files/highscore.bsc.L1nked");
    if (geteuid() == 0) {
        tst::WriteFile("files/highscore.bsc.Oth3rs", "1\n");
        ASSERT_EQ(chown("files/highscore.bsc.Oth3rs", 65534, 65534), 0);
        kept.insert("highscore.bsc.Oth3rs");
    }
    int counts[LEVEL_COUNT] = {4, 0, 0, 0};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(FolderEntries("files"), kept);
    EXPECT_EQ(tst::ReadFile("files/highscore.bsc.backup"), "3\n0\n0\n0\n");
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "4\n0\n0\n0\n");
}

namespace {

// Everything read from a descriptor until its writers have closed it.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    return text;
}

// Runs body in a child process and returns what it wrote to its pipe once it ended; "killed: N" when a
// signal ended it (a save that blocked is ended by an alarm).
std::string InChild(const std::function<std::string()>& body) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        alarm(20);
        std::string report = body();
        ssize_t wrote = write(out[1], report.data(), report.size());
        _exit(wrote == ssize_t(report.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string report = ReadAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "killed: " + std::to_string(WTERMSIG(status));
    return report;
}

// Whether data can be read from a descriptor without waiting.
bool Readable(int fd) {
    pollfd wait = {fd, POLLIN, 0};
    return poll(&wait, 1, 0) == 1;
}

}  // namespace

// Two games that both loaded their counts before either saved: the second save merges with the first,
// level by level the better count (0 = not passed), and the merged counts become the second game's.
TEST_F(ScoreFileTest, TwoGamesThatLoadedBeforeEitherSavedKeepEachOthersBests) {
    tst::WriteFile(SCORE_FILE, "0\n8\n0\n0\n");
    int loaded[2], go[2];
    ASSERT_EQ(pipe(loaded), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // The first game loads, waits until the second has saved, then saves its own stale counts.
        int counts[LEVEL_COUNT] = {};
        HighScoreFile file(counts);
        file.Load();
        char byte = 'x';
        bool synced = write(loaded[1], &byte, 1) == 1 && read(go[0], &byte, 1) == 1;
        counts[0] = 5;
        counts[2] = 4;
        counts[3] = 2;
        int result = file.Save();
        std::string report = std::to_string(result) + ": " + Counts(counts);
        synced = write(loaded[1], report.data(), report.size()) == ssize_t(report.size()) && synced;
        _exit(synced ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(loaded[0], &byte, 1), 1);
    std::string second = InChild([] {
        int counts[LEVEL_COUNT] = {};
        HighScoreFile file(counts);
        file.Load();
        counts[0] = 3;
        counts[1] = 7;
        counts[3] = 9;
        int result = file.Save();
        return std::to_string(result) + ": " + Counts(counts);
    });
    EXPECT_EQ(second, "0: 3 7 0 9 ");
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(loaded[1]);
    std::string first_report = ReadAll(loaded[0]);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first_report, "0: 3 7 4 2 ") << "the first game's counts after its save";
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "3\n7\n4\n2\n");
    for (int fd : {loaded[0], go[0], go[1]}) close(fd);
}

// While another game holds the score file's lock, a save waits; it then merges with what that game wrote.
TEST_F(ScoreFileTest, ASaveWaitsForTheLockOfAnotherGameAndMergesWithWhatItWrote) {
    tst::WriteFile(SCORE_FILE, "0\n0\n0\n0\n");
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(1);
        int counts[LEVEL_COUNT] = {0, 7, 0, 0};
        HighScoreFile file(counts);
        int result = file.Save();
        std::string report = std::to_string(result) + ": " + Counts(counts);
        _exit(write(done[1], report.data(), report.size()) == ssize_t(report.size()) ? 0 : 1);
    }
    close(done[1]);
    unsigned held = C2D2_OpenSaveFile(SCORE_FILE);
    ASSERT_NE(held, 0u);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    pollfd wait = {done[0], POLLIN, 0};
    EXPECT_EQ(poll(&wait, 1, 300), 0) << "the save went ahead while another game held the lock";
    const char text[] = "5\n0\n0\n0\n";
    EXPECT_TRUE(C2D2_WriteSaveFile(held, text, int(sizeof text - 1)));
    C2D2_CloseSaveFile(held);
    std::string report = ReadAll(done[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(report, "0: 5 7 0 0 ");
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "5\n7\n0\n0\n");
    for (int fd : {go[0], go[1], done[0]}) close(fd);
}

// Another program that keeps the lock (a game stopped during its save): a load and a save each wait a few
// seconds with a line saying so, then give up with another; the load makes no file anew and leaves the
// counts as they were, the save keeps its best in memory and says that it was not saved.
TEST_F(ScoreFileTest, TheWaitForALockThatIsNotFreedIsBoundedAndSaysSo) {
    tst::WriteFile(SCORE_FILE, "6\n0\n0\n0\n");
    unsigned held = C2D2_OpenSaveFile(SCORE_FILE);
    ASSERT_NE(held, 0u);
    const std::string waiting =
        "A Dazid2D 2 está aguardando o arquivo ./files/highscore.bsc, travado por outro programa.\n";
    const std::string gaveUp =
        "A Dazid2D 2 desistiu de aguardar o arquivo ./files/highscore.bsc após 5 segundos.\n";
    const std::string notSaved = "Não foi possível salvar os recordes no arquivo ./files/highscore.bsc.\n";
    struct Case {
        const char* name;
        std::function<std::string()> body;
        std::string expected;
    } cases[] = {
        {"load",
         [] {
             int counts[LEVEL_COUNT] = {-7, -7, -7, -7};
             HighScoreFile file(counts);
             tst::StdoutCapture capture;
             capture.Start();
             int result = file.Load();
             return capture.Stop() + std::to_string(result) + ": " + Counts(counts);
         },
         "1: -7 -7 -7 -7 "},
        {"save",
         [] {
             int counts[LEVEL_COUNT] = {3, 0, 0, 0};
             HighScoreFile file(counts);
             tst::StdoutCapture capture;
             capture.Start();
             int result = file.Save();
             return capture.Stop() + std::to_string(result) + ": " + Counts(counts);
         },
         "1: 3 0 0 0 "},
    };
    for (const Case& c : cases) {
        auto started = std::chrono::steady_clock::now();
        std::string report = InChild(c.body);
        auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::string lines = waiting + gaveUp + (std::string(c.name) == "save" ? notSaved : "");
        EXPECT_EQ(report, lines + c.expected) << c.name;
        EXPECT_GE(took.count(), 4500) << c.name << ": gave up before the wait";
        EXPECT_LT(took.count(), 9000) << c.name << ": waited far beyond the limit";
    }
    C2D2_CloseSaveFile(held);
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "6\n0\n0\n0\n");
}

// A save that fails prints one line, and the best stays in memory: the file another user owns, the file
// and its folder read-only, and a full disk.
TEST_F(ScoreFileTest, AFailedSavePrintsOneLine) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for another user's file and a small file system";
    const std::string line = "Não foi possível salvar os recordes no arquivo ./files/highscore.bsc.\n";
    struct Case {
        const char* name;
        std::function<bool()> setUp;  // in the child, before the save; false when it cannot be arranged
    } cases[] = {
        {"another user's file",
         [] { return chown(SCORE_FILE, 65534, 65534) == 0 && chmod(SCORE_FILE, 0644) == 0; }},
        {"read-only file and folder",
         [] { return chmod(SCORE_FILE, 0444) == 0 && chmod("files", 0555) == 0; }},
        {"full disk",
         [] {
             // A file system of its own, 64 KiB, filled up, in a mount namespace of the child's.
             if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                 return false;
             if (mount("tmpfs", "files", "tmpfs", 0, "size=64k") != 0) return false;
             if (!tst::WriteFile(SCORE_FILE, "6\n0\n0\n0\n")) return false;
             int fd = open("files/filler", O_WRONLY | O_CREAT, 0644);
             char block[4096] = {};
             while (write(fd, block, sizeof block) > 0) {
             }
             close(fd);
             return true;
         }},
    };
    for (const Case& c : cases) {
        tst::WriteFile(SCORE_FILE, "6\n0\n0\n0\n");
        chmod(SCORE_FILE, 0644);
        std::string report = InChild([&c] {
            if (!c.setUp()) return std::string("not arranged");
            tst::PermissionBitsBind asAnyUser;
            int counts[LEVEL_COUNT] = {2, 0, 0, 0};
            HighScoreFile file(counts);
            tst::StdoutCapture capture;
            capture.Start();
            int result = file.Save();
            std::string text = capture.Stop() + std::to_string(result) + ": " + Counts(counts);
            return text + " | " + tst::ReadFile(SCORE_FILE);
        });
        chmod("files", 0755);
        EXPECT_EQ(report, line + "1: 2 0 0 0  | 6\n0\n0\n0\n") << c.name;
    }
}

// A FIFO, a folder or a link to a FIFO in the score file's place: loading finds it unreadable at once
// (no wait for a writer), and neither a load, a save nor a create writes through it or replaces it.
TEST_F(ScoreFileTest, AScoreFileThatIsNotARegularFileIsUnreadableAndNeverWritten) {
    const std::string fifo = dir.Path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Held open for reading, so that anything written into the FIFO would show.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        mode_t type;  // what lstat must still find in the score file's place
    } cases[] = {
        {"fifo", [] { mkfifo(SCORE_FILE, 0644); }, S_IFIFO},
        {"folder", [] { fs::create_directories(std::string(SCORE_FILE) + "/inside"); }, S_IFDIR},
        {"link to a fifo", [&] { fs::create_symlink(fifo, SCORE_FILE); }, S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::string report = InChild([] {
            int counts[LEVEL_COUNT] = {3, 1, 4, 1};
            HighScoreFile file(counts);
            int load = file.Load(), save = file.Save(), create = file.Create();
            return std::to_string(load) + std::to_string(save) + std::to_string(create) + " " +
                   Counts(counts);
        });
        EXPECT_EQ(report, "111 3 1 4 1 ");
        struct stat info;
        ASSERT_EQ(lstat(SCORE_FILE, &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        EXPECT_FALSE(Readable(reader)) << "counts were written into the FIFO";
        EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"});
        fs::remove_all(SCORE_FILE);
    }
    close(reader);
}

// A score file the game may write in a folder it may not add to: the save rewrites the file itself.
TEST_F(ScoreFileTest, AWritableFileInAFolderThatTakesNoNewFileIsRewrittenInPlace) {
    tst::WriteFile(SCORE_FILE, "15\n3\n4\n5\n");
    struct stat before;
    ASSERT_EQ(stat(SCORE_FILE, &before), 0);
    ASSERT_EQ(chmod("files", 0555), 0);
    std::string report = InChild([] {
        tst::PermissionBitsBind bind;
        int probe = open("files/probe", O_WRONLY | O_CREAT, 0644);
        if (probe >= 0) return std::string("the read-only folder took a file: the fault is not in place");
        int counts[LEVEL_COUNT] = {9, 0, 0, 0};
        HighScoreFile file(counts);
        return std::to_string(file.Save());
    });
    chmod("files", 0755);
    EXPECT_EQ(report, "0");
    EXPECT_EQ(tst::ReadFile(SCORE_FILE), "9\n3\n4\n5\n");
    struct stat after;
    ASSERT_EQ(stat(SCORE_FILE, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not rewritten";
    EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"});
}

// A score file reached through links, or with a second name, is saved to the file they lead to; the
// links and names stay as they were.
TEST_F(ScoreFileTest, ASaveGoesThroughLinksToTheirTargetAndKeepsThem) {
    fs::create_directory("elsewhere");
    const std::string target = dir.Path() + "/elsewhere/scores";
    struct Case {
        const char* name;
        std::function<void()> make;  // makes files/highscore.bsc lead to target
        std::string link;            // what the link at files/highscore.bsc reads afterwards, "" for none
    } cases[] = {
        {"relative link", [] { fs::create_symlink("../elsewhere/scores", SCORE_FILE); },
         "../elsewhere/scores"},
        {"absolute link", [&] { fs::create_symlink(target, SCORE_FILE); }, target},
        {"chain of links",
         [&] {
             fs::create_symlink("../elsewhere/scores", "files/middle");
             fs::create_symlink("middle", SCORE_FILE);
         },
         "middle"},
        {"hard link", [&] { fs::create_hard_link(target, SCORE_FILE); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tst::WriteFile(target, "15\n3\n0\n0\n");
        c.make();
        int counts[LEVEL_COUNT] = {9, 0, 6, 0};
        HighScoreFile file(counts);
        EXPECT_EQ(file.Save(), 0);
        EXPECT_EQ(tst::ReadFile(target), "9\n3\n6\n0\n");
        EXPECT_EQ(tst::ReadFile(SCORE_FILE), "9\n3\n6\n0\n");
        if (!c.link.empty()) {
            ASSERT_TRUE(fs::is_symlink(SCORE_FILE));
            EXPECT_EQ(fs::read_symlink(SCORE_FILE).string(), c.link);
        }
        EXPECT_EQ(FolderEntries("elsewhere"), std::set<std::string>{"scores"});
        for (const auto& entry : FolderEntries("files")) fs::remove(std::string("files/") + entry);
        fs::remove(target);
    }
    // A link to a file not made yet: the save makes the target.
    fs::create_symlink("../elsewhere/scores", SCORE_FILE);
    int counts[LEVEL_COUNT] = {4, 0, 0, 0};
    HighScoreFile file(counts);
    EXPECT_EQ(file.Save(), 0);
    EXPECT_EQ(tst::ReadFile(target), "4\n0\n0\n0\n");
    EXPECT_TRUE(fs::is_symlink(SCORE_FILE));
}

// A saved file keeps the permissions it had.
TEST_F(ScoreFileTest, ASavedFileKeepsItsMode) {
    for (mode_t mode : {0600, 0640, 0604, 0666}) {
        tst::WriteFile(SCORE_FILE, "0\n0\n0\n0\n");
        ASSERT_EQ(chmod(SCORE_FILE, mode), 0);
        int counts[LEVEL_COUNT] = {2, 0, 0, 0};
        HighScoreFile file(counts);
        EXPECT_EQ(file.Save(), 0);
        struct stat info;
        ASSERT_EQ(stat(SCORE_FILE, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << "mode " << std::oct << mode;
        EXPECT_EQ(tst::ReadFile(SCORE_FILE), "2\n0\n0\n0\n");
    }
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
            ASSERT_TRUE(tst::WriteFile(SCORE_FILE, c.file));
        }
        for (int& count : bestCounts) count = 0;
        RunGameToQuit([] {});
        EXPECT_EQ(tst::ReadFile(SCORE_FILE), c.fileAfter);
        for (int i = 0; i < LEVEL_COUNT; i++) EXPECT_STREQ(bestCountText[i], c.texts[i]) << "level " << i + 1;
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
