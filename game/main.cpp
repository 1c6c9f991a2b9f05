// Corvane's entry: the whole game runs inside RunGame.
#include "c2d2_main.h"
#include "title.h"

int main(int, char**) {
    return RunGame();
}
