#!/usr/bin/env python3
"""Runs the desktop tests: every *_test.py of this folder.

    run.py --client PATH --server PATH --setwell PATH [--artifacts DIR]
           [-k PATTERN]... [-q]

PATH are the built programs (ctest passes them). Screenshots of failed waits
go to DIR. -k runs only the tests whose names contain PATTERN (as unittest's
-k). Ends with 0 when all passed, 1 otherwise, and 77 (skipped) when Xvfb is
not installed. BRENVIK_DESKTOP_TIMEOUT (seconds, default 30) is the longest
a single wait lasts.
"""

import argparse
import importlib.util
import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written into the source tree

from room import Programs  # noqa: E402

SKIP_CODE = 77


def main():
    parser = argparse.ArgumentParser(description="The Client's desktop tests.")
    parser.add_argument("--client", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--setwell", required=True)
    parser.add_argument("--artifacts", help="where screenshots of failures go")
    parser.add_argument("-k", dest="patterns", action="append", help="only tests whose names contain this")
    parser.add_argument("-q", dest="quiet", action="store_true")
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed: skipped (scripts/install-deps installs it)")
        return SKIP_CODE
    if importlib.util.find_spec("nacl") is None:
        print("PyNaCl is missing for %s: install python3-nacl, or run with /usr/bin/python3" % sys.executable)
        return 1
    Programs.client, Programs.server, Programs.setwell = (
        os.path.abspath(path) for path in (args.client, args.server, args.setwell))
    Programs.artifacts = args.artifacts and os.path.abspath(args.artifacts)

    loader = unittest.TestLoader()
    if args.patterns:
        loader.testNamePatterns = ["*%s*" % pattern for pattern in args.patterns]
    suite = loader.discover(HERE, pattern="*_test.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(verbosity=1 if args.quiet else 2).run(suite)
    if result.testsRun == 0:
        print("no test matched")
        return 1
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
