#!/usr/bin/env bash
# Installs the game into scratch prefixes and starts the real game through the installed launcher on a
# private X server: the options, what the launcher may and may not write (symbolic links in place of
# the game folder, files/ or the log, the player's own links and high-score file), a system-wide and a
# per-user install in either order, a read-only game folder, and where the game's output goes (the
# player's redirect or the bounded log in the locale's character set, line by line as it is printed);
# dead links renewed, a score file that cannot be written, an unset HOME, a missing game and closed
# outputs.
# Run as: bash tests/launcher_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
if [[ -z "${CORVANE_LAUNCHER_TEST_DISPLAY:-}" ]]; then
    export CORVANE_LAUNCHER_TEST_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$@"
fi
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
for tool in xdotool cmake; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (bash tools/setup.sh --tests)"; exit 1; }
done
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

shim="$binary_dir/tests/frame_keys.so"
[[ -f "$shim" ]] || { echo "FAIL: build the frame_keys shim first ($shim)"; exit 1; }
# The shim's commands and progress (tests/support/frame_keys.sh), for the sessions that press keys.
commands="$work/keys-commands" status="$work/keys-status"
: > "$commands"
fail() {
    echo "FAIL: $*"
    kill -KILL "$game" "${pid:-}" 2> /dev/null
    exit 1
}
# shellcheck source=tests/support/frame_keys.sh
source "$source_dir/tests/support/frame_keys.sh"

export SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
unset XDG_DATA_HOME
prefix="$work/prefix"
install_to --prefix "$prefix"
launcher="$prefix/bin/corvane"
assets="$prefix/share/games/corvane/files"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$binary_dir/CMakeCache.txt")
usage='usage: corvane [--help | --version | --fullscreen | --window | --lang LANGUAGE]'

# How many starts that went as far as loading the music (after every image) a file of the game's output
# shows (in a log, since the heading of its last run), matched byte by byte, whatever their character
# set; and its failed loads.
starts() { LC_ALL=C awk '/^--- corvane / { n = 0 } /Carregou a m.*sica / { n++ } END { print n + 0 }' "$1" 2> /dev/null || echo 0; }
load_failures() { LC_ALL=C grep -a 'falhou ao carregar\|o conseguir abrir' "$1" || true; }
# Runs one game: session WATCH OUT [NAME=VALUE ...] COMMAND ...: starts the command (the launcher, with
# those variables set) with its output in OUT, waits until WATCH (a file, or "window" for the game's
# window) shows the game started, then hangs it up, as a closed terminal would. False when the game did
# not start; ended_status receives the command's exit status and game the game's process id. The signal
# is end_signal instead when that is set.
session() {
    local watch=$1 out=$2
    shift 2
    # A hang-up left ignored by whatever started this test (nohup) would leave the game running.
    env --default-signal=HUP "$@" < /dev/null > "$out" 2>&1 &
    local pid=$! started=1 try
    for ((try = 0; try < 300; try++)); do
        if [[ "$watch" == window ]]; then
            xdotool search --name '^Corvane$' > /dev/null 2>&1 && sleep 1 && started=0
        elif [[ "$watch" != "$out" ]]; then
            # A log: once the game runs, the launcher has begun this run's part of it.
            { pgrep -P "$pid" -f 'libexec/corvane/corvane' || [[ "$(readlink "/proc/$pid/exe")" == */corvane/corvane ]]; } > /dev/null &&
                (($(starts "$watch") > 0)) && started=0
        elif (($(starts "$watch") > 0)); then
            started=0
        fi
        ((started == 0)) && break
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    game=$(pgrep -P "$pid" -f 'libexec/corvane/corvane' || echo "$pid")
    # A step of the test's own while the game runs, when one is named.
    ((started == 0)) && [[ -n "${while_running:-}" ]] && "$while_running"
    kill -s "${end_signal:-HUP}" "$pid" 2> /dev/null || true
    ended_status=0
    { wait "$pid"; } 2> /dev/null || ended_status=$?
    return "$started"
}
# In level 1, raises the force for a moment, with keys pressed for counted frames through the frame_keys
# shim (the session's KEYS variables): the log must end with the last read-out, whose line the game leaves
# open until it prints the next one.
aim_in_level() {
    first_frame
    run wait 10
    run hold Return 1
    run wait 10
    run hold 1 1
    run wait 10
    run hold Left 20
    run wait 10
    # The launcher passes the output on as it comes; give it a moment to reach the log.
    local try
    for ((try = 0; try < 100; try++)); do
        grep -aq 'intensidade = 2\.00' "$log" && break
        sleep 0.1
    done
    check "the log does not end with the force's last read-out: $(tail -c 60 "$log" | od -An -c | tr -s ' ')" \
        grep -aq 'intensidade = 2\.00$' <(tail -c 40 "$log")
    check "the log ends with a line break, not with the open read-out line" \
        not test "$(tail -c 1 "$log" | od -An -tx1 | tr -d ' ')" = 0a
}
# Whether the game's process has ended.
ended() { ! kill -0 "$game" 2> /dev/null; }

