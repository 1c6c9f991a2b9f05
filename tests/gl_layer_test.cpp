// Tests of the layer core on OpenGL: start-up lines, key pump, frame pacing, clear color and clip.
#include <string>

#include "c2d2.h"
#include "core/c2d2_state.h"
#include "test_support.h"

namespace {

// Starts the OpenGL backend in a small window, capturing the start-up log.
std::string StartGL(int screenMode = C2D2_SCREEN_WINDOW) {
    // The start-up lines go to stdout, so the capture encloses only C2D2_Init. The check is an
    // EXPECT because GoogleTest's ASSERT macros need a function returning void; after a failed
    // start the calling test therefore still runs on.
    tst::StdoutCapture capture;
    capture.Start();
    bool ok = C2D2_Init(200, 100, screenMode, C2D2_RENDERER_OPENGL, "test");
    std::string log = capture.Stop();
    EXPECT_TRUE(ok) << log;
    return log;
}

void Pump() {
    C2D2_PumpEvents();
}

}  // namespace

TEST(GLStart, PrintsEveryLineInOrderAndRefusesASecondStart) {
    // Mode 2 is a value the start does not accept: it falls back to a window and prints the extra
    // notice expected as the second sentence of the log.
    std::string log = StartGL(2);
    // Built only after the start, because the last line repeats c2d2.maxTextureSize, which depends
    // on the OpenGL driver and is read back here instead of being fixed.
    std::string expected =
        std::string("Iniciando o modo de vídeo (OpenGL): 200x100x32bpp\n") +
        "A aplicação requisitou um modo de vídeo inválido. Por segurança, será utilizado um "
        "modo em janela.\n"
        "A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.\n"
        "O sistema indica que o modo é suportado. Tenta iniciar.\n"
        "A aplicação está utilizando double buffer como esperado.\n"
        "Modo de vídeo iniciado com sucesso!\n" +
        "O tamanho máximo de textura suportado é de " + std::to_string(c2d2.maxTextureSize) + "x" +
        std::to_string(c2d2.maxTextureSize) + " pixels.\n";
    EXPECT_EQ(expected, log);
    EXPECT_GE(c2d2.maxTextureSize, 1024);

    tst::StdoutCapture capture;
    capture.Start();
    // This call comes while the first start is still active, so it must return false. One capture
    // spans it and both shutdowns; finding exactly one set of shutdown lines proves that the
    // refused start and the repeated shutdown printed nothing.
    EXPECT_FALSE(C2D2_Init(200, 100, 0, C2D2_RENDERER_OPENGL, "again"));
    C2D2_Shutdown();
    C2D2_Shutdown();
    std::string rest = capture.Stop();
    EXPECT_EQ("Apagando os spritesets e fontes do sistema.\nEncerrando a SDL.\nEncerrou a SDL+OpenGL", rest)
        << "a second start prints nothing, a second shutdown neither";
    EXPECT_FALSE(c2d2.started);
    EXPECT_TRUE(c2d2.closing);
}

TEST(GLStart, AWindowTurnsOffTheCompatibilityScalingUnlessTheUserChoseAValue) {
    struct Case {
        const char* preset;  // the value before the start, or null for none
        const char* expected;
    };
    // With no preset the start itself must put "0" in the environment; a preset of "1" must come
    // through as "1", which shows that the start does not overwrite an existing value.
    for (const Case& c : {Case{nullptr, "0"}, Case{"1", "1"}, Case{"0", "0"}}) {
        if (c.preset != nullptr) {
            // The last argument makes setenv replace what the previous pass left behind.
            setenv("SDL12COMPAT_OPENGL_SCALING", c.preset, 1);
        } else {
            // Clears a value inherited from the shell too, so that the null case really begins
            // without one.
            unsetenv("SDL12COMPAT_OPENGL_SCALING");
        }
        StartGL();
        const char* value = getenv("SDL12COMPAT_OPENGL_SCALING");
        EXPECT_STREQ(c.expected, value) << "preset " << (c.preset != nullptr ? c.preset : "none");
        tst::StdoutCapture capture;
        capture.Start();
        // Each pass must shut down, or the next StartGL would be refused. The capture only keeps
        // the shutdown lines out of the test output.
        C2D2_Shutdown();
        capture.Stop();
    }
    // The environment belongs to the whole process, so later tests must not inherit the last
    // case's value.
    unsetenv("SDL12COMPAT_OPENGL_SCALING");
}

