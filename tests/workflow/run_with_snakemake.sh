#!/bin/sh
# Runs a workflow test under the interpreter of the snakemake on PATH, which
# is the one that has Snakemake (Debian's /usr/bin/python3; the first python3
# on PATH may be another). Without Snakemake or matplotlib the test is skipped
# (status 77), unless TESSAREL_REQUIRE_WORKFLOW=1 makes that a failure, as in CI.
skip() {
    if [ "${TESSAREL_REQUIRE_WORKFLOW:-0}" = 1 ]; then
        echo "failed: $1, and TESSAREL_REQUIRE_WORKFLOW=1 asks for the workflow tests"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
snakemake=$(command -v snakemake) || skip "snakemake is not installed (Debian: snakemake)"
interpreter=$(head -n 1 "$snakemake" | sed -n 's/^#! *//p' | cut -d ' ' -f 1)
[ -x "$interpreter" ] || skip "cannot tell which Python runs $snakemake"
"$interpreter" -c 'import matplotlib' 2>/dev/null || skip "matplotlib is missing for $interpreter (Debian: python3-matplotlib)"
exec "$interpreter" "$@"
