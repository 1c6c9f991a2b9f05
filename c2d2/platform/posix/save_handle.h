// A save file's handle on POSIX systems and in the browser: its file descriptor.
#ifndef C2D2_SAVE_HANDLE_H
#define C2D2_SAVE_HANDLE_H

typedef int C2D2_SaveHandle;

#endif
