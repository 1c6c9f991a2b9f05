// A save file's handle on Windows: its file HANDLE, kept as void* so that the layer's state needs no
// Windows header.
#ifndef C2D2_SAVE_HANDLE_H
#define C2D2_SAVE_HANDLE_H

typedef void* C2D2_SaveHandle;

#endif
