#!/usr/bin/env bash
# The uninstall target after cmake --install: every file the last install listed is removed, and so is
# every folder that the installs made, once empty; folders that were there before, or that hold files of
# someone else's, stay. Run as: bash tests/uninstall_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
run() { "$@" > "$work/run.log" 2>&1 || { cat "$work/run.log"; echo "FAIL: $*"; exit 1; }; }
tree() { (cd "$1" && find . -mindepth 1 | sort); }

# A prefix with folders of its own before the install: an empty one the install puts files in, and one
# with a file of someone else's. The install runs twice, as a reinstall over it would, and between the
# two a player's file and a hidden file land in two folders that the install made.
prefix="$work/prefix"
mkdir -p "$prefix/share/applications" "$prefix/share/icons/hicolor"
touch "$prefix/share/icons/hicolor/other.theme"
before=$(tree "$prefix")
install_to --prefix "$prefix"
touch "$prefix/share/games/corvane/mine" "$prefix/share/man/man6/.hidden"
install_to --prefix "$prefix"
installed=$(cat "$manifest")
run cmake --build "$binary_dir" --target uninstall
same "installed files left after the uninstall" "$(while read -r path; do
    [[ -e "$path" || -L "$path" ]] && echo "$path"
done <<< "$installed" || true)" ""
same "what is left in the prefix" "$(tree "$prefix")" "$(printf '%s\n' "$before" ./share/games ./share/games/corvane \
    ./share/games/corvane/mine ./share/man ./share/man/man6 ./share/man/man6/.hidden | sort)"

# A staged install into a folder that does not exist yet leaves nothing at all behind.
DESTDIR="$work/stage" install_to --prefix /usr
run cmake --build "$binary_dir" --target uninstall
same "what is left of the staging folder" "$(find "$work/stage" 2> /dev/null)" ""

finish "uninstall test passed"