TEST(KeyPump, PressedLastsOnePumpHeldStaysAndUnknownKeysAreIgnored) {
    StartGL();
    // Fetched once and reread after every pump: the records are updated in place behind this
    // pointer.
    C2D2_Button* keys = C2D2_GetKeys();
    struct Step {
        const char* what;
        std::vector<std::pair<SDLKey, bool>> events;
        bool quit;
        uint8_t space[3];  // pressed, held, released after the pump
        uint8_t up[3];
        uint8_t quitKey[3];
    };
    // The steps are one running sequence, each starting from the key state the previous one left.
    // A press and release within the same pump end as {0, 0, 1}: the release shows but the press
    // never does. The quit record stays held after a close request, since no release event follows
    // it.
    const Step steps[] = {
        {"space down", {{SDLK_SPACE, true}}, false, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"space still held", {}, false, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"space up", {{SDLK_SPACE, false}}, false, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
        {"nothing", {}, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"up tapped between pumps",
         {{SDLK_UP, true}, {SDLK_UP, false}},
         false,
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 0}},
        {"close request", {}, true, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}},
        {"after the close request", {}, false, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Step& step : steps) {
        // Events are queued first and take effect together in the single pump below.
        for (auto& event : step.events) tst::PushKey(event.first, event.second);
        if (step.quit) tst::PushQuit();
        Pump();
        const C2D2_Button& space = keys[C2D2_KEY_SPACE];
        const C2D2_Button& up = keys[C2D2_KEY_UP];
        const C2D2_Button& quit = keys[C2D2_KEY_QUIT];
        EXPECT_EQ(step.space[0], space.pressed) << step.what;
        EXPECT_EQ(step.space[1], space.held) << step.what;
        EXPECT_EQ(step.space[2], space.released) << step.what;
        EXPECT_EQ(step.up[0], up.pressed) << step.what;
        EXPECT_EQ(step.up[1], up.held) << step.what;
        EXPECT_EQ(step.up[2], up.released) << step.what;
        EXPECT_EQ(step.quitKey[0], quit.pressed) << step.what;
        EXPECT_EQ(step.quitKey[1], quit.held) << step.what;
        EXPECT_EQ(step.quitKey[2], quit.released) << step.what;
    }

    // Keys outside the table change no record; the table's ranges land where the index arithmetic says.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(keys), reinterpret_cast<uint8_t*>(keys) + 54 * 3);
    // The last step left no pressed or released flag waiting to expire, so this pump must leave
    // all 54 records of three bytes each exactly as they were, including the held quit key.
    for (SDLKey key : {SDLK_KP0, SDLK_F5, SDLK_TAB, SDLK_BACKSPACE, SDLK_LSUPER}) tst::PushKey(key, true);
    Pump();
    std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(keys), reinterpret_cast<uint8_t*>(keys) + 54 * 3);
    EXPECT_EQ(before, after);
    // Letters and digits are checked at both ends of their ranges, so a wrong offset shows at
    // either end; the other keys are checked against literal indexes.
    const std::pair<SDLKey, int> table[] = {{SDLK_a, C2D2_KEY_A}, {SDLK_z, C2D2_KEY_Z}, {SDLK_0, C2D2_KEY_0},
                                            {SDLK_9, C2D2_KEY_9}, {SDLK_RETURN, 45},    {SDLK_F4, 8},
                                            {SDLK_RSHIFT, 52},    {SDLK_ESCAPE, 4},     {SDLK_LALT, 47}};
    for (auto& entry : table) {
        tst::PushKey(entry.first, true);
        Pump();
        EXPECT_EQ(1, keys[entry.second].pressed) << "key symbol " << entry.first;
        // Released in a pump of its own, so no key is still down when the next entry is tested.
        tst::PushKey(entry.first, false);
        Pump();
    }
    C2D2_Shutdown();
}

