# shellcheck shell=bash
# The check of the links between installed documents, sourced by the install and package tests.

# The relative links of the Markdown documents under a folder (links and images, and the src and href of
# HTML tags) whose targets are missing there, one "document: target" a line.
broken_links() {
    local document target
    while IFS= read -r -d '' document; do
        while IFS= read -r target; do
            target=${target%%#*}
            [[ -z "$target" || "$target" =~ ^[a-z]+: ]] && continue
            [[ -e "$(dirname "$document")/$target" ]] || echo "${document#"$1"/}: $target"
        done < <(grep -oE '\]\([^) ]+\)|(src|href)="[^"]+"' "$document" |
            sed -E 's/^\]\(//; s/\)$//; s/^(src|href)="//; s/"$//')
    done < <(find "$1" -name '*.md' -print0 | sort -z)
}
