// Byte-exact capture of standard output through a temporary file behind descriptor 1.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "test_support.h"

namespace tst {

// Swaps descriptor 1 for a temporary file and back again, so output written below stdio is caught
// too. A second Stop finds savedFd_ negative and returns an empty string.
StdoutCapture::StdoutCapture() {}

StdoutCapture::~StdoutCapture() {
    if (savedFd_ >= 0) Stop();
}

void StdoutCapture::Start() {
    // Text buffered earlier must reach the old descriptor, not the capture file.
    fflush(stdout);
    char name[] = "/tmp/corvane-stdout-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    savedFd_ = dup(1);
    dup2(fd, 1);
    close(fd);
}

std::string StdoutCapture::Stop() {
    if (savedFd_ < 0) return std::string();
    fflush(stdout);
    dup2(savedFd_, 1);
    close(savedFd_);
    savedFd_ = -1;
    std::string text = ReadFile(path_);
    unlink(path_.c_str());
    return text;
}

}  // namespace tst
