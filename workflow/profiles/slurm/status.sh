#!/bin/sh
# Tells Snakemake how a SLURM job stands: running, success or failed.
state=$(sacct -j "$1" --format=State --noheader --parsable2 2>/dev/null | head -n 1)
case "$state" in
    COMPLETED) echo success ;;
    PENDING|RUNNING|REQUEUED|RESIZING|SUSPENDED|CONFIGURING|COMPLETING|"") echo running ;;
    *) echo failed ;;
esac
