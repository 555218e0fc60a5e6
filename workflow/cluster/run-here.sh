#!/bin/sh
# A cluster "submit" command that runs each job script on this machine, in the
# background, as a batch system would elsewhere: Snakemake hands over the job
# script, gets a job id back at once, and learns the job's end from the
# marker file the script leaves. For testing the cluster path without a
# cluster:
#
#   snakemake -s workflow/Snakefile -j 8 --configfile CONFIG \
#       --cluster workflow/cluster/run-here.sh
#
# Each job's output goes to $TESSAREL_CLUSTER_LOGS (default logs/cluster),
# named after the job script.
set -eu
jobscript=$1
logs=${TESSAREL_CLUSTER_LOGS:-logs/cluster}
mkdir -p "$logs"
log="$logs/$(basename "$jobscript" .sh).log"
# The job must not hold Snakemake's pipe open, or the submission would wait
# for the job to end.
nohup sh "$jobscript" >"$log" 2>&1 </dev/null &
echo "$!"
