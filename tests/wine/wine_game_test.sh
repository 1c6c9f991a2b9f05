#!/usr/bin/env bash
# Plays the Windows zip of tools/windows.sh under Wine on a private X server: unpacked into a temporary
# folder named in Japanese and Cyrillic letters with a fresh Wine prefix and started from another folder,
# corvane.exe must draw the title as the desktop build does, log the start-up lines byte for byte with
# every asset loaded to stdout.txt beside it (which a second copy started meanwhile must leave alone),
# pass level 1 with the solver's holds, save the count in files\highscore.bsc (a new file, Windows line
# ends) and end with status 0 from Sair; at 150 % (144 dots per inch) its window must still be 800x640
# device pixels with the same title; its icon group must hold every size. Then, installed (an
# uninstall.exe beside it), it must take those counts to %APPDATA%\Corvane with its log; and where no
# folder keeps anything, say so once in a message box and in its log. Last, the installer of
# tools/windows.sh installs silently, the game started from its shortcut plays level 1 and keeps the count
# in %APPDATA%\Corvane, and the uninstaller removes everything it installed. Keys come from
# tests/wine/key_shim.c by frame number.
# Run as: bash tests/wine/wine_game_test.sh SOURCE_DIR DESKTOP_BUILD_DIR (after bash tools/windows.sh)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
host=x86_64-w64-mingw32
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
zip="$source_dir/dist/corvane-$version-windows-x86_64.zip"
[[ -f "$zip" ]] || { echo "FAIL: no $zip (bash tools/windows.sh makes it)"; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
start=$SECONDS

# The images compared are kept here, so that a failure can be looked at.
results="$build_dir/wine-test"
rm -rf "$results"
mkdir -p "$results"
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2> /dev/null || true; fi
    WINEPREFIX="$work/wineprefix" "$wineserver" -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A private X server on a free display.
source "$source_dir/tests/support/private_display.sh"
start_private_display "$work" || { echo "FAIL: no private X server"; exit 1; }
export SDL_AUDIODRIVER=dummy

# The key scripts: tap, hold, wait_frames and pause from script_frame on.
source "$source_dir/tests/wine/key_script.sh"

# Waits until the game behind process $1 has paused at its first "pause" (the script file is $2), saves
# its window as $3, runs the command $4 if one is given, and lets it go on.
capture_paused_window() {
    local pid="$1" paused="$2.paused" picture="$3" then="${4:-}" window
    for _ in $(seq 1800); do
        [[ -f "$paused" ]] && break
        kill -0 "$pid" 2> /dev/null || return 1
        sleep 0.1
    done
    [[ -f "$paused" ]] || return 1
    window=$(xdotool search --onlyvisible --name '^Corvane$' | head -n 1)
    [[ -n "$window" ]] && import -window "$window" "$picture"
    if [[ -n "$then" ]]; then "$then"; fi
    rm -f "$paused"
    [[ -f "$picture" ]]
}

# Fails unless the window's picture $2 is 800x640 and differs from the picture $1 in no pixel by more than
# the fuzz $3; $4 says which run it is, $5 is where the difference image goes.
check_title() {
    local expected="$1" actual="$2" fuzz="$3" run="$4" difference="$5" size differing box
    size=$(identify -format '%wx%h' "$actual")
    if [[ "$size" != 800x640 ]]; then
        fail "$run the window is $size, not 800x640"
        return
    fi
    differing=$(compare -metric AE -fuzz "$fuzz" "$expected" "$actual" "$difference" 2>&1 || true)
    [[ "$differing" == 0 ]] && return
    box=$(compare -fuzz "$fuzz" "$expected" "$actual" -compose Src -highlight-color white \
        -lowlight-color black png:- 2> /dev/null | convert - -format '%@' info: 2> /dev/null || true)
    fail "$run the title differs from the expected one in $differing pixels, within $box; see $actual," \
        "$expected and $difference"
}

# The title frame the Windows build must match: the composed one where the reference screens program
# is built, otherwise the desktop build's own title, read back from its window the same way.
reference="$results/title-expected.png"
if [[ -x "$build_dir/tools/screens/corvane-screens" ]]; then
    mkdir -p "$work/screens"
    (cd "$source_dir" && "$build_dir/tools/screens/corvane-screens" "$work/screens" > /dev/null)
    cp "$work/screens/title-1.png" "$reference"
else
    mkdir -p "$work/desktop"
    cp -r "$source_dir/files" "$work/desktop/files"
    rm -f "$work/desktop/files/highscore.bsc"
    gcc -O2 -Wall -shared -fPIC -o "$work/key_shim.so" "$source_dir/tests/wine/key_shim.c" -ldl
    script_frame=30
    { pause; wait_frames 1; tap $KEY_UP; tap $KEY_ENTER; } > "$work/desktop/keys.txt"
    (cd "$work/desktop" && CORVANE_KEY_SCRIPT="$work/desktop/keys.txt" LD_PRELOAD="$work/key_shim.so" \
        exec "$build_dir/corvane" > desktop.log 2>&1) &
    desktop_pid=$!
    capture_paused_window $desktop_pid "$work/desktop/keys.txt" "$reference" ||
        { echo "FAIL: the desktop build's title could not be read back"; exit 1; }
    wait $desktop_pid || fail "the desktop build ended with status $? after Sair"
fi

# The zip unpacked into a folder whose name the ANSI code page cannot spell, with the shim in front of
# SDL.dll; the game is started from another folder, where the key scripts are.
folder="$work/ゲーム Игры"
elsewhere="$work/elsewhere"
mkdir -p "$folder" "$elsewhere"
unzip -q "$zip" -d "$folder"
game="$folder/corvane-$version-windows-x86_64"
[[ -f "$game/corvane.exe" ]] || { echo "FAIL: the zip has no corvane-$version-windows-x86_64/corvane.exe"; exit 1; }
# A count saved before, in a file with Windows line ends: the save must read it, keep it and replace
# the file.
printf '0\r\n0\r\n7\r\n0\r\n' > "$game/files/highscore.bsc"
seeded_inode=$(stat -c %i "$game/files/highscore.bsc")
mv "$game/SDL.dll" "$game/SDL12.dll"
{
    echo "LIBRARY SDL.dll"
    echo "EXPORTS"
    "$host-objdump" -p "$game/SDL12.dll" | awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
        on && /^[[:space:]]*\[/ { print $NF; next } on { on = 0 }' |
        while read -r name; do
            [[ "$name" == SDL_GL_SwapBuffers ]] && echo "    $name" || echo "    $name = SDL12.$name"
        done
} > "$work/shim.def"
"$host-gcc" -O2 -Wall -shared -o "$game/SDL.dll" "$source_dir/tests/wine/key_shim.c" "$work/shim.def"

# Title: the cursor on Jogar at frame 30; then Jogar, level 1 with the solver's holds (Up 80 frames,
# Left 124, Space, 35 flight frames), and after the win's five seconds and a margin, Escape back to the
# title, Up onto Sair and Enter.
level_one_and_quit() {
    tap $KEY_ENTER
    wait_frames 8
    tap $KEY_1
    hold $KEY_UP 80
    hold $KEY_LEFT 124
    tap $KEY_SPACE
    wait_frames 150
    tap $KEY_ESCAPE
    wait_frames 8
    tap $KEY_UP
    tap $KEY_ENTER
}
script_frame=30
{ pause; wait_frames 1; level_one_and_quit; } > "$elsewhere/keys.txt"
# The same without the pause, for the installed game.
script_frame=31
level_one_and_quit > "$elsewhere/play.txt"
# A copy that quits from the title at once: Up onto Sair, Enter.
script_frame=10
{ tap $KEY_UP; tap $KEY_ENTER; } > "$elsewhere/quit.txt"

# No .NET or HTML engine installers for the fresh prefix, and no debugger: a crash ends the run.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Runs corvane.exe of the game folder from folder $1 with the key script $2 of $elsewhere, its console
# output in $3; the key script is named by its Windows path, which the shim opens. The game takes its
# language from Windows' display language, which Wine derives from the locale (English under C): the
# runs name Portuguese, the language of the desktop's title the first one is compared with.
run_game() {
    (cd "$1" && CORVANE_KEY_SCRIPT="Z:$elsewhere/$2" exec timeout 600 "$wine" "$game/corvane.exe" --lang pt > "$3" 2>&1)
}
# While the first copy waits at its title, a second one starts and quits: it must log to a file of its own.
second_copy() {
    local status=0
    run_game "$elsewhere" quit.txt "$work/second.log" || status=$?
    ((status == 0)) || fail "a second copy ended with status $status: $(cat "$work/second.log")"
    [[ -s "$game/stdout-2.txt" ]] || fail "a second copy started meanwhile wrote no stdout-2.txt beside corvane.exe"
}
run_game "$elsewhere" keys.txt "$work/wine.log" &
wine_pid=$!
if capture_paused_window $wine_pid "$elsewhere/keys.txt" "$results/title-wine.png" second_copy; then
    # JPEG decoders may differ by a level or two; anything missing or misplaced differs by far more.
    check_title "$reference" "$results/title-wine.png" 4% "under Wine" "$results/title-difference.png"
else
    fail "corvane.exe never reached frame 30 of the title; its output: $(cat "$work/wine.log")"
fi
status=0
wait $wine_pid || status=$?
((status == 0)) || fail "corvane.exe ended with status $status after Sair (124: it was still running after 600 s)"

# The log, Latin-1 with Windows line ends: the start-up lines up to the music, with one line per asset
# only for the sounds (an image that fails to load would add its own line), then the lines of the quit.
log="$game/stdout.txt"
if [[ ! -f "$log" ]]; then
    fail "no stdout.txt beside corvane.exe; the console had: $(cat "$work/wine.log")"
else
    cp "$log" "$results/stdout.txt"
    # The maximum texture size is the driver's: any square one will do.
    sed -n 7p "$log" | tr -d '\r' | LC_ALL=C grep -qE $'^O tamanho m\xe1ximo de textura suportado \xe9 de ([0-9]+)x\\1 pixels\\.$' ||
        fail "line 7 of stdout.txt is not the maximum texture size line"
    iconv -f UTF-8 -t ISO-8859-1 << EOF | LC_ALL=C sed 's/$/\r/' > "$work/start-expected.txt"
Iniciando o modo de vídeo (OpenGL): 800x640x32bpp
A aplicação requisitou um modo de vídeo em janela.
A Dazid2DLite vai verificar a disponibilidade do modo de vídeo requisitado.
O sistema indica que o modo é suportado. Tenta iniciar.
A aplicação está utilizando double buffer como esperado.
Modo de vídeo iniciado com sucesso!
Iniciou a Dazid2D 2 com sucesso
Carregou o efeito ./files/arrow-woosh_cut.wav.
Carregou o efeito ./files/enter.wav.
Carregou a música ./files/ZadoruViz.ogg.
EOF
    head -n 11 "$log" | LC_ALL=C sed 7d > "$work/start-actual.txt"
    if ! cmp -s "$work/start-expected.txt" "$work/start-actual.txt"; then
        fail "stdout.txt does not begin with the start-up lines; it begins:"
        head -n 12 "$log" | iconv -f ISO-8859-1 -t UTF-8 | sed 's/^/    /'
    fi
    printf 'Apagando os spritesets e fontes do sistema.\r\nEncerrando a SDL.\r\nEncerrou a SDL+OpenGL' > "$work/end-expected.txt"
    if ! cmp -s "$work/end-expected.txt" <(tail -c "$(stat -c %s "$work/end-expected.txt")" "$log"); then
        fail "stdout.txt does not end with the quit lines; it ends:"
        tail -n 4 "$log" | iconv -f ISO-8859-1 -t UTF-8 | sed 's/^/    /'
    fi
fi

# Level 1 passed with one shot beside the count saved before.
scores="$game/files/highscore.bsc"
if [[ ! -f "$scores" ]]; then
    fail "no files\\highscore.bsc beside corvane.exe"
else
    cp "$scores" "$results/highscore.bsc"
    [[ "$(od -An -c "$scores" | tr -s ' \n' ' ')" == " 1 \r \n 0 \r \n 7 \r \n 0 \r \n " ]] ||
        fail "files\\highscore.bsc holds '$(od -An -c "$scores" | tr -s ' \n' ' ')', not level 1 passed with one" \
            "shot beside level 3's 7 in Windows line ends"
    [[ "$(stat -c %i "$scores")" != "$seeded_inode" ]] ||
        fail "files\\highscore.bsc is still the file seeded before: the save rewrote it in place"
fi

# At 150 % (144 dots per inch, set in this prefix only), the game's window is still 800x640 device pixels
# and shows the picture of the run at 96, pixel for pixel. A DPI-aware probe reads the scale the prefix
# runs at, before and after the change, so that the comparison is known to be made at 150 %.
"$host-gcc" -O2 -Wall -o "$work/dpi_probe.exe" "$source_dir/tests/wine/dpi_probe.c" -lgdi32
screen_dpi() { "$wine" "$work/dpi_probe.exe" 2> /dev/null | tr -d '\r'; }
set_dpi() { "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1; }
dpi=$(screen_dpi)
[[ "$dpi" == 96 ]] || fail "the fresh prefix runs at $dpi dots per inch, not 96"
set_dpi 144
dpi=$(screen_dpi)
if [[ "$dpi" != 144 ]]; then
    fail "with LogPixels 144 a DPI-aware process sees $dpi dots per inch, not 144"
elif [[ ! -f "$results/title-wine.png" ]]; then
    fail "no title at 96 dots per inch to compare the one at 144 with"
else
    script_frame=30
    { pause; wait_frames 1; tap $KEY_UP; tap $KEY_ENTER; } > "$elsewhere/dpi.txt"
    run_game "$elsewhere" dpi.txt "$work/dpi.log" &
    dpi_pid=$!
    if capture_paused_window $dpi_pid "$elsewhere/dpi.txt" "$results/title-wine-144dpi.png"; then
        check_title "$results/title-wine.png" "$results/title-wine-144dpi.png" 0% "at 144 dots per inch" \
            "$results/title-144dpi-difference.png"
    else
        fail "at 144 dots per inch corvane.exe never reached frame 30 of the title: $(cat "$work/dpi.log")"
    fi
    status=0
    wait $dpi_pid || status=$?
    ((status == 0)) || fail "at 144 dots per inch corvane.exe ended with status $status after Sair"
fi
set_dpi 96

# Installed (an uninstall.exe beside it), the game keeps nothing in its own folder: its first start takes
# the counts kept there to %APPDATA%\Corvane and logs there.
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
touch "$game/uninstall.exe"
rm -f "$game/stdout.txt"
status=0
run_game "$elsewhere" quit.txt "$work/installed.log" || status=$?
((status == 0)) || fail "the installed game ended with status $status: $(cat "$work/installed.log")"
kept="$data/Corvane/highscore.bsc"
if [[ ! -f "$kept" ]]; then
    fail "the installed game kept no %APPDATA%\\Corvane\\highscore.bsc"
else
    [[ "$(tr -d '\r' < "$kept" | tr '\n' ' ')" == "1 0 7 0 " ]] ||
        fail "%APPDATA%\\Corvane\\highscore.bsc holds '$(tr -d '\r' < "$kept" | tr '\n' ' ')', not the counts kept beside the game"
fi
cmp -s "$work/start-expected.txt" <(head -n 11 "$data/Corvane/stdout.txt" 2> /dev/null | LC_ALL=C sed 7d) ||
    fail "the installed game's log is not %APPDATA%\\Corvane\\stdout.txt with the start-up lines"
[[ ! -e "$game/stdout.txt" ]] || fail "the installed game wrote stdout.txt beside corvane.exe"

# Where no folder keeps anything (the folder %APPDATA%\Corvane is a file), the player is told once in a
# message box, and the game still plays.
rm -rf "$data/Corvane"
mkdir -p "$data"
touch "$data/Corvane"
run_game "$elsewhere" quit.txt "$work/nowhere.log" &
nowhere_pid=$!
# Every window of the game but its 800x640 one is a message box, answered with Enter once it is seen.
# The game's own window can show before it has its size, so a window counts as a box only when it is
# still of another size a moment later.
is_game_window() { xdotool getwindowgeometry "$1" 2> /dev/null | grep -q 'Geometry: 800x640'; }
boxes=() box_sizes=()
for _ in $(seq 600); do
    kill -0 $nowhere_pid 2> /dev/null || break
    for window in $(xdotool search --onlyvisible --name '^Corvane$' 2> /dev/null || true); do
        [[ " ${boxes[*]} " == *" $window "* ]] && continue
        is_game_window "$window" && continue
        sleep 0.3
        xdotool getwindowgeometry "$window" > /dev/null 2>&1 || continue
        is_game_window "$window" && continue
        boxes+=("$window")
        box_sizes+=("$(xdotool getwindowgeometry "$window" 2> /dev/null | sed -n 's/.*Geometry: //p')")
        xdotool windowactivate --sync "$window" key Return 2> /dev/null || xdotool key Return
    done
    sleep 0.1
done
told=${#boxes[@]}
status=0
wait $nowhere_pid || status=$?
((status == 0)) || fail "the game that keeps nothing ended with status $status: $(cat "$work/nowhere.log")"
((told == 1)) || fail "the game that keeps nothing showed $told message boxes, not one (sizes: ${box_sizes[*]})"
LC_ALL=C grep -q 'Nenhuma pasta aceita os recordes' "$work/nowhere.log" ||
    fail "the game that keeps nothing did not log it: $(cat "$work/nowhere.log")"

# The installer, silent: every file of the zip's folder and an uninstaller in Program Files, a Start-menu
# shortcut and an Apps & Features entry. The game started as the shortcut starts it (in its folder)
# passes level 1 and keeps the count in %APPDATA%\Corvane; a silent uninstall removes every installed
# file and leaves the counts.
setup="$source_dir/dist/corvane-$version-windows-x86_64-setup.exe"
rm -rf "$data/Corvane"
installed="$WINEPREFIX/drive_c/Program Files/Corvane"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane.lnk"
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
if [[ ! -f "$setup" ]]; then
    fail "no $setup (bash tools/windows.sh makes it)"
elif ! "$wine" "$setup" /S > "$work/setup.log" 2>&1 || ! "$wineserver" -w; then
    fail "the silent install failed: $(cat "$work/setup.log")"
else
    (cd "$game" && unzip -Z1 "$zip" | grep -v "/$" | sed "s|^corvane-$version-windows-x86_64/|./|" | LC_ALL=C sort) > "$work/zip-files.txt"
    (cd "$installed" 2> /dev/null && find . -type f | LC_ALL=C sort) > "$work/installed-files.txt" || true
    (cat "$work/zip-files.txt"; echo ./uninstall.exe) | LC_ALL=C sort | diff - "$work/installed-files.txt" > "$work/install.diff" ||
        fail "Program Files\\Corvane does not hold the zip's files and uninstall.exe: $(cat "$work/install.diff")"
    [[ -f "$shortcut" ]] && LC_ALL=C grep -qa 'corvane.exe' "$shortcut" ||
        fail "no Start-menu shortcut Corvane.lnk to corvane.exe"
    "$wine" reg query "$entry" > "$work/entry.txt" 2>&1 || true
    for value in "DisplayName    REG_SZ    Corvane" "DisplayVersion    REG_SZ    $version" \
        "Publisher    REG_SZ    The Corvane developers" 'UninstallString    REG_SZ    "C:\Program Files\Corvane\uninstall.exe"'; do
        grep -qF -- "$value" "$work/entry.txt" || fail "the Apps & Features entry lacks '$value': $(tr -d '\r' < "$work/entry.txt")"
    done
    # The shim in front of the installed SDL.dll while the game plays, the installed one back afterwards.
    mv "$installed/SDL.dll" "$installed/SDL12.dll"
    cp "$game/SDL.dll" "$installed/SDL.dll"
    status=0
    (cd "$elsewhere" && CORVANE_KEY_SCRIPT="Z:$elsewhere/play.txt" exec timeout 600 "$wine" start /wait \
        'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Corvane.lnk' > "$work/shortcut.log" 2>&1) || status=$?
    "$wineserver" -w
    mv -f "$installed/SDL12.dll" "$installed/SDL.dll"
    ((status == 0)) || fail "the game started from its shortcut ended with status $status: $(cat "$work/shortcut.log")"
    [[ "$(tr -d '\r' < "$data/Corvane/highscore.bsc" 2> /dev/null | tr '\n' ' ')" == "1 0 0 0 " ]] ||
        fail "the installed game did not keep level 1 in %APPDATA%\\Corvane\\highscore.bsc"
    [[ -s "$data/Corvane/stdout.txt" ]] ||
        fail "the installed game wrote no %APPDATA%\\Corvane\\stdout.txt: $(ls -la "$data/Corvane"; cat "$work/shortcut.log")"
    if ! "$wine" "$installed/uninstall.exe" /S > "$work/uninstall.log" 2>&1 || ! "$wineserver" -w; then
        fail "the silent uninstall failed: $(cat "$work/uninstall.log")"
    fi
    [[ ! -e "$installed" ]] || fail "the uninstall left $(cd "$installed" && find . | tr '\n' ' ')in Program Files\\Corvane"
    [[ ! -e "$shortcut" ]] || fail "the uninstall left the Start-menu shortcut"
    ! "$wine" reg query "$entry" > /dev/null 2>&1 || fail "the uninstall left the Apps & Features entry"
    [[ -f "$data/Corvane/highscore.bsc" ]] || fail "the uninstall removed the player's counts"
fi

# The icon group as Windows reads it, and every size of it.
if wrestool -x --type=14 --name=CORVANEICON -o "$work/group.ico" "$game/corvane.exe" 2> "$work/wrestool.log" &&
    [[ -s "$work/group.ico" ]]; then
    icons=$(icotool -l "$work/group.ico")
    for size in 16 24 32 48 64 128 256; do
        grep -q -- "--width=$size --height=$size --bit-depth=32" <<< "$icons" ||
            fail "the icon group CORVANEICON has no ${size}x${size} icon of 32 bits"
    done
else
    fail "wrestool found no icon group CORVANEICON in corvane.exe: $(cat "$work/wrestool.log")"
fi

if ((failures > 0)); then
    echo "windows wine test: $failures failures ($((SECONDS - start)) s)"
    exit 1
fi
echo "windows wine test passed in $((SECONDS - start)) s: title as expected from another folder, the same 800x640 title at 150 %, start-up and quit lines," \
    "a second copy's own log, level 1 in one shot saved in a new file, exit 0, 7 icon sizes, the installed game's" \
    "counts and log in %APPDATA%\\Corvane, one message box where nothing is kept; the installer's files," \
    "shortcut and entry, level 1 from the shortcut kept in %APPDATA%, everything removed by the uninstaller"
