// Corvane's entry: the process prepared by the layer, the language of the run chosen, then the whole game
// inside RunGame.
#include <cstdio>

#include "c2d2.h"
#include "c2d2_main.h"
#include "language.h"
#include "screen_settings.h"
#include "title.h"

int main(int argc, char** argv) {
    C2D2_StartProcess("Corvane");
    // After the start, which makes the game's folder the working folder on Windows: the language tables
    // lie in its files/.
    ChooseLanguage(argc, argv);
    if (C2D2_KeepFolder()[0] == '\0') {
        // Told once, before the game starts: the game plays, but no count it makes outlives it. The log
        // keeps the Portuguese line; the player reads it in the language of the run.
        puts(OwnTexts().noKeep);
        C2D2_TellPlayer("Corvane", CurrentTexts().noKeep);
    }
    ReadScreenArguments(argc, argv);
    return RunGame();
}
