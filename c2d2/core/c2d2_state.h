// The graphics layer's private records, dispatch table and its one global state, shared by both backends.
#ifndef C2D2_STATE_H
#define C2D2_STATE_H

#include <SDL.h>

#include <csignal>
#include <cstdint>

#include "c2d2.h"
#include "opengl/gl_backend.h"
// Each platform's own save handle, beside the save files of its room that the layer's CMake builds.
#ifdef _WIN32
#include "platform/windows/save_handle.h"
#else
#include "platform/posix/save_handle.h"
#endif
#include "reuse/reuse_state.h"
#include "software/sw_backend.h"

// Per-frame collision mask: one bit per pixel, rows on fresh 32-bit words, leftmost pixel in the top bit.
struct C2D2_Bitmask {
    int32_t width;
    int32_t height;
    int32_t wordsPerRow;
    uint32_t* bits;
};

// One slot of the spriteset table.
struct C2D2_Spriteset {
    uint32_t useCount;
    char fileName[C2D2_FILENAME_SIZE];
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t frameWidth;
    int32_t frameHeight;
    int32_t framesAcross;
    int32_t framesDown;
    SDL_Surface* image;  // null exactly when the slot is free
    uint32_t texture;
    bool textureValid;
    int32_t textureWidth;
    int32_t textureHeight;
    C2D2_Bitmask** masks;
    uint32_t generation;  // a number no earlier load had, so a reloaded slot never passes for its old image
    bool opaque;          // every pixel of the image is fully opaque: a draw of it hides what lies under it
    int32_t wrapS, wrapT, magFilter, minFilter;  // OpenGL backend only: the texture's parameters as set
};

// One slot of the font table; free exactly when glyphSpriteset is 0.
struct C2D2_Font {
    int32_t useCount;
    char fileName[C2D2_FILENAME_SIZE];
    int32_t glyphSize;
    uint32_t glyphSpriteset;
    int32_t glyphLeft[256];
    int32_t glyphAdvance[256];
};

// The signals that end the game: SIGINT, SIGTERM and SIGHUP.
enum { C2D2_END_SIGNALS = 3 };

// The ten display operations, the two of frame reuse and the window's; each backend fills it as one constant.
struct C2D2_DisplayTable {
    // Frees every font and spriteset and closes the video subsystem; does nothing when the layer is down.
    void (*shutdown)();
    // Runs the sync callback, waits out the frame budget of 1000 / fps ms, presents the frame, pumps events.
    void (*sync)(uint8_t fps);
    // Clears the screen (within the clip) to the clear color.
    void (*clearScreen)();
    // Stores the clear color used by the next clears.
    void (*setClearColor)(uint8_t r, uint8_t g, uint8_t b);
    // Restricts every later draw and clear to the rectangle until changed or reset; draws nothing.
    void (*setClip)(int x, int y, int width, int height);
    // Lets draws and clears reach the whole screen again.
    void (*resetClip)();
    // Loads an image into a spriteset slot (shared by file name); returns its id, or 0 on failure.
    unsigned (*loadSpriteset)(const char* fileName, int frameWidth, int frameHeight);
    // Gives up one load of a spriteset; bad ids are ignored.
    void (*freeSpriteset)(unsigned id);
    // Draws one frame upright with its top-left corner at (x, y); false when nothing could be drawn.
    bool (*drawSprite)(unsigned id, unsigned frame, int x, int y);
    // Draws one frame stretched onto four corners with a tint; false when nothing could be drawn.
    bool (*drawSpriteEffect)(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                             uint8_t g, uint8_t b, uint8_t a);
    // Frame reuse (null where the backend does without it): copies the whole screen into the picture,
    // whatever the clip; false when this display cannot keep one. A backend that fills it draws every
    // draw of a loaded slot's frame and returns true for it, so draws held back can answer for it.
    bool (*keepPicture)();
    // Frame reuse (null with keepPicture): copies the kept picture over the whole screen, whatever the clip.
    void (*drawPicture)();
    // The window has just been opened or resized (c2d2.view holds its size and the frame's place in it):
    // draws go straight to the window when it has the game's size, else to an offscreen frame of the game's
    // size that each present scales into the window; false (drawing left as it was) when none can be made.
    bool (*placeFrame)();
};

