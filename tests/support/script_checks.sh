# shellcheck shell=bash disable=SC2154 # source_dir and binary_dir are set by the test that sources this
# Checks and install helpers shared by the shell tests; sourced after source_dir and binary_dir are set.
# Counts failed checks in failures, keeps scratch files under work (removed at exit), and restores the
# build folder's install manifest and folder record, which every install into a scratch prefix overwrites.
work=$(mktemp -d)
manifest="$binary_dir/install_manifest.txt"
folder_record="$binary_dir/install_folders.txt"
for kept in "$manifest" "$folder_record"; do
    [[ -f "$kept" ]] && cp "$kept" "$work/${kept##*/}.saved"
done
cleanup() {
    for kept in "$manifest" "$folder_record"; do
        if [[ -f "$work/${kept##*/}.saved" ]]; then cp "$work/${kept##*/}.saved" "$kept"; else rm -f "$kept"; fi
    done
    chmod -R u+w "$work" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# Runs a command; if it fails, reports the message and counts the failure.
check() {
    local message=$1
    shift
    "$@" || { echo "FAIL: $message"; failures=$((failures + 1)); }
}
# Compares a text with what was expected, and shows both when they differ.
same() {
    [[ "$2" == "$3" ]] && return 0
    printf 'FAIL: %s\n  expected: %s\n  came:     %s\n' "$1" "${3//$'\n'/ }" "${2//$'\n'/ }"
    failures=$((failures + 1))
}
# Compares a snapshot (below) with the one taken before, and shows the lines that changed.
unchanged() {
    [[ "$2" == "$3" ]] && return 0
    echo "FAIL: $1 changed (< before, > after):"
    diff <(echo "$3") <(echo "$2") | grep '^[<>]' | head -n 20 || true
    failures=$((failures + 1))
}
not() { ! "$@"; }
# Installs the build into a prefix (cmake --install options follow); stops the test when that fails.
install_to() { cmake --install "$binary_dir" "$@" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }; }
# Every file under a folder with its kind, mode, size, time, link target and content, to prove nothing changed.
snapshot() { (cd "$1" && find . -printf '%p %y %m %s %T@ %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
# Ends the test with the number of failed checks.
finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
}