# --- Options answer without starting the game; anything else is refused with the usage line, as is a
# language that is no code or has no table installed.
for case in "--help|0|$usage" "--version|0|corvane $version" "--bogus|2|" "-x|2|" "extra|2|" "--lang|2|" \
    "--lang=de|2|" "--lang=EN|2|" "--lang=../en|2|"; do
    IFS='|' read -r option expected first <<< "$case"
    player="$work/options$option"
    code=0
    XDG_DATA_HOME="$player" timeout -k 3 10 "$launcher" "$option" > "$work/out" 2> "$work/err" || code=$?
    same "exit status of corvane $option" "$code" "$expected"
    check "corvane $option started the game or made its folder" not test -e "$player"
    if [[ "$expected" == 0 ]]; then
        same "first line of corvane $option" "$(head -n 1 "$work/out")" "$first"
    else
        same "last error line of corvane $option" "$(tail -n 1 "$work/err")" "$usage"
        same "output of corvane $option" "$(cat "$work/out")" ""
    fi
done

# --- --lang reaches the game: the launcher starts it with the language named, and without one the game
# chooses from the locale itself.
record_arguments() { tr '\0' ' ' < "/proc/$game/cmdline" > "$work/cmdline" 2> /dev/null || true; }
for case in "--lang=en|--lang en " "--lang pt|--lang pt " "|"; do
    IFS='|' read -r option expected <<< "$case"
    : > "$work/cmdline"
    while_running=record_arguments
    # shellcheck disable=SC2086 # the option and its value, when there is one
    check "corvane $option: the game did not start" session "$work/out" "$work/out" HOME="$work/home-lang" "$launcher" $option
    while_running=
    same "the game's arguments after corvane $option" "$(sed 's|^[^ ]*/corvane ||' "$work/cmdline")" "$expected"
done

# --- A per-user install into ~/.local beside the player's folder there, made before or after a game
# started from a system-wide install: either way the game loads every asset and the install keeps them.
for order in user-first system-first; do
    home="$work/home-$order"
    mkdir -p "$home"
    if [[ "$order" == system-first ]]; then
        check "$order: the system-wide game did not start" session "$work/out" "$work/out" HOME="$home" "$launcher"
    fi
    install_to --prefix "$home/.local"
    for run in first second; do
        check "$order: the per-user game did not start ($run run)" \
            session "$work/out" "$work/out" HOME="$home" "$home/.local/bin/corvane"
        same "$order: failed loads ($run run)" "$(load_failures "$work/out")" ""
    done
    same "$order: the per-user install's assets" \
        "$(cd "$home/.local/share/games/corvane/files" && find . -type f | sort && sha256sum -- * | sort)" \
        "$(cd "$source_dir/files" && find . -type f ! -name highscore.bsc | sort && sha256sum -- * | grep -v ' highscore.bsc$' | sort)"
    check "$order: the player's folder is not ~/.local/share/corvane" test -d "$home/.local/share/corvane/files"
