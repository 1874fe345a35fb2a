#!/usr/bin/env python3
"""Counts test cases over the GoogleTest XML reports of each build tree; a ctest
entry without a report (a crash, a script test) counts as one case. Prints one line
"N passed, N failed" and exits non-zero when anything failed."""
import os
import sys
import xml.etree.ElementTree as ET


def gtest_counts(path, failures):
    passed = failed = 0
    root = ET.parse(path).getroot()
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") == "skipped":
            continue
        failure = case.find("failure")
        if failure is not None:
            failed += 1
            message = (failure.get("message") or "").strip().splitlines()
            failures.append(f"{case.get('classname')}.{case.get('name')}: " + " | ".join(message[:6]))
        else:
            passed += 1
    return passed, failed


def output_tail(test, lines=8):
    out = test.find("system-out")
    text = (out.text or "") if out is not None else ""
    return " | ".join(line.strip() for line in text.strip().splitlines()[-lines:] if line.strip())


def tree_counts(tree, failures):
    junit = os.path.join(tree, "ctest-junit.xml")
    if not os.path.exists(junit):
        return 0, 0, False
    passed = failed = 0
    for test in ET.parse(junit).getroot().iter("testcase"):
        name = test.get("name")
        ok = test.get("status") == "run" and test.find("failure") is None
        if test.get("status") == "disabled":
            continue
        report = os.path.join(tree, "test-results", name + ".xml")
        if os.path.exists(report):
            try:
                p, f = gtest_counts(report, failures)
            except ET.ParseError:
                p, f = 0, 1
            if not ok and f == 0:
                f = 1  # the program failed outside its test cases (crash, exit code)
                failures.append(f"{name}: the program failed outside its cases: " + output_tail(test))
            passed += p
            failed += f
        else:
            passed += ok
            failed += not ok
            if not ok:
                failures.append(f"{name}: " + output_tail(test))
    return passed, failed, True


def main():
    total_passed = total_failed = 0
    for tree in sys.argv[1:]:
        failures = []
        p, f, ran = tree_counts(tree, failures)
        if not ran:
            print(f"{tree}: no test run", file=sys.stderr)
            total_failed += 1
            continue
        print(f"{tree}: {p} passed, {f} failed")
        # The cases themselves, so that a log that shows only its end still names them.
        for line in failures:
            print(f"  failed: {line[:600]}")
        total_passed += p
        total_failed += f
    print(f"{total_passed} passed, {total_failed} failed")
    return 1 if total_failed else 0


if __name__ == "__main__":
    sys.exit(main())
