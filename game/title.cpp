// The game's start-up, title menu, credits and quit sequence.
#include <cstdio>

#include "c2d2.h"
#include "language.h"
#include "level_select.h"
#include "resources.h"
#include "scores.h"
#include "screen_settings.h"
#include "sound.h"
#include "title.h"

int menuChoice;

namespace {

// Loads every image in the order the quit sequence frees them; the pictures with text are those of the
// language in use.
void LoadImages() {
    char fileName[64];
    LanguageFile(fileName, sizeof fileName, "fundo.jpg");
    imgBackground = C2D2_CarregaSPriteset(fileName, SCREEN_WIDTH, SCREEN_HEIGHT);
    imgArcher = C2D2_CarregaSPriteset("./files/corvane.png", 96, 96);
    imgBlock = C2D2_CarregaSPriteset("./files/bloco.jpg", 32, 32);
    imgPlatforms = C2D2_CarregaSPriteset("./files/plataformas.png", 32, 32);
    fontMain = C2D2_LoadFont("./files/fonte3.png", 32);
    imgTarget = C2D2_CarregaSPriteset("./files/alvo.png", 32, 64);
    imgStone = C2D2_CarregaSPriteset("./files/pedra.jpg", 32, 32);
    LanguageFile(fileName, sizeof fileName, "splash.jpg");
    imgTitle = C2D2_CarregaSPriteset(fileName, SCREEN_WIDTH, SCREEN_HEIGHT);
    imgMenuCursor = C2D2_CarregaSPriteset("./files/splashMenu.png", 0, 0);
    LanguageFile(fileName, sizeof fileName, "creditos.png");
    imgCredits = C2D2_CarregaSPriteset(fileName, SCREEN_WIDTH, SCREEN_HEIGHT);
    // The level selection picture with levels 1 to n open is fases<n>.jpg.
    for (int i = 0; i < LEVEL_COUNT; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "fases%d.jpg", i + 1);
        LanguageFile(fileName, sizeof fileName, name);
        imgLevelSelect[i] = C2D2_CarregaSPriteset(fileName, 0, 0);
    }
}

// Frees every image in load order.
void FreeImages() {
    C2D2_FreeSpriteset(imgBackground);
    C2D2_FreeSpriteset(imgArcher);
    C2D2_FreeSpriteset(imgBlock);
    C2D2_FreeSpriteset(imgPlatforms);
    C2D2_FreeFont(fontMain);
    C2D2_FreeSpriteset(imgTarget);
    C2D2_FreeSpriteset(imgStone);
    C2D2_FreeSpriteset(imgTitle);
    C2D2_FreeSpriteset(imgMenuCursor);
    C2D2_FreeSpriteset(imgCredits);
    for (unsigned id : imgLevelSelect) C2D2_FreeSpriteset(id);
}

// Shows the credits picture for one frame and five seconds.
void ShowCredits() {
    C2D2_DrawSprite(imgCredits, 0, 0, 0);
    C2D2_Sync(60);
    C2D2_Pause(5000);
}

// The quit sequence: everything released in load order, the layer shut down.
void Quit() {
    PlayConfirmCue();
    C2D2_Pause(800);
    FreeImages();
    ReleaseGameSounds();
    C2D2_Shutdown();
}

}  // namespace

int RunGame() {
    if (!C2D2_Init(SCREEN_WIDTH, SCREEN_HEIGHT, C2D2_SCREEN_WINDOW, C2D2_RENDERER_OPENGL, "Corvane")) {
        puts("Falhou ao iniciar a Dazid2D 2. Encerrando o programa.");
        // A game that could not start did not succeed: the caller sees status 1.
        return 1;
    }
    puts("Iniciou a Dazid2D 2 com sucesso");
    return RunGameScreens();
}

int RunGameScreens() {
    StartGameAudio();
    // After the audio's start-up, which takes the screen's width for its panning from the window as it
    // opened, in the game's pixels.
    StartScreenSettings();
    LoadImages();
    LoadGameSounds();
    // Made once: a process that starts the game again (as the tests do) keeps the same object instead of
    // leaking it.
    if (highScoreFile == nullptr) highScoreFile = new HighScoreFile(bestCounts);
    highScoreFile->Load();
    for (int i = 0; i < LEVEL_COUNT; i++) FormatCount(bestCountText[i], bestCounts[i]);

    C2D2_Button* keys = C2D2_GetKeys();
    menuChoice = 0;
    for (;;) {
        if (keys[C2D2_KEY_ENTER].pressed) {
            // The press is consumed here: when the level selection returns within the same frame
            // (Escape or the close request pressed together with Enter), it is not acted on again.
            keys[C2D2_KEY_ENTER].pressed = 0;
            PlayConfirmCue();
            if (menuChoice == 2) {
                Quit();
                return 0;
            }
            if (menuChoice == 1)
                ShowCredits();
            else
                RunLevelSelect();
            continue;
        }
        if (keys[C2D2_KEY_DOWN].pressed) {
            menuChoice = menuChoice == 2 ? 0 : menuChoice + 1;
        } else if (keys[C2D2_KEY_UP].pressed) {
            menuChoice = menuChoice == 0 ? 2 : menuChoice - 1;
        }
        C2D2_DrawSprite(imgTitle, 0, 0, 0);
        C2D2_DrawSprite(imgMenuCursor, 0, 300, 187 + 50 * menuChoice);
        C2D2_Sync(60);
    }
}
