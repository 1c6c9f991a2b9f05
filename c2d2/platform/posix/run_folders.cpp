// The folders of a run on POSIX systems and in the browser: the working folder's files/ keeps everything
// (the launcher of an installed game starts it in the player's own folder), and the log is standard output.
#include <cstdio>

#include "c2d2.h"

void C2D2_StartProcess(const char*) {}

const char* C2D2_KeepFolder() {
    return "./files/";
}

const char* C2D2_EarlierKeepFolder() {
    return "";
}

void C2D2_TellPlayer(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
