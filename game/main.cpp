// Corvane's entry: the whole game runs inside RunGame.
#include "title.h"

int main(int, char**) {
    return RunGame();
}
