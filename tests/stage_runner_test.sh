#!/usr/bin/env bash
# The stage runner of tools/test.sh on a table of stand-in stages: a failing stage does not stop the ones
# after it, a stage that needs a failed one is skipped, a stage that exits 77 is skipped with its last line
# as the reason, every stage gets one line with its time, and the run fails when any stage failed.
# Run as: bash tests/stage_runner_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
# shellcheck source=tools/test.sh
source "$source_dir/tools/test.sh"

cd "$work"
# The stand-in stages leave a mark when they run, so that a stage that was not run shows.
stages=(
    'first||touch ran-first'
    'broken||touch ran-broken && false && touch ran-past-the-failure'
    'after|first|touch ran-after'
    'dependent|broken|touch ran-dependent'
    'no root||touch ran-no-root && echo "needs root" && exit 77'
    'on skipped|no root|touch ran-on-skipped'
    'variables||test "$build" = the-build && test "$jobs" = 3 && touch ran-variables'
)
build=the-build jobs=3
code=0
run_stages > out.txt 2>&1 || code=$?
same "exit status with one failed stage" "$code" 1
same "stages run" "$(ls ran-* | tr '\n' ' ')" "ran-after ran-broken ran-first ran-no-root ran-variables "
summary=$(sed -n '/^=== stages$/,$p' out.txt | tail -n +2 | sed 's/, [0-9]* s$//; s/  */ /g')
same "the stage lines" "$summary" "first passed
broken failed (status 1)
after passed
dependent skipped (broken did not pass)
no root skipped (needs root)
on skipped skipped (no root did not pass)
variables passed"
check "a stage line lacks its time" grep -qE '^first +passed, [0-9]+ s$' out.txt

stages=('one||true' 'two||true')
code=0
run_stages > out.txt 2>&1 || code=$?
same "exit status when every stage passed" "$code" 0
finish "stage runner test passed"
