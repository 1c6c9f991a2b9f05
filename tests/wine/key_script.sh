# Writes key scripts for key_shim.c the way the desktop tests lay one out (sourced, not run): a tap is seen
# by one pass, a hold of n frames by exactly n passes, and each step starts on the frame after the last one
# ends. script_frame is the frame the next step starts on; set it before a script.

# SDL 1.2's key numbers.
KEY_ENTER=13 KEY_ESCAPE=27 KEY_SPACE=32 KEY_0=48 KEY_1=49 KEY_UP=273 KEY_LEFT=276
script_frame=1

# Presses key $1 for one frame.
tap() {
    echo "$script_frame down $1"
    echo "$((script_frame + 1)) up $1"
    script_frame=$((script_frame + 2))
}
# Holds key $1 down for $2 frames.
hold() {
    echo "$script_frame down $1"
    echo "$((script_frame + $2)) up $1"
    script_frame=$((script_frame + $2 + 1))
}
# Lets $1 frames pass with no key.
wait_frames() { script_frame=$((script_frame + $1)); }
# Pauses the game at this frame until the test lets it go on.
pause() { echo "$script_frame pause"; }
