"""What the install and package checks share: reporting a failure, and running a command that must succeed."""

import subprocess
import sys

name = "desktop check"  # each check names itself in its messages


def fail(message):
    print(f"{name}: {message}", file=sys.stderr)
    sys.exit(1)


def run(args, **kwargs):
    """Runs args (paths allowed) and returns its standard output; any other exit status than 0 fails the check."""
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(str(a) for a in args)} exited with {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout
