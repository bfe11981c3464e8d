#!/usr/bin/env python3
"""Prints how many tests a CTest run skipped and why.

Usage: skipped_tests.py LABEL JUNIT_FILE

JUNIT_FILE is what `ctest --output-junit` wrote. A skipped test's reason is the text GoogleTest printed
under its "Skipped" line; tests skipped for the same reason are counted together, the most frequent
reason first.
"""
import sys
import xml.etree.ElementTree as ET
from collections import Counter

NO_REASON = "(no reason printed)"


def skip_reason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            why = []
            for more in lines[i + 1:]:
                if not more.strip() or more.startswith("[  SKIPPED ]"):
                    break
                why.append(more.strip())
            return " ".join(why) or NO_REASON
    return NO_REASON


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    label, junit = argv[1], argv[2]
    try:
        suite = ET.parse(junit).getroot()
    except (OSError, ET.ParseError) as e:
        print(f"Skipped tests ({label}): unknown, the test record cannot be read ({e})")
        return 1
    reasons = Counter()
    for case in suite.iter("testcase"):
        if case.find("skipped") is None:
            continue
        out = case.find("system-out")
        reasons[skip_reason(out.text if out is not None and out.text else "")] += 1
    total = sum(reasons.values())
    if total == 0:
        print(f"Skipped tests ({label}): none")
        return 0
    print(f"Skipped tests ({label}): {total}")
    for why, n in sorted(reasons.items(), key=lambda r: (-r[1], r[0])):
        print(f"  {n:4d}  {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
