// A save file's handle on Windows: the locked handle of its lock file beside it and the file's own
// handle, each a HANDLE kept as void* so that the layer's state needs no Windows header.
#ifndef C2D2_SAVE_HANDLE_H
#define C2D2_SAVE_HANDLE_H

struct C2D2_SaveHandle {
    // "<file>.lock", locked while the file is read or replaced; null where the folder takes no new file,
    // and the lock is then a byte of the file itself.
    void* lock;
    // The file, open for reading (and for writing where it is rewritten in place); null while it is being
    // replaced.
    void* file;
};

#endif