done
# A player's folder set to be the install's own assets folder is refused, and the install (one of its
# own, so that no other check sees what a fault leaves there) stays as it was.
install_to --prefix "$work/collide"
before=$(snapshot "$work/collide")
code=0
XDG_DATA_HOME="$work/collide/share/games" timeout -k 3 10 "$work/collide/bin/corvane" > /dev/null 2> "$work/err" || code=$?
same "exit status with the game folder in the install" "$code" 1
check "no message naming the installed assets folder" grep -q 'installed assets folder' "$work/err"
unchanged "the install after a game folder in it" "$(snapshot "$work/collide")" "$before"

# --- A symbolic link in place of the game folder or its files/ is refused; one in place of the log is
# not written through, and the game starts. What the links name stays as it was.
for kind in folder files log; do
    player="$work/linked-$kind"
    victim="$work/victim-$kind"
    mkdir -p "$player/corvane" "$victim"
    echo precious > "$victim/keep.txt"
    ln -s "$assets/gone.png" "$victim/gone.png" # a dead link into the install, as the launcher's would be
    case $kind in
    folder) rmdir "$player/corvane" && ln -s "$victim" "$player/corvane" ;;
    files) ln -s "$victim" "$player/corvane/files" ;;
    log) ln -s "$victim/keep.txt" "$player/corvane/corvane.log" ;;
    esac
    before=$(snapshot "$victim")
    if [[ "$kind" == log ]]; then
        # The output on /dev/null, as from a menu, would go to the log.
        XDG_DATA_HOME="$player" env --default-signal=HUP "$launcher" < /dev/null > /dev/null 2> "$work/err" &
        pid=$!
        started=0
        timeout 20 xdotool search --sync --name '^Corvane$' > /dev/null 2>&1 || started=1
        sleep 1
        kill -HUP "$pid" 2> /dev/null || true
        { wait "$pid"; } 2> /dev/null || true
        same "the game did not start beside a linked log" "$started" 0
        check "no message about the linked log" grep -q 'corvane.log is not a plain file' "$work/err"
    else
        code=0
        XDG_DATA_HOME="$player" timeout -k 3 10 "$launcher" > /dev/null 2> "$work/err" || code=$?
        same "exit status with a linked $kind" "$code" 1
        check "no message about the linked $kind" grep -q 'is a symbolic link' "$work/err"
    fi
    unchanged "the folder that the linked $kind names" "$(snapshot "$victim")" "$before"
done

# --- Only the launcher's own links to the install are renewed or dropped: the player's links (under an
# asset's name, dead, or the high-score file) stay, with the counts.
player="$work/links"
files="$player/corvane/files"
keep="$work/keep"
mkdir -p "$files" "$keep"
printf '1\n2\n0\n0\n' > "$keep/counts"
cp "$source_dir/files/splash.jpg" "$keep/mine.jpg"
ln -s "$keep/counts" "$files/highscore.bsc"
ln -s "$keep/mine.jpg" "$files/fundo.jpg"
ln -s "$keep/lost.png" "$files/extra.png"
ln -s "$assets/velho.png" "$files/velho.png"
ln -s "$prefix/share/corvane/files/alvo.png" "$files/alvo.png" # made by the launcher of the earlier layout
ln -s "$assets/bloco.jpg" "$files/bloco.jpg"
ln -s "$work/removed/share/games/corvane/files/splash.jpg" "$files/splash.jpg" # into an install since removed
ln -s "$keep/gone.jpg" "$files/fases1.jpg" # a dead link of the player's own under an asset's name
check "the game beside the player's links did not start" session "$work/out" "$work/out" XDG_DATA_HOME="$player" "$launcher"
# Dead links under an asset's name are renewed, whoever made them: they would hide the asset.
for entry in "highscore.bsc $keep/counts" "fundo.jpg $keep/mine.jpg" "extra.png $keep/lost.png" \
    "alvo.png $assets/alvo.png" "bloco.jpg $assets/bloco.jpg" "pedra.jpg $assets/pedra.jpg" \
    "splash.jpg $assets/splash.jpg" "fases1.jpg $assets/fases1.jpg"; do
    same "the link ${entry%% *}" "$(readlink "$files/${entry%% *}" || echo none)" "${entry#* }"
