// Temporary folders and game working folders for tests, so no test writes into the checkout.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_support.h"

namespace tst {

// Gives tests small file helpers and folders that live as long as an object. TempDir makes a fresh
// folder under /tmp and its destructor deletes the tree. GameDir adds a files folder there,
// optionally fills it with symbolic links to the source assets, and makes the folder the process's
// working directory until it is destroyed. Since the working directory belongs to the whole
// process, nested GameDir objects must end in reverse order.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << contents;
    return bool(out);
}

std::string OutputDir() {
    std::string dir = std::string(CORVANE_BINARY_DIR) + "/test-output";
    mkdir(dir.c_str(), 0755);
    return dir;
}

namespace {

// Removes a folder tree, making it writable first so read-only fixtures go too.
void RemoveTree(const std::string& path) {
    struct stat info;
    // lstat looks at a link itself, so a linked asset is unlinked below and its target in the
    // source tree stays.
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        chmod(path.c_str(), 0755);
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") RemoveTree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

TempDir::TempDir() {
    char name[] = "/tmp/corvane-test-XXXXXX";
    // mkdtemp fills in the X characters in place, so name must be a writable array. On failure
    // path_ stays empty and the destructor removes nothing.
    if (mkdtemp(name) != nullptr) path_ = name;
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

std::vector<std::string> GameDir::AssetNames() {
    std::vector<std::string> names;
    std::string files = std::string(CORVANE_SOURCE_DIR) + "/files";
    if (DIR* dir = opendir(files.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // A link to this file would carry writes made in the test folder through to the source
            // copy.
            if (name == "." || name == ".." || name == "highscore.bsc") continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

GameDir::GameDir(bool linkAssets) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) oldCwd_ = cwd;
    // The links are created inside this folder, so it has to exist first.
    mkdir(FilesPath().c_str(), 0755);
    if (linkAssets)
        for (const std::string& name : AssetNames()) LinkAsset(name);
    if (chdir(dir_.Path().c_str()) != 0) perror("chdir");
}

GameDir::~GameDir() {
    // This body runs before the members are destroyed, so the process has left the folder by the
    // time dir_ goes.
    if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) perror("chdir");
}

void GameDir::LinkAsset(const std::string& name) {
    std::string source = std::string(CORVANE_SOURCE_DIR) + "/files/" + name;
    std::string target = FilesPath() + "/" + name;
    if (symlink(source.c_str(), target.c_str()) != 0) perror("symlink");
}

}  // namespace tst