TEST(KeyPump, MouseButtonsAndTheWheel) {
    StartGL();
    C2D2_Mouse* mouse = C2D2_GetMouse();
    // The one event is reused below with its type still a button press; only the button number and
    // position change.
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = 3;
    event.button.x = 40;
    event.button.y = 30;
    SDL_PushEvent(&event);
    Pump();
    EXPECT_EQ(1, mouse->buttons[C2D2_MOUSE_RIGHT].pressed);
    EXPECT_EQ(40, mouse->x);
    EXPECT_EQ(30, mouse->y);
    event.button.button = 4;  // the wheel: moves the position, no button record
    event.button.x = 70;
    event.button.y = 60;
    SDL_PushEvent(&event);
    Pump();
    EXPECT_EQ(70, mouse->x);
    EXPECT_EQ(60, mouse->y);
    // The right button's press lasted one pump and the wheel added none, so no record is pressed.
    // It is still held because no button-up event was ever sent.
    for (const C2D2_Button& button : mouse->buttons) EXPECT_EQ(0, button.pressed);
    EXPECT_EQ(1, mouse->buttons[C2D2_MOUSE_RIGHT].held);
    C2D2_Shutdown();
}

TEST(Pacing, SyncCallbackRunsFirstInEverySync) {
    StartGL();
    tst::UseFakeClock(true);
    // Static so that the lambda can reach it without a capture and still convert to a plain
    // function pointer. It outlives the test body, hence the separate reset to zero.
    static int calls;
    calls = 0;
    C2D2_SetSyncCallback([] { calls++; });
    C2D2_Sync(60);
    C2D2_Sync(60);
    EXPECT_EQ(2, calls);
    C2D2_SetSyncCallback(nullptr);
    // With the callback removed, this sync must leave the count at 2.
    C2D2_Sync(60);
    EXPECT_EQ(2, calls);
    C2D2_Shutdown();
}

TEST(ClearAndClip, ClearColorAndAClipThatLimitsEveryLaterDrawAndClear) {
    StartGL();
    C2D2_ClearScreen();
    tst::Image frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 100, 50, 0x000000, 0)) << "black before any color is set";

    C2D2_SetClearColor(10, 200, 30);
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    // 0x0AC81E is the color 10, 200, 30 set above, checked in two opposite corners of the 200x100
    // window.
    EXPECT_TRUE(tst::PixelNear(frame, 0, 0, 0x0AC81E, 1));
    EXPECT_TRUE(tst::PixelNear(frame, 199, 99, 0x0AC81E, 1));

    // The clip paints nothing.
    C2D2_SetClip(20, 10, 50, 30);
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 40, 20, 0x0AC81E, 1)) << "setting a clip must not paint the rectangle";

    // A clear after it reaches only the rectangle, and the clip survives the clear.
    C2D2_SetClearColor(250, 0, 0);
    C2D2_ClearScreen();
    // The second clear is the real check: had the first one dropped the clip, this one would paint
    // the whole window and the outside pixels below would turn red.
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    // The clip starts at 20, 10 and is 50 by 30, so it covers x 20 to 69 and y 10 to 39. The
    // checks take its two extreme corners and one pixel just beyond each side.
    EXPECT_TRUE(tst::PixelNear(frame, 20, 10, 0xFA0000, 1)) << "top-left pixel of the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 69, 39, 0xFA0000, 1)) << "bottom-right pixel of the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 19, 10, 0x0AC81E, 1)) << "left of the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 70, 39, 0x0AC81E, 1)) << "right of the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 20, 40, 0x0AC81E, 1)) << "below the clip";
    EXPECT_TRUE(tst::PixelNear(frame, 20, 9, 0x0AC81E, 1)) << "above the clip";

    // A clip lasts across frames until it is reset.
    tst::UseFakeClock(true);
    C2D2_Sync(60);
    C2D2_SetClearColor(0, 0, 250);
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 30, 20, 0x0000FA, 1));
    // Only "not blue" is asked outside the clip, because OpenGL does not define what the back
    // buffer holds after a swap.
    EXPECT_FALSE(tst::PixelNear(frame, 150, 80, 0x0000FA, 1));
    C2D2_ResetClip();
    C2D2_ClearScreen();
    frame = tst::ReadFrame();
    EXPECT_TRUE(tst::PixelNear(frame, 150, 80, 0x0000FA, 1)) << "after the reset the whole screen clears";
    C2D2_Shutdown();
}