done
check "the launcher's link to a dropped asset is still there" not test -L "$files/velho.png"
same "failed loads beside the player's links" "$(load_failures "$work/out")" ""
same "lines naming dead links that hide an asset" "$(grep -c 'to use the asset)' "$work/out")" 0
same "the counts behind the linked high-score file" "$(tr '\n' ' ' < "$keep/counts")" "1 2 0 0 "

# --- The link renewal never touches the player's high-score file, whatever the install holds under its
# name: none stays none, the player's own file or link stays as it was. A start without a display stops
# the game at once, after the launcher has renewed its links.
for case in "none|installed" "file|installed" "link|not installed"; do
    IFS='|' read -r kind installed <<< "$case"
    files="$work/scores-$kind/corvane/files"
    mkdir -p "$files"
    case $kind in
    file) printf '3\n0\n0\n0\n' > "$files/highscore.bsc" ;;
    link) ln -s "$assets/highscore.bsc" "$files/highscore.bsc" ;;
    esac
    [[ "$installed" == installed ]] && printf '9\n9\n9\n9\n' > "$assets/highscore.bsc"
    before=$(snapshot "$files" | grep highscore || true)
    XDG_DATA_HOME="$work/scores-$kind" SDL_VIDEODRIVER=none timeout -k 3 20 env -u DISPLAY "$launcher" \
        > /dev/null 2>&1 || true
    check "$kind, $installed: the launcher made no links" test -L "$files/alvo.png"
    unchanged "$kind, $installed: the player's highscore.bsc" "$(snapshot "$files" | grep highscore || true)" "$before"
    rm -f "$assets/highscore.bsc"
done

# --- A read-only game folder still starts the game, with one line saying that saves are lost. An asset
# added by an upgrade gives the launcher a link that it cannot make.
player="$work/read-only"
check "the game in a new folder did not start" session "$work/out" "$work/out" XDG_DATA_HOME="$player" "$launcher"
printf '1\n0\n0\n0\n' > "$player/corvane/files/highscore.bsc"
cp "$assets/alvo.png" "$assets/novo.png"
read_only=()
# shellcheck disable=SC2016 # the inner shell expands its own arguments
if [[ $(id -u) -ne 0 ]]; then
    chmod -R a-w "$player/corvane"
