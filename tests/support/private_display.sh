# Starts a private X server on a free display (sourced, not run).

# Starts Xvfb with a 1024x768 screen, its files in folder $1; sets xvfb_pid and exports DISPLAY. 1, with
# a line saying why, when it does not start within 10 s.
start_private_display() {
    Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset -nolisten tcp 5> "$1/display" 2> "$1/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$1/display" ]] && break
        sleep 0.1
    done
    [[ -s "$1/display" ]] || { echo "Xvfb did not start: $(cat "$1/xvfb.log")"; return 1; }
    DISPLAY=":$(cat "$1/display")"
    export DISPLAY
}
