"""The tests' time factor for Python: every limit of a wait is a number of seconds an idle
machine needs with room to spare, times this factor (scripts/time-scale.sh says how it is
chosen; NEJI_TIME_SCALE sets it).

    sys.path.insert(0, "<checkout>/scripts"); from time_scale import scaled
"""

import os
import subprocess
import sys

_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "time-scale.sh")
_factor = None


def factor():
    """The factor: NEJI_TIME_SCALE, or chosen from the machine now (and then set in the
    environment, so that every program started from here uses the same one)."""
    global _factor
    if _factor is None:
        # The shell script is the one place that checks the setting and chooses the factor.
        done = subprocess.run(["bash", _SCRIPT], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(done.stderr.strip() or "time-scale.sh failed")
        os.environ["NEJI_TIME_SCALE"] = done.stdout.strip()
        _factor = float(done.stdout)
    return _factor


def scaled(seconds):
    """seconds times the factor."""
    return seconds * factor()