elif unshare -m true 2> /dev/null; then
    read_only=(unshare -m bash -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"' "$player/corvane")
else
    echo "note: root without a private mount namespace: the read-only folder is not checked"
fi
if [[ $(id -u) -ne 0 || ${#read_only[@]} -gt 0 ]]; then
    check "the game in a read-only folder did not start" \
        session "$work/out" "$work/out" XDG_DATA_HOME="$player" "${read_only[@]}" "$launcher"
    same "lines saying that saves are lost" "$(grep -c 'read-only.*not be saved' "$work/out")" 1
    same "the counts in the read-only folder" "$(tr '\n' ' ' < "$player/corvane/files/highscore.bsc")" "1 0 0 0 "
    chmod -R u+w "$player/corvane"
fi
rm "$assets/novo.png"

# --- The log: the output of a game started with nowhere to print goes to corvane.log as it is printed,
# in UTF-8; it keeps this run's and the last one's, at most a MiB of the last.
player="$work/logged"
log="$player/corvane/corvane.log"
while_running=aim_in_level check "the game's start did not show in the log while it ran" \
    session "$log" /dev/null XDG_DATA_HOME="$player" LD_PRELOAD="$shim" CORVANE_KEYS="$commands" \
    CORVANE_KEYS_STATUS="$status" "$launcher"
same "exit status after a hang-up" "$ended_status" 129
check "the game runs on after its launcher was hung up" ended
check "the log does not hold the Latin-1 start line in UTF-8" \
    grep -qF 'A aplicação requisitou um modo de vídeo em janela.' "$log"
check "the log is not valid UTF-8" iconv -f UTF-8 -t UTF-8 "$log" -o /dev/null
check "the second game did not start" session "$log" /dev/null XDG_DATA_HOME="$player" "$launcher"
check "the second run emptied the log" grep -q 'intensidade = ' "$log"
same "run headings at a line start after two runs" "$(grep -c '^--- corvane ' "$log")" 2
check "the third game did not start" session "$log" /dev/null XDG_DATA_HOME="$player" "$launcher"
check "the third run kept the first run's output" not grep -q 'intensidade = ' "$log"
same "starts in the log after three runs" "$(LC_ALL=C grep -ac 'Carregou a m.*sica ' "$log")" 2
# A last run of 3 MiB keeps only its last MiB.
seq -f 'filler line %.0f of a long run' 1 100000 >> "$log"
echo 'last line of the long run' >> "$log"
check "the fourth game did not start" session "$log" /dev/null XDG_DATA_HOME="$player" "$launcher"
size=$(wc -c < "$log")
check "the log holds $size bytes after a long run" test "$size" -le $((1024 * 1024 + 64 * 1024))
check "the end of the long run is not kept" grep -q 'last line of the long run' "$log"
check "the start of the long run is kept" not grep -qx 'filler line 1 of a long run' "$log"

# --- The player's own redirect, to a file or a pipe, gets the output in UTF-8, and the log stays as it was.
logged=$(snapshot "$player/corvane")
check "the game with its output in a file did not start" \
    session "$work/run.txt" "$work/run.txt" XDG_DATA_HOME="$player" "$launcher"
check "the redirected output lacks the UTF-8 start line" \
    grep -qF 'A aplicação requisitou um modo de vídeo em janela.' "$work/run.txt"
mkfifo "$work/pipe"
cat "$work/pipe" > "$work/piped.txt" &
check "the game with its output in a pipe did not start" \
    session "$work/piped.txt" "$work/pipe" XDG_DATA_HOME="$player" "$launcher"
wait
unchanged "the log after redirected runs" "$(snapshot "$player/corvane")" "$logged"
# SIGINT reaches the game as it reached the launcher: ignored when the launcher's caller ignored it (as
# for this script's background jobs), else with its default action, which a background child of the
# launcher would lose.
interrupt_ignored() {
    local mask
    mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$game/status")
    interrupt=$(((0x$mask & 2) ? 1 : 0))
}
for case in "ignored|1" "default|0"; do
    IFS='|' read -r given expected <<< "$case"
    runner=()
    [[ "$given" == default ]] && runner=(env --default-signal=INT)
    interrupt=none
    while_running=interrupt_ignored check "the game with SIGINT $given did not start" \
        session "$work/out" "$work/out" XDG_DATA_HOME="$player" "${runner[@]}" "$launcher"
    same "the game's SIGINT ignored, when its launcher's was $given" "$interrupt" "$expected"
done
# Each signal that ends a game (Ctrl-C, kill, a hang-up) is passed on: the game has ended when its launcher
# does, and the launcher ends by the same signal.
for signal in INT TERM HUP; do
    end_signal=$signal check "the game ended by SIG$signal did not start" \
        session "$work/out" "$work/out" XDG_DATA_HOME="$work/signals" env --default-signal=INT "$launcher"
    same "exit status of the launcher sent SIG$signal" "$ended_status" $((128 + $(kill -l "$signal")))
    check "the game runs on after its launcher was sent SIG$signal" ended
done
unset end_signal

# A failed start ends the launcher as it ends the game, with the game's failure line.
code=0
env -u DISPLAY SDL_VIDEODRIVER=none "$prefix/libexec/corvane/corvane" > /dev/null 2>&1 || code=$?
failed=0
XDG_DATA_HOME="$player" SDL_VIDEODRIVER=none timeout -k 3 20 env -u DISPLAY "$launcher" > "$work/failed.txt" 2>&1 || failed=$?
same "exit status of the launcher of a failed start" "$failed" "$code"
check "no failure line from the failed start" grep -qF 'Falhou ao iniciar a Dazid2D 2. Encerrando o programa.' "$work/failed.txt"

# --- Clear lines, before anything is made, for a player without HOME and an install without its game.
code=0
env -u HOME -u XDG_DATA_HOME timeout -k 3 10 "$launcher" > /dev/null 2> "$work/err" || code=$?
same "exit status without HOME" "$code" 1
same "the line without HOME" "$(cut -c1-54 "$work/err")" "corvane: neither XDG_DATA_HOME nor HOME is set, so the"
install_to --prefix "$work/gameless"
rm "$work/gameless/libexec/corvane/corvane"
code=0
XDG_DATA_HOME="$work/gameless-player" timeout -k 3 10 "$work/gameless/bin/corvane" > /dev/null 2> "$work/err" || code=$?
same "exit status without the game binary" "$code" 1
same "the line without the game binary" "$(cat "$work/err")" \
    "corvane: the game $work/gameless/libexec/corvane/corvane is missing; reinstall the game"
check "the launcher without its game made the player's folder" not test -e "$work/gameless-player"

# --- A score file that the game cannot write is named at start: one that is not a plain file, and one of
# another user's (as root, the launcher runs as that user; otherwise the file is made read-only).
chmod 755 "$work"
for kind in folder foreign; do
    player="$work/unwritable-$kind"
    mkdir -p "$player/corvane/files"
    runner=()
    if [[ "$kind" == folder ]]; then
        mkdir "$player/corvane/files/highscore.bsc"
    else
        printf '4\n0\n0\n0\n' > "$player/corvane/files/highscore.bsc"
        if [[ $(id -u) -eq 0 ]]; then
            chown -R 65534:65534 "$player/corvane"
            chown 0:0 "$player/corvane/files/highscore.bsc"
            runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        else
            chmod 444 "$player/corvane/files/highscore.bsc"
        fi
    fi
    XDG_DATA_HOME="$player" SDL_VIDEODRIVER=none timeout -k 3 20 "${runner[@]}" env -u DISPLAY "$launcher" \
        > "$work/out" 2>&1 || true
    same "lines naming the $kind score file that cannot be written" \
        "$(grep -c "the score file $player/corvane/files/highscore.bsc cannot be written" "$work/out")" 1
done

# --- The launcher ends when the game ends, whatever its output: closed (corvane >&- 2>&-) included.
player="$work/closed"
(exec >&- 2>&-; XDG_DATA_HOME="$player" exec "$launcher") < /dev/null &
pid=$!
if timeout 20 xdotool search --sync --name '^Corvane$' > /dev/null 2>&1; then
    game=$(pgrep -P "$pid" -f 'libexec/corvane/corvane' || true)
    check "no game under the launcher with closed outputs" test -n "$game"
    [[ -n "$game" ]] && kill -TERM "$game"
    for ((try = 0; try < 100; try++)); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    check "the launcher with closed outputs runs on 10 s after its game ended" not kill -0 "$pid" 2> /dev/null
else
    check "the game with closed outputs did not start" false
fi
if kill -0 "$pid" 2> /dev/null; then
    for child in $(pgrep -P "$pid"); do kill -KILL "$child" 2> /dev/null || true; done
    kill -KILL "$pid" 2> /dev/null || true
fi
wait "$pid" 2> /dev/null || true

finish "launcher test passed"
