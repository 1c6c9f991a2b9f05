#!/usr/bin/env bash
# Runs one whole game under valgrind memcheck, from start-up through every screen to the quit entry
# (the WholeRun test of tests/soak_test.cpp, on a virtual X server), and fails when a block is
# definitely lost with our code on its allocation stack, or when memcheck finds an error in our code.
# Usage: tools/valgrind.sh [BUILD_DIR] (an ordinary build with the tests; default build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
test="$build/tests/soak_test"
[[ -x "$test" ]] || { echo "valgrind: $test is missing; build the tests first"; exit 1; }
out="$build/valgrind"
rm -rf "$out"
mkdir -p "$out"

start=$SECONDS
status=0
# The OpenGL driver compiles its drawing code at run time, hence the self-modifying-code check; it
# draws on the calling thread (LP_NUM_THREADS=0), which valgrind runs much faster than many threads,
# and it stays loaded to the end (LD_PRELOAD), so that what it keeps is seen with its names.
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 ${driver:+LD_PRELOAD=$driver} \
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --num-callers=50 \
    --smc-check=all-non-file --fullpath-after="$root/" --suppressions="$root/tests/valgrind.supp" \
    --log-file="$out/memcheck.%p.log" "$test" --gtest_filter='WholeRun.*' > "$out/test.log" 2>&1 || status=$?
echo "valgrind: the whole run took $((SECONDS - start)) s under memcheck"
if [[ $status -ne 0 ]]; then
    echo "valgrind: the run itself failed (exit $status):"
    tail -n 40 "$out/test.log"
    exit 1
fi

# Each report of memcheck is a block of lines ending with an empty one. A lost block is ours when any
# frame of its allocation stack lies in our sources (SDL's own start-up keeps are named in the
# suppressions); an error is ours when it happens in our code or in a call made straight from it.
awk -v ours='[(](game|c2d2|ca2)/' '
    function flush() {
        if (kind == "leak" && any) { leaks++; print block }
        if (kind == "error" && top) { errors++; print block }
        if (kind == "leak") allLeaks++
        if (kind == "error") allErrors++
        kind = ""; block = ""; any = 0; top = 0; frames = 0; seenAddress = 0
    }
    /== *$/ { if (kind != "") flush(); next }
    kind == "" && /definitely lost in loss record/ { kind = "leak" }
    kind == "" && /== (Invalid |Conditional jump|Use of uninitialised|Syscall param|Mismatched free|Source and destination overlap|Argument .* of function)/ { kind = "error" }
    kind != "" {
        block = block $0 "\n"
        if ($0 ~ /== +(at|by) 0x/) {
            frames++
            if ($0 ~ ours) { any = 1; if (frames <= 2 && !seenAddress) top = 1 }
        }
        if ($0 ~ /Address 0x|Uninitialised value was created/) seenAddress = 1
        next
    }
    END {
        if (kind != "") flush()
        printf "valgrind: %d definitely lost records (%d with our code on the stack), %d errors (%d in our code)\n", allLeaks, leaks, allErrors, errors
        exit (leaks + errors > 0)
    }' "$out"/memcheck.*.log
grep -h -A5 'LEAK SUMMARY' "$out"/memcheck.*.log | sed -n 's/^==[0-9]*== *//p' | grep -E 'definitely|indirectly|possibly' || true
