#!/usr/bin/env python3
"""Stand-in for `/usr/bin/time -v -o FILE` where GNU time is not installed.

    measure.py FILE COMMAND [ARG...]

Writes the wall time, the peak resident set size and the exit status to FILE
in GNU time's wording, so run_bench.sh reads either the same way, and exits
with the command's status.
"""

import os
import sys
import time


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    report, command = argv[0], argv[1:]
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        except OSError as error:
            sys.stderr.write(f"measure.py: {command[0]}: {error.strerror}\n")
        os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.WIFSIGNALED(status):
        code = 128 + os.WTERMSIG(status)
    else:
        code = os.WEXITSTATUS(status)
    minutes, seconds = divmod(wall, 60)
    with open(report, "w", encoding="ascii") as out:
        # ru_maxrss is in kilobytes on Linux, as GNU time reports it.
        out.write(f"\tElapsed (wall clock) time (h:mm:ss or m:ss): {int(minutes)}:{seconds:05.2f}\n")
        out.write(f"\tMaximum resident set size (kbytes): {usage.ru_maxrss}\n")
        out.write(f"\tExit status: {code}\n")
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
