// The order of a save's file calls, seen through link-time wrappers of fsync and rename: a new high-score
// file is on disk before it replaces the old one, and the replacement is made durable after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "scores.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// One call seen: "fsync PATH" (the descriptor's file or folder, as the kernel names it) or
// "rename FROM TO" (both made absolute).
std::vector<std::string> calls;
bool recording = false;

std::string Absolute(const char* path) {
    std::error_code error;
    fs::path folder = fs::canonical(fs::absolute(path).parent_path(), error);
    return (folder / fs::path(path).filename()).string();
}

std::string DescriptorPath(int fd) {
    char target[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : "?";
}

// The index of the first call equal to text at or after from, or -1.
int Find(const std::string& text, int from = 0) {
    for (int i = from; i < int(calls.size()); i++)
        if (calls[i] == text) return i;
    return -1;
}

std::string Listed() {
    std::string text;
    for (const std::string& call : calls) text += "\n  " + call;
    return text.empty() ? " (none)" : text;
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __real_rename(const char* from, const char* to);

extern "C" int __wrap_fsync(int fd) {
    if (recording) calls.push_back("fsync " + DescriptorPath(fd));
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (recording) calls.push_back("rename " + Absolute(from) + " " + Absolute(to));
    return __real_rename(from, to);
}

namespace {

// Saves the counts 9 3 4 5 over a file of other counts; hardLinked gives the file a second name, which
// only a rewrite in place keeps.
void SaveOverOldCounts(bool hardLinked) {
    ASSERT_TRUE(tst::WriteFile("files/highscore.bsc", "15\n3\n4\n5\n"));
    if (hardLinked) fs::create_hard_link("files/highscore.bsc", "second-name.bsc");
    int counts[4] = {};
    HighScoreFile file(counts);
    ASSERT_EQ(file.Load(), 0);
    counts[0] = 9;
    calls.clear();
    recording = true;
    int saved = file.Save();
    recording = false;
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(tst::ReadFile("files/highscore.bsc"), "9\n3\n4\n5\n");
}

TEST(SaveOrder, TheNewFileIsSyncedBeforeItReplacesTheOldAndTheFolderAfter) {
    tst::GameDir dir(false);
    SaveOverOldCounts(false);
    std::string score = Absolute("files/highscore.bsc");
    std::string folder = fs::path(score).parent_path().string();
    int renamed = -1;
    std::string made;
    for (int i = 0; i < int(calls.size()); i++) {
        const std::string& call = calls[i];
        std::string tail = " " + score;
        if (call.rfind("rename ", 0) == 0 && call.size() > tail.size() &&
            call.compare(call.size() - tail.size(), tail.size(), tail) == 0) {
            renamed = i;
            made = call.substr(7, call.size() - 7 - tail.size());
        }
    }
    ASSERT_GE(renamed, 0) << "expected a rename onto " << score << "; calls:" << Listed();
    int synced = Find("fsync " + made);
    EXPECT_TRUE(synced >= 0 && synced < renamed)
        << "expected fsync of the new file " << made << " before the rename; calls:" << Listed();
    EXPECT_GE(Find("fsync " + folder, renamed), 0)
        << "expected fsync of the folder " << folder << " after the rename; calls:" << Listed();
}

TEST(SaveOrder, AFileRewrittenInPlaceIsSyncedBeforeTheSaveReturns) {
    tst::GameDir dir(false);
    SaveOverOldCounts(true);
    std::string score = Absolute("files/highscore.bsc");
    EXPECT_GE(Find("fsync " + score), 0) << "expected fsync of " << score << "; calls:" << Listed();
    EXPECT_EQ(tst::ReadFile("second-name.bsc"), "9\n3\n4\n5\n") << "the second name lost the new counts";
}

}  // namespace
