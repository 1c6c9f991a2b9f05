// Corvane's entry: the process prepared by the layer, then the whole game inside RunGame.
#include <cstdio>

#include "c2d2.h"
#include "c2d2_main.h"
#include "screen_settings.h"
#include "title.h"

int main(int argc, char** argv) {
    C2D2_StartProcess("Corvane");
    if (C2D2_KeepFolder()[0] == '\0') {
        // Told once, before the game starts: the game plays, but no count it makes outlives it.
        const char* message =
            "Nenhuma pasta aceita os recordes (nem files\\ ao lado do jogo nem %APPDATA%\\Corvane): "
            "o jogo funciona, mas não guarda os recordes.";
        puts(message);
        C2D2_TellPlayer("Corvane", message);
    }
    ReadScreenArguments(argc, argv);
    return RunGame();
}
