#!/usr/bin/env bash
# The README's two commands, tools/play.sh and tools/test.sh, in either order on a fresh copy of the
# checkout, and a test stage that finds no tests. The copy is configured for real; what the test stands
# in for: the package set-up (done), a build (it writes a stand-in game that says it started), the test
# list (one trivial test, or none), and test.sh's stages after its first (the run ends there).
# Run as: bash tests/setup_scripts_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

stubs="$work/stubs"
mkdir -p "$stubs"
cat > "$stubs/cmake" << EOF
#!/usr/bin/env bash
# Configures for real; a build writes a stand-in game that says it started.
if [[ "\$1" == --build ]]; then
    printf '#!/bin/sh\necho "stand-in game started"\n' > "\$2/corvane" && chmod +x "\$2/corvane"
    exit
fi
exec "$(command -v cmake)" "\$@"
EOF
cat > "$stubs/xvfb-run" << 'EOF'
#!/usr/bin/env bash
# Runs the first test stage (a trivial test needs no X server), records its status and output, and ends
# the script that called it: the stages after it are not this test's.
while [[ "$1" == -* ]]; do
    case $1 in -s | -n | -e | -f | -p | -w) shift 2 ;; *) shift ;; esac
done
status=0
"$@" > "$STAGE_LOG" 2>&1 || status=$?
echo "$status" > "$STAGE_LOG.status"
kill -TERM 0
EOF
chmod +x "$stubs/cmake" "$stubs/xvfb-run"

# A fresh copy of the checkout (without its build folders) in which tests/CMakeLists.txt holds the given
# text, and tools/setup.sh has nothing to install.
fresh_copy() {
    local copy="$work/copy-$1"
    mkdir -p "$copy"
    tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy"
    printf '%s\n' "$2" > "$copy/tests/CMakeLists.txt"
    printf '#!/usr/bin/env bash\n' > "$copy/tools/setup.sh"
    echo "$copy"
}
# Runs a script of a copy as a newcomer would, in a process group of its own; its output goes to OUT.
run() { (cd "$1" && PATH="$stubs:$PATH" STAGE_LOG="$work/stage-$3" setsid bash "tools/$2" < /dev/null > "$work/$3" 2>&1) 2> /dev/null || true; }

one_test='add_test(NAME trivial COMMAND true)'
for order in "play.sh test.sh" "test.sh play.sh"; do
    name=${order// /-then-}
    copy=$(fresh_copy "$name" "$one_test")
    for script in $order; do
        run "$copy" "$script" "$name-$script"
    done
    check "$name: tools/play.sh did not start the game: $(cat "$work/$name-play.sh")" \
        grep -q 'stand-in game started' "$work/$name-play.sh"
    same "$name: status of the first test stage" "$(cat "$work/stage-$name-test.sh.status" 2> /dev/null)" 0
    check "$name: the first test stage did not run the test: $(tail -n 3 "$work/stage-$name-test.sh" 2> /dev/null)" \
        grep -q 'tests passed, 0 tests failed out of 1' "$work/stage-$name-test.sh"
done
# A checkout whose test list is empty fails its first stage.
copy=$(fresh_copy none '# no tests')
run "$copy" test.sh none-test.sh
status=$(cat "$work/stage-none-test.sh.status" 2> /dev/null || echo none)
check "a test stage that found no tests passed (status $status)" test "$status" != 0 -a "$status" != none

# tools/setup.sh while another apt holds apt's lock: it says that it waits, tries again, and installs once
# the lock is free; with the lock held past its limit it ends with a line saying so. apt-get and
# dpkg-query are stand-ins here (every package missing; apt-get busy for its first BUSY calls).
locked="$work/locked"
mkdir -p "$locked"
printf '#!/bin/sh\nexit 1\n' > "$locked/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' > "$locked/sudo"
cat > "$locked/apt-get" << 'EOF'
#!/usr/bin/env bash
calls=$(($(cat "$APT_CALLS" 2> /dev/null || echo 0) + 1))
echo "$calls" > "$APT_CALLS"
if ((calls <= BUSY)); then
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
echo "apt-get $*" >> "$APT_CALLS.done"
EOF
chmod +x "$locked/dpkg-query" "$locked/sudo" "$locked/apt-get"
for case in "2|10|0|2" "1000|2|1|0"; do
    IFS='|' read -r busy limit expected done <<< "$case"
    rm -f "$work/apt-calls" "$work/apt-calls.done"
    code=0
    PATH="$locked:$PATH" APT_CALLS="$work/apt-calls" BUSY=$busy CORVANE_APT_LOCK_WAIT=$limit CORVANE_APT_LOCK_RETRY=1 \
        timeout 60 bash "$source_dir/tools/setup.sh" > "$work/setup.out" 2> "$work/setup.err" || code=$?
    same "set-up status with apt busy for $busy calls, a limit of $limit s" "$code" "$expected"
    same "lines saying that set-up waits for apt's lock" "$(grep -c "apt is busy.*waiting up to $limit s" "$work/setup.out")" 1
    same "apt-get calls that went ahead" "$(cat "$work/apt-calls.done" 2> /dev/null | wc -l)" "$done"
    if ((expected != 0)); then
        check "no line saying that the lock was still held after $limit s: $(cat "$work/setup.err")" \
            grep -q "apt's lock was still held after $limit s" "$work/setup.err"
    fi
done

finish "setup scripts test passed"
