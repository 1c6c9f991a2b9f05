/* Prints the screen's dots per inch as a process that declares itself DPI-aware sees them, for
   tests/wine/wine_game_test.sh to tell which scale the Wine prefix runs at (96 is 100 %, 144 is 150 %). */
#include <windows.h>

#include <stdio.h>

int main(void) {
    SetProcessDPIAware();
    HDC screen = GetDC(NULL);
    if (screen == NULL) return 1;
    printf("%d\n", GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(NULL, screen);
    return 0;
}
