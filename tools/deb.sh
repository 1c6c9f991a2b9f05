#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the checkout's tracked files and prints the .deb's path.
# Run as: bash tools/deb.sh [OUTDIR]   (OUTDIR defaults to dist/ in the checkout)
# The build's own output goes to standard error; standard output gets only the path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)
bash "$root/tools/setup.sh" --deb >&2

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source="$work/corvane-$upstream"
mkdir "$source"

# Only the files git tracks, as they are in the working tree: no build folder, no player's high-score
# file, nothing left over from an earlier package build. A tree that is no git checkout (an unpacked
# source archive) is copied without what .gitignore leaves out.
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$root" ls-files -z --cached | while IFS= read -r -d '' path; do
        if [[ -e "$root/$path" || -L "$root/$path" ]]; then printf '%s\0' "$path"; fi
    done | tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -
    if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
        echo "deb.sh: note: the package holds uncommitted changes of tracked files" >&2
    fi
else
    echo "deb.sh: note: $root is no git checkout: copying it without build*/, dist/ and files/highscore.bsc" >&2
    tar -C "$root" --exclude='./build*' --exclude=./dist --exclude=./files/highscore.bsc -cf - . | tar -C "$source" -xf -
fi

# The same source package from every run at one commit: every file and folder of the copy gets the time
# of the changelog's last entry and modes that no umask changes (read for all, written by the owner only,
# executable where git has it so), in both tarballs.
epoch=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH=$epoch
chmod -R u+rwX,go+rX,go-w "$source"
find "$source" -exec touch -h -d "@$epoch" {} +
# The upstream tarball is the tree without debian/, as a 3.0 (quilt) source package wants it.
tar -C "$work" --exclude="corvane-$upstream/debian" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$epoch" --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime \
    -cf - "corvane-$upstream" | xz -6 -T1 > "$work/corvane_$upstream.orig.tar.xz"
(cd "$source" && dpkg-checkbuilddeps && dpkg-buildpackage -us -uc -j"$(nproc)") >&2

deb="corvane_${version}_$arch.deb"
[[ -f "$work/$deb" ]] || { echo "deb.sh: the build made no $deb" >&2; exit 1; }
changes="$work/corvane_${version}_$arch.changes"
# Everything the build made: the packages (the -dbgsym one too), the source package and the .changes.
for name in "${changes##*/}" $(awk '/^Files:/ { listed = 1; next } /^[^ ]/ { listed = 0 } listed { print $NF }' "$changes"); do
    cp "$work/$name" "$out/"
done
echo "$out/$deb"
