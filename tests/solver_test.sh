#!/usr/bin/env bash
# The level solver's command line: a level outside 1 to 4, an unknown option or a second argument is
# refused at once with the usage line and status 2, and a search reports its progress on stderr while
# it runs. Run as: bash tests/solver_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
solver="$binary_dir/tools/solver/corvane-solver"
[[ -x "$solver" ]] || { echo "FAIL: build the level solver first ($solver)"; exit 1; }
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
# The usage line, whatever it goes on to say.
usage() { [[ "$(tail -n 1 "$1")" == "usage: corvane-solver "* ]]; }
code=0
"$solver" --help > "$work/out" 2>&1 || code=$?
same "exit status of corvane-solver --help" "$code" 0
check "corvane-solver --help did not print the usage line: $(head -c 300 "$work/out")" usage "$work/out"

for arguments in 0 5 -1 12 1x -x --level "1 2"; do
    code=0
    # shellcheck disable=SC2086 # "1 2" is two arguments
    (cd "$source_dir" && timeout -k 3 10 "$solver" $arguments > "$work/out" 2> "$work/err") || code=$?
    same "exit status of corvane-solver $arguments" "$code" 2
    check "corvane-solver $arguments did not end its errors with the usage line: $(tail -n 1 "$work/err")" usage "$work/err"
    same "output of corvane-solver $arguments" "$(cat "$work/out")" ""
done

# The search of level 1 takes many seconds: a progress line must come while it runs.
(cd "$source_dir" && exec "$solver" 1 > "$work/out" 2> "$work/err") &
search=$!
progressed=no
for ((wait = 0; wait < 300; wait++)); do
    if grep -q 'level 1: [1-9][0-9]*% ' "$work/err"; then
        kill -0 "$search" 2> /dev/null && progressed=yes
        break
    fi
    kill -0 "$search" 2> /dev/null || break
    sleep 0.1
done
same "a progress line on stderr while the search ran ($(tr '\n' ' ' < "$work/err"))" "$progressed" yes
# SDL turns SIGTERM into a quit event that the search never reads.
kill -KILL "$search" 2> /dev/null || true
wait "$search" 2> /dev/null || true

finish "solver test passed"