// Where the game's frame lies in the window: the game draws width x height pixels whatever the window's
// size, and every present scales them into the window with the aspect kept, centred between black bars.
struct C2D2_ViewState {
    int32_t gameWidth, gameHeight;      // the frame the game draws, as C2D2_Init was given it
    int32_t windowWidth, windowHeight;  // the video surface
    int32_t left, top, width, height;   // the frame's rectangle in the window
    bool scaled;                        // draws go to an offscreen frame, scaled at each present
    bool full;                          // full screen
    int32_t restoreWidth, restoreHeight;  // the window's size to go back to from full screen
    uint32_t videoFlags;                  // the backend's flags for SDL_SetVideoMode, without the window's
    bool enterHeld;                       // Enter went down with Alt: its key-up is not the game's either
    void (*changed)();                    // called after every switch or resize; null for none
};

// One save file open for an update: its locked handle and the path its content goes to, links followed.
struct C2D2_SaveSlot {
    bool open;
    C2D2_SaveHandle handle;
    char path[C2D2_FILENAME_SIZE];
};

struct C2D2_State {
    bool started;
    bool closing;
    SDL_Surface* screen;
    C2D2_DisplayTable display;
    void (*syncCallback)();
    struct {
        uint8_t r, g, b;
    } clearColor;
    int32_t maxTextureSize;
    C2D2_GLState gl;
    C2D2_SWState sw;
    C2D2_ReuseState reuse;
    C2D2_ViewState view;
    C2D2_Button keys[C2D2_NUM_KEYS];
    C2D2_Mouse mouse;
    C2D2_Spriteset spritesets[C2D2_MAX_SPRITESETS];
    C2D2_Font fonts[C2D2_MAX_FONTS];
    uint32_t loads;  // spriteset loads so far, for the slots' generation numbers
    C2D2_SaveSlot saves[C2D2_MAX_SAVE_FILES];
    struct {
        volatile std::sig_atomic_t pending;  // an end signal received and not yet acted on, or 0
        volatile std::sig_atomic_t waiting;  // in a pause, where a signal ends the process at once
        bool caught;                         // the layer's handler is in place
        void (*previous[C2D2_END_SIGNALS])(int);  // the handlers it replaced, for SIGINT, SIGTERM and SIGHUP
        void (*previousPipe)(int);                // the SIGPIPE handler it replaced
    } signals;
};

// The layer's one global state, zero at program start.
extern C2D2_State c2d2;

// Copies a file name into a 2048-byte field; false (and nothing copied) when it does not fit.
bool C2D2_CopyFileName(char (&field)[C2D2_FILENAME_SIZE], const char* fileName);

// Gives an environment variable a value unless it already has one; called before SDL reads it.
void C2D2_SetDefaultEnvironment(const char* name, const char* value);

// Starts SDL's video subsystem, printing SDL's reason when it cannot, and catches the end signals.
bool C2D2_StartVideoSubsystem();
// Gives the end signals back to their former handlers and quits SDL's video subsystem.
void C2D2_StopVideoSubsystem();
// Catches SIGINT, SIGTERM and SIGHUP (unless they are ignored) so that they end the game: at the next event
// pump, or at once during a pause. SDL would turn the first two into the close request, which the title
// ignores. Ignores SIGPIPE.
void C2D2_CatchEndSignals();
// Puts back the handlers that C2D2_CatchEndSignals replaced.
void C2D2_ReleaseEndSignals();
// Ends the process by the end signal received, if any: output flushed, SDL shut, the signal's own status.
void C2D2_EndIfSignalled();
// Prints the screen-mode lines, adds the full-screen flag, checks the mode; false (video quit) if refused.
bool C2D2_CheckVideoMode(int width, int height, int screenMode, Uint32& flags);
// Opens the video surface into c2d2.screen; false (video quit, message printed) when it cannot.
bool C2D2_SetVideoMode(int width, int height, Uint32 flags);
// After a start-up's first video mode: the game's size is the window's, drawn straight to it; flags are what
// the backend opens its modes with. A start-up in full screen switches to it here.
void C2D2_StartView(Uint32 flags, int screenMode);
// The window's events for the view: true (the event taken) for a resize, F11 or Alt+Enter, false for the
// game's own events.
bool C2D2_ViewEvent(const SDL_Event& event);
// A rectangle of the window, in pixels from its top-left corner.
struct C2D2_ViewBar {
    int x, y, width, height;
};
// The two bars beside the frame's rectangle (left and right, or above and below); an empty one has no size.
void C2D2_ViewBars(C2D2_ViewBar (&bars)[2]);
// Maps a window position to the game's pixel under it, the nearest one for a position in a bar.
void C2D2_WindowToGame(int x, int y, int32_t& gameX, int32_t& gameY);
// Runs the sync callback and waits until 1000 / fps ms have passed since lastTick, then stamps lastTick.
void C2D2_WaitFrame(uint8_t fps, uint32_t& lastTick);
// In a browser page, waits out the frame budget at the display's refreshes, yielding to the browser so
// that it shows the frame and delivers input, and returns true; elsewhere false (the caller waits).
bool C2D2_WaitInPage(uint32_t budget);
// Sets closing and frees every font and spriteset, with the shutdown lines around it.
void C2D2_FreeAllSlots();
// Starts a spriteset load: a loaded file only gains a use (id set, null returned); otherwise the first
// free slot with the file name copied in (id set), or null with id 0 when no slot is free or the name
// does not fit.
C2D2_Spriteset* C2D2_BeginLoad(const char* fileName, unsigned& id);
// Builds the frame masks of a slot from its image; false (message printed) when memory runs out.
bool C2D2_BuildSlotMasks(C2D2_Spriteset& slot, const char* fileName);
// Empties a slot after a failed load, releasing its image; returns 0.
unsigned C2D2_FailLoad(C2D2_Spriteset& slot);
// Gives up one use of a spriteset: the slot to release when this was its last use (or closing), else null.
C2D2_Spriteset* C2D2_EndUse(unsigned id);
// Releases a slot's image and masks and empties its file name.
void C2D2_ReleaseImageAndMasks(C2D2_Spriteset& slot);

