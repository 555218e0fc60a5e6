#!/usr/bin/env bash
# Renders the manual page as man would, and fails on any warning from the
# formatter. Exits 77 (skipped) when groff is not installed.
# Usage: check_manual.sh MANUAL
set -euo pipefail

manual=$1
if ! command -v groff >/dev/null 2>&1; then
    echo "groff not installed; manual not rendered"
    exit 77
fi

warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }

# Plain text: no overstriking for bold and underline.
text=$(groff -man -Tutf8 -P -cbou "$manual" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "FILE FORMATS" "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$text" || { echo "section $section not rendered" >&2; exit 1; }
done
if command -v man >/dev/null 2>&1; then
    man -l "$manual" >/dev/null 2>&1 || { echo "man -l cannot show $manual" >&2; exit 1; }
fi
echo "manual renders without warnings"
