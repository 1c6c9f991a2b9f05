// Public interface of the 2D graphics layer: display, frame loop, input, spritesets, collision and fonts.
#ifndef C2D2_H
#define C2D2_H

#include <cstdint>

enum {
    C2D2_MAX_SPRITESETS = 1024,
    C2D2_MAX_FONTS = 64,
    C2D2_NUM_KEYS = 54,
    C2D2_FILENAME_SIZE = 2048,
    C2D2_MAX_SAVE_FILES = 4,
};

enum { C2D2_SCREEN_WINDOW = 0, C2D2_SCREEN_FULL = 1 };
enum { C2D2_RENDERER_SOFTWARE = 0, C2D2_RENDERER_OPENGL = 1 };
enum { C2D2_ALIGN_CENTER = 0, C2D2_ALIGN_RIGHT = 1, C2D2_ALIGN_LEFT = 2 };

// Indexes into the key state array.
enum {
    C2D2_KEY_UP = 0,
    C2D2_KEY_DOWN = 1,
    C2D2_KEY_RIGHT = 2,
    C2D2_KEY_LEFT = 3,
    C2D2_KEY_ESCAPE = 4,
    C2D2_KEY_F1 = 5,
    C2D2_KEY_F2,
    C2D2_KEY_F3,
    C2D2_KEY_F4,
    C2D2_KEY_A = 9,
    C2D2_KEY_B,
    C2D2_KEY_C,
    C2D2_KEY_D,
    C2D2_KEY_E,
    C2D2_KEY_F,
    C2D2_KEY_G,
    C2D2_KEY_H,
    C2D2_KEY_I,
    C2D2_KEY_J,
    C2D2_KEY_K,
    C2D2_KEY_L,
    C2D2_KEY_M,
    C2D2_KEY_N,
    C2D2_KEY_O,
    C2D2_KEY_P,
    C2D2_KEY_Q,
    C2D2_KEY_R,
    C2D2_KEY_S,
    C2D2_KEY_T,
    C2D2_KEY_U,
    C2D2_KEY_V,
    C2D2_KEY_W,
    C2D2_KEY_X,
    C2D2_KEY_Y,
    C2D2_KEY_Z,
    C2D2_KEY_0 = 35,
    C2D2_KEY_1,
    C2D2_KEY_2,
    C2D2_KEY_3,
    C2D2_KEY_4,
    C2D2_KEY_5,
    C2D2_KEY_6,
    C2D2_KEY_7,
    C2D2_KEY_8,
    C2D2_KEY_9,
    C2D2_KEY_ENTER = 45,
    C2D2_KEY_SPACE = 46,
    C2D2_KEY_LALT = 47,
    C2D2_KEY_RALT = 48,
    C2D2_KEY_LCTRL = 49,
    C2D2_KEY_RCTRL = 50,
    C2D2_KEY_LSHIFT = 51,
    C2D2_KEY_RSHIFT = 52,
    C2D2_KEY_QUIT = 53,
};

enum { C2D2_MOUSE_LEFT = 0, C2D2_MOUSE_RIGHT = 1, C2D2_MOUSE_MIDDLE = 2 };

// Three one-byte flags, each 0 or 1, with nothing between them.
struct C2D2_Button {
    uint8_t pressed;   // went down during the last event pump
    uint8_t held;      // is down
    uint8_t released;  // went up during the last event pump
};

struct C2D2_Mouse {
    int32_t x;
    int32_t y;
    C2D2_Button buttons[3];
};

// Starts the layer; renderer C2D2_RENDERER_OPENGL picks OpenGL, any other value the software backend.
bool C2D2_Init(int width, int height, int screenMode, int renderer, const char* caption);
// The key state array of C2D2_NUM_KEYS records; the same pointer for the whole run.
C2D2_Button* C2D2_GetKeys();
// The mouse record.
C2D2_Mouse* C2D2_GetMouse();
// Sleeps for the given milliseconds; SIGINT or SIGTERM meanwhile ends the process at once.
void C2D2_Pause(unsigned milliseconds);
// Milliseconds since SDL started.
uint32_t C2D2_GetTicks();
// Stores a callback run at the start of every C2D2_Sync; null removes it.
void C2D2_SetSyncCallback(void (*callback)());
// Reads the pending window events into the key and mouse state, and ends the process by SIGINT or SIGTERM
// when one came; called by C2D2_Sync.
void C2D2_PumpEvents();
// Marks every spriteset and font slot free; called by both start-ups.
void C2D2_ResetSlots();

// The window and full screen. The game always draws the size it gave C2D2_Init; the layer scales that frame
// into the window or the screen with its aspect kept, centred between black bars (nearest pixel: every
// screen pixel is one of the frame's). F11 and Alt+Enter switch between window and full screen, and the
// window can be resized and maximised; mouse positions are in the game's pixels at any size.
// Switches to full screen (C2D2_SCREEN_FULL) or to a window of width x height (any other mode; a size below
// 1 keeps the window's last size); false, the mode kept, when the display refuses.
bool C2D2_SetWindow(int screenMode, int width, int height);
// Stores the screen mode and the window's size (in full screen, the size it goes back to); null pointers
// are skipped.
void C2D2_GetWindow(int* screenMode, int* width, int* height);
// Stores a callback run after every switch and resize; null removes it.
void C2D2_SetWindowCallback(void (*callback)());

