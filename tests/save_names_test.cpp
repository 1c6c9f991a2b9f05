// The names of a save's new files, seen through link-time wrappers of mkstemp and fsync: a save killed
// after writing its new file leaves a file that the next save always removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "scores.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// While names holds names, mkstemp makes its file under the next of them rather than a random one; with
// killAtSync, fsync kills the process, as a kill between a save's write of its new file and its rename
// would.
std::vector<std::string> names;
bool killAtSync = false;

// mkstemp's XXXXXX.
const size_t SUFFIX_LENGTH = 6;

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) entries.insert(entry.path().filename().string());
    return entries;
}

}  // namespace

extern "C" int __real_mkstemp(char* name);
extern "C" int __real_fsync(int fd);

extern "C" int __wrap_mkstemp(char* name) {
    if (names.empty()) return __real_mkstemp(name);
    std::memcpy(name + std::strlen(name) - SUFFIX_LENGTH, names.front().c_str(), SUFFIX_LENGTH);
    names.erase(names.begin());
    return open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
}

extern "C" int __wrap_fsync(int fd) {
    if (killAtSync) raise(SIGKILL);
    return __real_fsync(fd);
}

namespace {

// The name first drawn for the new file may look like a player's own copy of the file (six lower-case
// letters or six digits), which no save removes: such a name is drawn again.
TEST(SaveNames, TheNewFileOfAKilledSaveIsAlwaysOneTheNextSaveRemoves) {
    for (const char* first : {"ydolmi", "202701", "Ab3xYz"}) {
        tst::GameDir dir(false);
        ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "9\n0\n0\n0\n"));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            names = {first, "Qz9kLm"};
            killAtSync = true;
            int counts[4] = {3, 3, 3, 3};
            HighScoreFile(counts).Save();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "first name " << first << ": the save was expected to be killed at its sync, status " << status;
        EXPECT_EQ(tst::ReadFile("files/highscore.bsc"), "9\n0\n0\n0\n") << "first name " << first;
        std::set<std::string> left = FolderEntries("files");
        EXPECT_EQ(left.size(), 2u) << "first name " << first << ": one new file left by the kill expected";
        bool kept = std::string(first) == "Ab3xYz";
        EXPECT_EQ(left.count(std::string("highscore.bsc.") + first), kept ? 1u : 0u)
            << "first name " << first << (kept ? ": a name the next save removes is kept" : ": drawn again");
        int counts[4] = {5, 5, 5, 5};
        EXPECT_EQ(HighScoreFile(counts).Save(), 0) << "first name " << first;
        EXPECT_EQ(FolderEntries("files"), std::set<std::string>{"highscore.bsc"}) << "first name " << first;
    }
}

}  // namespace
