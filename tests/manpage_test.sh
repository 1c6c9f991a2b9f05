#!/usr/bin/env bash
# The manual page as cmake made it renders without a warning from man and groff, as lintian would check it.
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
echo "manual page test passed"
