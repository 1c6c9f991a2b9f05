// Test support: fake clock, byte-exact stdout capture, frame scripts through the sync callback,
// frame read-back, image comparison, fixture images and temporary game folders.
#ifndef CORVANE_TEST_SUPPORT_H
#define CORVANE_TEST_SUPPORT_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screen_image.h"

namespace tst {

// --- Clock -------------------------------------------------------------------------------------
// With the fake clock on, SDL_GetTicks returns a virtual time that only SDL_Delay advances, so
// pacing and pauses cost no real time. Off (the default), both calls go to SDL.
void UseFakeClock(bool on);
// The virtual time in milliseconds.
uint32_t FakeNow();
// Sets the virtual time (to test wrap-around).
void SetFakeNow(uint32_t ms);
// Moves the virtual time on without a delay call (work that took time).
void AdvanceFakeClock(uint32_t ms);
// Every delay requested since the clock was switched on, in order.
const std::vector<uint32_t>& FakeDelays();

// --- Standard output ---------------------------------------------------------------------------
// Captures everything written to file descriptor 1 between Start and Stop, byte for byte.
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    void Start();
    // Stops capturing and returns the bytes written meanwhile.
    std::string Stop();

  private:
    int savedFd_ = -1;
    std::string path_;
};

// --- Frame scripts -----------------------------------------------------------------------------
// Frames are counted by the layer's sync callback: frame n is the n-th C2D2_Sync call. Actions
// scheduled for frame n run inside that call, before the frame is presented and before the events
// are pumped, so key events pushed there are seen by the pass after frame n.
void InstallScript();
// Drops every scheduled action and sets the frame counter to 0.
void ResetScript();
// The number of sync calls seen so far.
int FrameNumber();
// Runs an action inside frame n.
void AtFrame(int frame, std::function<void()> action);
// Runs an action inside every frame.
void EveryFrame(std::function<void(int frame)> action);
// Pushes a key-down or key-up event.
void PushKey(SDLKey key, bool down);
// Pushes a key-down in frame n and the key-up in frame n + 1: one press seen for one pass.
void TapKey(int frame, SDLKey key);
// Pushes the window-close request.
void PushQuit();
// A script that runs past this many frames ends the process with a failure (a hung screen).
void SetFrameLimit(int frames);

// --- Images ------------------------------------------------------------------------------------
// RGBA pictures, shared with the reference screens' composition.
using Image = scr::Image;
using scr::LoadImageFile;
using scr::MakeImage;
using scr::SetPixel;
using scr::WriteKeyedRgbPng;
using scr::WritePng;

// Reads back the game's frame about to be presented, in the game's pixels whatever the window's size: the
// OpenGL back buffer or offscreen frame, or the software screen surface or offscreen frame.
Image ReadFrame();
// Reads back the whole window about to be presented: the scaled frame and its bars in a window of another
// size than the game's.
Image ReadWindow();
// Writes an RGBA image as a 32-bit BMP file through SDL; true on success.
bool WriteBmp(const Image& image, const std::string& path);
// An inclusive pixel box.
struct Box {
    int x0, y0, x1, y1;
};
// How closely a frame must match: every color channel within `tolerance`, and within `turnedTolerance`
// in the boxes of frames drawn onto turned corners, which a renderer samples and rasterises its own way.
struct MatchRules {
    int tolerance = 0;
    std::vector<Box> turned;
    int turnedTolerance = 0;
};
// Compares the color of two frames; on failure the message names the count of differing pixels, their
// bounding box and the worst difference, and the actual, expected and difference images are saved.
::testing::AssertionResult FramesMatch(const Image& actual, const Image& expected, const MatchRules& rules,
                                       const std::string& name);
// FramesMatch with one tolerance over the whole image.
::testing::AssertionResult ImagesMatch(const Image& actual, const Image& expected, int tolerance,
                                       const std::string& name);
// Whether a pixel is within tolerance of 0xRRGGBB.
bool PixelNear(const Image& image, int x, int y, uint32_t rgb, int tolerance);

// --- Folders -----------------------------------------------------------------------------------
// The folder where failing tests write their images.
std::string OutputDir();
// A fresh temporary folder, removed with everything in it when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A temporary working folder for the game: makes ./files/ there, links the real assets into it
// (all, or those chosen), and enters it; the old working folder is restored at the end.
class GameDir {
  public:
    explicit GameDir(bool linkAssets = true);
    ~GameDir();
    const std::string& Path() const { return dir_.Path(); }
    std::string FilesPath() const { return dir_.Path() + "/files"; }
    // Links one real asset into files/.
    void LinkAsset(const std::string& name);
    // The names of the game's assets in the checkout's files/ folder.
    static std::vector<std::string> AssetNames();

  private:
    TempDir dir_;
    std::string oldCwd_;
};

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
// Writes a whole file; true on success.
bool WriteFile(const std::string& path, const std::string& contents);

}  // namespace tst

#endif
