"""Runs Tessarel for a job and keeps everything it printed in the job's log."""

import shlex
import subprocess
from typing import List

LOG_TAIL_LINES = 20


class TessarelFailed(Exception):
    """Tessarel ended with a non-zero status; the text holds its last lines."""


def run_tessarel(command: List[str], log_path: str) -> str:
    """Runs the command with its standard output and error in the log; returns
    the standard output when the command succeeded."""
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stdout = completed.stdout.decode("utf-8", errors="replace")
    stderr = completed.stderr.decode("utf-8", errors="replace")
    with open(log_path, "w", encoding="utf-8") as log:
        log.write("$ " + shlex.join(command) + "\n" + stdout + stderr)
        if completed.returncode != 0:
            log.write(f"tessarel exited with status {completed.returncode}\n")
    if completed.returncode != 0:
        tail = "\n".join((stdout + stderr).splitlines()[-LOG_TAIL_LINES:])
        raise TessarelFailed(f"tessarel exited with status {completed.returncode} "
                             f"(log: {log_path}):\n{tail}")
    return stdout