// The ten display operations, reached through the dispatch table filled by the start-up.
// Before a successful start-up they do nothing and return 0 or false.
void C2D2_Shutdown();
void C2D2_Sync(uint8_t fps);
void C2D2_ClearScreen();
void C2D2_SetClearColor(uint8_t r, uint8_t g, uint8_t b);
void C2D2_SetClip(int x, int y, int width, int height);
void C2D2_ResetClip();
unsigned C2D2_CarregaSPriteset(const char* fileName, int frameWidth, int frameHeight);
void C2D2_FreeSpriteset(unsigned id);
bool C2D2_DrawSprite(unsigned id, unsigned frame, int x, int y);
bool C2D2_DrawSpriteEffect(unsigned id, unsigned frame, const int xs[4], const int ys[4], uint8_t r,
                           uint8_t g, uint8_t b, uint8_t a);

// Id of the first loaded spriteset with exactly this file name, or 0.
unsigned C2D2_FindSpriteset(const char* fileName);

// Whether two axis-aligned boxes meet; touching edges count.
bool C2D2_BoxesCollide(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);
// Whether two spriteset frames drawn upright at the given positions share a solid pixel.
bool C2D2_SpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, unsigned spriteset2,
                         unsigned frame2, int x2, int y2);
// As C2D2_SpritesCollide, each sprite limited by its own box given as an offset and a size.
bool C2D2_BoxedSpritesCollide(unsigned spriteset1, unsigned frame1, int x1, int y1, int boxX1, int boxY1,
                              int boxW1, int boxH1, unsigned spriteset2, unsigned frame2, int x2, int y2,
                              int boxX2, int boxY2, int boxW2, int boxH2);

// Loads a 16 x 16 glyph-grid font image with glyphs of size x size pixels; returns its id or 0.
unsigned C2D2_LoadFont(const char* fileName, int size);
// Gives up one load of a font.
void C2D2_FreeFont(unsigned font);
// Draws text with its top at y, placed on x by alignment; false for a bad font.
bool C2D2_DrawText(unsigned font, int x, int y, const char* text, int alignment);
// Stores the width of text and the font's glyph size; either pointer may be null.
bool C2D2_TextSize(unsigned font, const char* text, int* width, int* height);
// Id of the loaded font with exactly this file name, or 0.
unsigned C2D2_FindFont(const char* fileName);

// The platform's own line end for the text files the game keeps: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
#define C2D2_LINE_END "\r\n"
#else
#define C2D2_LINE_END "\n"
#endif

// Prepares the process for the game called appName; called first thing in main. On Windows it makes the
// executable's folder the working folder, so that ./files/ is found beside the executable wherever the
// game was started from, picks the keep folder (C2D2_KeepFolder) and sends standard output and standard
// error to stdout.txt and stderr.txt in the executable's folder or in the keep folder under %APPDATA%
// (stdout-2.txt and so on while another copy writes those; each removed at exit if it stayed empty).
// Elsewhere it changes nothing. Every path it builds goes through the wide-character calls.
void C2D2_StartProcess(const char* appName);
// The folder, in UTF-8 and ending in a separator, where the game keeps its files: "./files/" on POSIX
// systems and in the browser. On Windows "./files/" beside the executable when that folder takes new files
// and the game was not installed (no uninstall.exe beside it), else %APPDATA%\appName\, made when
// missing; "" when no folder takes files, so that nothing can be kept.
const char* C2D2_KeepFolder();
// A folder whose kept files an earlier way of running the game may have left, "./files/" on Windows when
// the game keeps its files under %APPDATA%; "" when there is none.
const char* C2D2_EarlierKeepFolder();
// Tells the player a Latin-1 text outside the game's window: a message box on Windows, standard error
// elsewhere.
void C2D2_TellPlayer(const char* caption, const char* text);

// Save files take paths in UTF-8. On Windows a save file's lock is a hidden "<file>.lock" beside it, which
// Windows lets a save replace the file under, and a save killed midway leaves at most a "<file>.*.tmp"
// that the next save removes. A symbolic link is followed on Windows as elsewhere; a hard link keeps its
// other names because the file is then rewritten in place.
// Reads up to size bytes from the start of the regular file at path under a shared advisory lock; nothing
// that is not a regular file (a FIFO, a device, a folder) is ever opened. The bytes read, -1 when the
// file is missing, is not a regular file or cannot be read, or -2 when another program held its lock for
// longer than the wait for it (a few seconds, announced by a log line, cut short by an end signal).
int C2D2_ReadSaveFile(const char* path, char* buffer, int size);
// Opens the regular file at path for an update under an exclusive advisory lock held until it is closed,
// following links to their target and creating a missing file (on Windows at its first write), and removes
// the temporary files that killed saves left beside it; its id, or 0 when it is not a regular file, cannot
// be opened for writing, another program held its lock for longer than the wait for it, or every save slot
// is in use.
unsigned C2D2_OpenSaveFile(const char* path);
// Reads up to size bytes from the start of an open save file; the bytes read, or -1 for a bad id or error.
int C2D2_ReadOpenSaveFile(unsigned id, char* buffer, int size);
// Replaces the content of an open save file durably: a new file with the old one's mode renamed over it,
// or, where the folder takes no new file, the file itself rewritten (in the browser, then flushed to its
// storage); false when it could not be written.
bool C2D2_WriteSaveFile(unsigned id, const char* data, int length);
// Releases the lock and closes an open save file; 0 and ids not open are ignored.
void C2D2_CloseSaveFile(unsigned id);

// Writes the user's preferred languages into buffer (cut to size) as a colon-separated list of locale
// names, the most wanted first ("pt_BR", "de_DE.UTF-8:en"): on Windows the user's interface language;
// elsewhere LANGUAGE when the locale (the first set of LC_ALL, LC_MESSAGES and LANG) is neither C nor
// POSIX, else that locale. Empty when the locale is C or POSIX or none is set.
void C2D2_UserLanguages(char* buffer, int size);

#endif
