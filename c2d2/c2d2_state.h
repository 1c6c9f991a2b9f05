// The graphics layer's records, dispatch table and its one global state, shared by both backends.
#ifndef C2D2_STATE_H
#define C2D2_STATE_H

#include <SDL.h>

#include <csignal>
#include <cstdint>

#include "c2d2.h"

// Per-frame collision mask: one bit per pixel, rows on fresh 32-bit words, leftmost pixel in the top bit.
struct C2D2_Bitmask {
    int32_t width;
    int32_t height;
    int32_t wordsPerRow;
    uint32_t* bits;
};

// The pixels of one frame that a draw can change, those whose alpha is not zero, bounded in the frame's
// own coordinates: [left, right) x [top, bottom), empty when right <= left.
struct C2D2_FrameBox {
    int32_t left, top, right, bottom;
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
    C2D2_FrameBox* visible;  // each frame's box of pixels with alpha; null: every frame counts whole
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

// The ten display operations; each start-up fills every slot in one function.
struct C2D2_DisplayTable {
    // Frees every font and spriteset and closes the video subsystem; does nothing when the layer is down.
    void (*shutdown)();
    // Runs the sync callback, waits out the frame budget of 1000 / fps ms, presents the frame, pumps events.
    void (*sync)(uint8_t fps);
    // Clears the screen (within the clip) to the clear colour.
    void (*clearScreen)();
    // Stores the clear colour used by the next clears.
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
};

// What the OpenGL state cache remembers of the last settings.
struct C2D2_GLCache {
    bool blending;
    bool texturing;
    uint32_t boundTexture;
    int32_t blendSrc;
    int32_t blendDst;
    int32_t wrapS;
    int32_t wrapT;
    int32_t magFilter;
    int32_t minFilter;
};

// One clear or draw of a frame as a backend recorded it, enough to issue it again.
struct C2D2_Draw {
    uint8_t kind;  // C2D2_DRAW_CLEAR, C2D2_DRAW_SPRITE or C2D2_DRAW_EFFECT
    bool clipped;
    uint32_t id, generation, frame;
    int32_t xs[4], ys[4];
    uint8_t r, g, b, a;  // the tint, or the clear colour
    uint32_t pixel;      // the software clear's colour in the screen's format
    int32_t clipX, clipY, clipWidth, clipHeight;
    int64_t left, top, right, bottom;  // every pixel the draw may touch lies in [left, right) x [top, bottom)
};

enum { C2D2_DRAW_CLEAR = 1, C2D2_DRAW_SPRITE = 2, C2D2_DRAW_EFFECT = 3 };
// The most draws of one frame that frame reuse keeps track of; a longer frame is simply drawn.
enum { C2D2_MAX_FRAME_DRAWS = 1024 };
// The most regions of one frame that frame reuse draws again; a frame that needs more is drawn in full.
enum { C2D2_MAX_REPAIRS = 32 };

// A rectangle of screen pixels: [left, right) x [top, bottom).
struct C2D2_Box {
    int64_t left, top, right, bottom;
};

// What frame reuse asks of a backend; each start-up that can keep a picture fills all four.
struct C2D2_ReuseHooks {
    // Issues a recorded clear or draw with its own clip; the clip in force may be left changed.
    void (*issue)(const C2D2_Draw& draw);
    // Copies the whole screen into the picture, whatever the clip.
    void (*savePicture)();
    // Copies the picture over the whole screen, whatever the clip.
    void (*restorePicture)();
    // Puts the clip in force back after draws were issued with their own clips.
    void (*restoreClip)();
};

// Frame reuse: the picture of the draws that repeat from frame to frame, kept beside the screen.
struct C2D2_FrameReuse {
    bool available;  // the backend keeps a picture (hooks filled)
    C2D2_ReuseHooks hooks;
    uint32_t texture, framebuffer;  // OpenGL: the picture's texture and the framebuffer it is attached to
    SDL_Surface* picture;           // software: the picture, in the screen's format
    C2D2_Draw frames[2][C2D2_MAX_FRAME_DRAWS];  // this frame's draws and the last frame's
    uint32_t counts[2];
    uint32_t current;                             // which of the two is this frame's
    uint32_t unchangedFor[C2D2_MAX_FRAME_DRAWS];  // frames in a row each place in the sequence kept its draw
    bool overflow;                                // this frame had more draws than are kept
    C2D2_Draw kept[C2D2_MAX_FRAME_DRAWS];         // the draws whose picture is kept, in order
    uint32_t keptCount;                           // 0: the picture holds nothing
    bool reusing;      // this frame began from the picture; draws matching kept[] are skipped
    uint32_t matched;  // how many of kept[] this frame has matched so far
    uint32_t differing[C2D2_MAX_FRAME_DRAWS];  // this frame's draws (indices) drawn over the picture
    uint32_t differingCount;
    uint32_t clearFor[C2D2_MAX_FRAME_DRAWS];  // frames in a row a draw over the picture touched no changed
                                              // draw before it; 0 for the draws the picture holds
    C2D2_Box repairs[C2D2_MAX_REPAIRS];  // where the picture is wrong for this frame: drawn again at its end
    uint32_t repairCount;
    uint64_t reusedFrames, builds;  // frames presented from the picture, and pictures made
};

// One save file open for an update: its locked handle and the path its content goes to, links followed.
struct C2D2_SaveSlot {
    bool open;
    intptr_t handle;  // a file descriptor, or a Windows file handle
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
    struct {
        uint32_t lastTick;
        C2D2_GLCache cache;
        bool clipOn;
        int clipX, clipY, clipWidth, clipHeight;
    } gl;
    struct {
        uint32_t lastTick;
        uint32_t clearPixel;
    } sw;
    C2D2_Button keys[C2D2_NUM_KEYS];
    C2D2_Mouse mouse;
    C2D2_Spriteset spritesets[C2D2_MAX_SPRITESETS];
    C2D2_Font fonts[C2D2_MAX_FONTS];
    C2D2_FrameReuse reuse;
    uint32_t loads;  // spriteset loads so far, for the slots' generation numbers
    bool reuseOff;   // frame reuse not wanted (tests compare frames drawn with and without it)
    C2D2_SaveSlot saves[C2D2_MAX_SAVE_FILES];
    struct {
        volatile std::sig_atomic_t pending;  // SIGINT or SIGTERM received and not yet acted on, or 0
        volatile std::sig_atomic_t waiting;  // in a pause, where a signal ends the process at once
        bool caught;                         // the layer's handler is in place
        void (*previous[2])(int);            // the handlers it replaced, for SIGINT and SIGTERM
    } signals;
};

// The layer's one global state, zero at program start.
extern C2D2_State c2d2;

// Copies a file name into a 2048-byte field; false (and nothing copied) when it does not fit.
bool C2D2_CopyFileName(char (&field)[C2D2_FILENAME_SIZE], const char* fileName);

// The OpenGL context attributes the start-up asks for: 8 bits per channel, 16-bit depth, double buffer,
// swaps on the vertical retrace, no stencil.
void C2D2GL_SetContextAttributes();
// OpenGL start-up; fills the dispatch table.
bool C2D2GL_Start(int width, int height, int screenMode, const char* caption);
// Software start-up; fills the dispatch table.
bool C2D2SW_Start(int width, int height, int screenMode, const char* caption);

// Starts SDL's video subsystem, printing SDL's reason when it cannot, and catches the end signals.
bool C2D2_StartVideoSubsystem();
// Gives the end signals back to their former handlers and quits SDL's video subsystem.
void C2D2_StopVideoSubsystem();
// Catches SIGINT and SIGTERM (unless they are ignored) so that they end the game: at the next event pump,
// or at once during a pause. SDL would turn them into the close request, which the title ignores.
void C2D2_CatchEndSignals();
// Puts back the handlers that C2D2_CatchEndSignals replaced.
void C2D2_ReleaseEndSignals();
// Ends the process by the end signal received, if any: output flushed, SDL shut, the signal's own status.
void C2D2_EndIfSignalled();
// Prints the screen-mode lines, adds the full-screen flag, checks the mode; false (video quit) if refused.
bool C2D2_CheckVideoMode(int width, int height, int screenMode, Uint32& flags);
// Opens the video surface into c2d2.screen; false (video quit, message printed) when it cannot.
bool C2D2_SetVideoMode(int width, int height, Uint32 flags);
// Runs the sync callback and waits until 1000 / fps ms have passed since lastTick, then stamps lastTick.
void C2D2_WaitFrame(uint8_t fps, uint32_t& lastTick);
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

// OpenGL state cache: each call issues GL calls only when the request differs from the cached value.
void C2D2GL_ResetStateCache();
void C2D2GL_EnableBlend(bool on);
void C2D2GL_EnableTexturing(bool on);
void C2D2GL_BindTexture(uint32_t texture);
void C2D2GL_SetBlendFunc(int src, int dst);
void C2D2GL_SetWrap(int s, int t);
void C2D2GL_SetFilter(int mag, int min);

// Frame reuse: forgets every recorded draw and the picture; reuse stays off until a backend turns it on.
void C2D2_ResetReuse();
// Frame reuse: records a clear or draw of this frame; true when the caller must issue it now.
bool C2D2_RecordDraw(const C2D2_Draw& draw);
// Frame reuse: completes the frame before it is presented, keeping its repeating part.
void C2D2_EndFrame();
// Frame reuse: measures each frame's box of pixels whose 32-bit value has a bit of alphaMask set;
// alphaMask 0, an image of another depth, or no memory leaves every frame counted whole.
void C2D2_MeasureVisibleBoxes(C2D2_Spriteset& slot, uint32_t alphaMask);
// Frame reuse: frees a slot's visible boxes.
void C2D2_FreeVisibleBoxes(C2D2_Spriteset& slot);
// Frame reuse: narrows a recorded sprite or effect draw's box to the pixels its frame's visible pixels can
// reach; filtered draws (sampled between texels) may reach a pixel further.
void C2D2_NarrowToVisible(C2D2_Draw& draw, bool filtered);
// OpenGL frame reuse: prepares the picture's texture once the context is up; leaves reuse off when the
// context cannot render to a texture.
void C2D2GL_StartReuse();
// OpenGL frame reuse: deletes the texture and forgets every recorded draw.
void C2D2GL_StopReuse();
// Software frame reuse: makes the picture surface once the screen is open; leaves reuse off without one.
void C2D2SW_StartReuse();
// Software frame reuse: frees the picture surface and forgets every recorded draw.
void C2D2SW_StopReuse();
// A draw record of the given kind that carries the screen surface's clip rectangle.
C2D2_Draw C2D2SW_DrawWithClip(uint8_t kind);
// Blits a recorded sprite draw onto the screen, blended by its alpha and cut by the surface's clip.
void C2D2SW_BlitFrame(const C2D2_Draw& draw);
// A draw record of the given kind that carries the OpenGL clip in force; the caller fills in the rest.
C2D2_Draw C2D2GL_DrawWithClip(uint8_t kind);
// Turns the scissor on for a rectangle in screen coordinates (top-left origin), or off.
void C2D2GL_Scissor(bool on, int x, int y, int width, int height);
// Issues a recorded sprite draw (texture state through the cache, then one quad).
void C2D2GL_IssueSpriteDraw(const C2D2_Draw& draw);
// Issues a recorded clear: the whole colour buffer (within the scissor) to its colour, state cache reset.
void C2D2GL_IssueClear(const C2D2_Draw& draw);
// Sets the scissor to the clip in force, or turns it off.
void C2D2GL_ApplyClip();

// Whether the pixel at (x, y) is the key colour or has alpha 0; false outside the surface. Caller locks.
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
