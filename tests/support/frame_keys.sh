# Drives a game that runs with the frame_keys shim preloaded (tests/support/frame_keys.c): commands go to
# the file $commands, progress comes back in $status. The caller sets commands, status, game (the game's
# process id) and a fail function before it sources this file.
sent=0
# The status file's fields: 0 the frames presented so far, 1 the commands finished.
field() { local values; read -r -a values 2> /dev/null < "$status" || values=(0 0); echo "${values[$1]:-0}"; }
# Appends one command and waits until the shim has finished it.
run() {
    echo "$*" >> "$commands"
    sent=$((sent + 1))
    local deadline=$((SECONDS + 60))
    while (($(field 1) < sent)); do
        kill -0 "$game" 2> /dev/null || fail "the game ended during '$*'"
        ((SECONDS < deadline)) || fail "'$*' did not finish within 60 s ($(field 0) frames presented)"
        sleep 0.05
    done
}
# Waits up to two minutes for the game's first presented frame.
first_frame() {
    local wait
    for ((wait = 0; wait < 1200; wait++)); do
        (($(field 0) > 0)) && return 0
        kill -0 "$game" 2> /dev/null || fail "the game ended before its first frame"
        sleep 0.1
    done
    fail "no frame presented within 120 s"
}
# On the title menu with the cursor on its play entry: up to Sair, Enter, and the game must end within
# 30 s. The last Enter is not waited for, since the game may end before the shim counts it done.
quit_from_title() {
    run hold Up 1
    run wait 10
    echo "hold Return 1" >> "$commands"
    local wait
    for ((wait = 0; wait < 300; wait++)); do
        kill -0 "$game" 2> /dev/null || return 0
        sleep 0.1
    done
    fail "the game did not quit from its title menu"
}
