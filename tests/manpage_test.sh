#!/usr/bin/env bash
# The manual page as cmake made it renders without a warning from man and groff, as lintian would check it,
# and an install under any prefix fills in that prefix's folders.
# Run as: bash tests/manpage_test.sh SOURCE_DIR BINARY_DIR
set -euo pipefail
page="$2/packaging/corvane.6"
[[ -f "$page" ]] || { echo "FAIL: no manual page at $page"; exit 1; }
command -v man > /dev/null || { echo "FAIL: man is missing (the man-db package)"; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)
if [[ -n "$warnings" ]]; then
    printf 'FAIL: man and groff warn about %s:\n%s\n' "$page" "$warnings"
    exit 1
fi
# Every placeholder was filled in.
if grep -n '@[A-Z_]*@' "$page"; then
    echo "FAIL: placeholders left in $page"
    exit 1
fi
# Installed under a prefix other than the configured one, the page names that prefix's folders.
source_dir=$1 binary_dir=$2
# shellcheck source=tests/support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"
prefix="$work/elsewhere"
install_to --prefix "$prefix"
installed=$(find "$prefix" -name corvane.6)
check "no manual page installed under $prefix" test -f "$installed"
for path in "$prefix/share/games/corvane/files/" "$prefix/libexec/corvane/corvane" "$prefix/share/doc/corvane/"; do
    check "the installed page does not name $path" grep -qF "$path" "$installed"
done
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$binary_dir/CMakeCache.txt")
check "the installed page names the configured prefix $configured" not grep -qF "$configured/" "$installed"
finish "manual page test passed"
