#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test stage; each stage runs even when one
# before it failed, a line per stage says how it went and how long it took, and the exit status is 1
# when any stage failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs=$(nproc)

# The stages in their order, one a line: "name|needs|command". The command runs in bash (with set -e)
# from the current folder, the checkout's root, with root, build and jobs set; a stage whose needed stage failed is skipped, and a command that exits
# with 77 is skipped too, its last output line saying why.
# -noreset: an X server resets when its last client leaves and drops connections meanwhile, so a test that
# opened its window just then would find no display. CTest fails when it finds no tests. The Windows
# stages: the zip and the installer played under Wine, two builds compared byte for byte, the save files
# under Wine (a new file per save, a kill loop, two copies at once).
stages=(
    'setup||bash tools/setup.sh --tests'
    'build|setup|cmake -S . -B "$build" -DCORVANE_TESTS=ON -DCORVANE_BENCH=ON > /dev/null && cmake --build "$build" -j"$jobs"'
    'ctest|build|xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"'
    'browser|build|bash tests/web/run.sh "$build"'
    'sanitizers|setup|bash tools/sanitize.sh'
    'fuzz|setup|bash tools/fuzz.sh 25'
    'valgrind|build|bash tools/valgrind.sh "$build"'
    'windows||bash tools/windows.sh'
    'wine|windows|bash tests/wine/wine_game_test.sh "$root" "$build"'
    'reproducible|windows|bash tests/wine/reproducible_test.sh "$root"'
    'wine-saves|windows|bash tests/wine/wine_save_test.sh "$root"'
)

# Runs every stage of the stages array in turn and prints a line for each; 1 when any failed.
run_stages() {
    local stage name needs command start line output code failed=0
    local -A outcome
    local summary=()
    for stage in "${stages[@]}"; do
        IFS='|' read -r name needs command <<< "$stage"
        echo "=== $name"
        start=$SECONDS
        if [[ -n "$needs" && "${outcome[$needs]:-not run}" != passed ]]; then
            outcome[$name]=skipped
            line="skipped ($needs did not pass)"
        else
            output=$(mktemp)
            root="$root" build="$build" jobs="$jobs" bash -o pipefail -c "set -e; $command" 2>&1 | tee "$output"
            code=${PIPESTATUS[0]}
            case $code in
            0) outcome[$name]=passed line=passed ;;
            77) outcome[$name]=skipped line="skipped ($(tail -n 1 "$output"))" ;;
            *) outcome[$name]=failed line="failed (status $code)" failed=1 ;;
            esac
            rm -f "$output"
        fi
        summary+=("$(printf '%-12s %s, %d s' "$name" "$line" $((SECONDS - start)))")
        echo "=== ${summary[-1]}"
    done
    echo "=== stages"
    printf '%s\n' "${summary[@]}"
    return "$failed"
}

# Sourced (by the runner's own test), this file only defines the stages and the runner.
[[ "${BASH_SOURCE[0]}" != "$0" ]] && return 0
cd "$root" || exit 1
run_stages