// Sets a button's pressed and held flags.
void C2D2_ButtonDown(C2D2_Button& button);
// Clears pressed and held, sets released.
void C2D2_ButtonUp(C2D2_Button& button);

// Frame reuse: starts afresh on the backend just started, on unless C2D2_FRAME_REUSE is "0".
void C2D2_StartReuse();
// Frame reuse: forgets the picture and every recorded draw; nothing is reused until the next start.
void C2D2_StopReuse();
// Frame reuse: whether it handles this draw kind. Any other is refused with a log line, and what was held
// back is drawn first, so that the caller can draw it unreused in its place.
bool C2D2_ReuseTakes(uint8_t kind);
// Frame reuse: a clear, or a draw of a loaded slot's frame, of a kind it takes; returns what the backend
// returns for it.
bool C2D2_ReuseDraw(const C2D2_DrawRecord& draw);
// Frame reuse: a load or free is coming, so every draw held back so far must reach the screen first.
void C2D2_ReuseBarrier();
// Frame reuse: a new clear color is coming; later clears differ from earlier ones.
void C2D2_ReuseSetClearColor();
// Frame reuse: a clip is coming (or going); clipped draws are never reused.
void C2D2_ReuseSetClip(bool clipped);
// Frame reuse: the frame is complete and about to be presented.
void C2D2_ReuseEndFrame();
// Whether every pixel of the top-left width x height of a 32-bit surface has all bits of alphaMask set.
bool C2D2_IsOpaque(SDL_Surface* surface, int width, int height, uint32_t alphaMask);

// Whether the pixel at (x, y) is the key color or has alpha 0; false outside the surface. Caller locks.
bool C2D2_IsTransparentPixel(SDL_Surface* surface, int x, int y);
// New bitmask of width x height with uninitialised bits, or null.
C2D2_Bitmask* C2D2_CreateBitmask(int width, int height);
// Releases a bitmask's words and record.
void C2D2_FreeBitmask(C2D2_Bitmask* mask);
// Sets or clears one bit; coordinates outside the mask are ignored.
void C2D2_SetBitmaskBit(C2D2_Bitmask* mask, int x, int y, bool solid);
// Reads one bit; coordinates outside the mask read as false.
bool C2D2_GetBitmaskBit(const C2D2_Bitmask* mask, int x, int y);
// Array of one new bitmask per whole frame of the image, or null.
C2D2_Bitmask** C2D2_CreateFrameBitmasks(int frameWidth, int frameHeight, int imageWidth, int imageHeight);
// Fills every frame's mask from the surface's pixels.
void C2D2_BuildFrameBitmasks(SDL_Surface* surface, int frameWidth, int frameHeight, int imageWidth,
                             int imageHeight, C2D2_Bitmask** masks);
// Frees the frame masks of a slot and the array.
void C2D2_FreeFrameBitmasks(C2D2_Spriteset& slot);
// Whether mask B placed at (dx, dy) in A's pixel coordinates shares a solid pixel with A.
bool C2D2_BitmasksOverlap(const C2D2_Bitmask* maskA, const C2D2_Bitmask* maskB, int dx, int dy);

#endif
