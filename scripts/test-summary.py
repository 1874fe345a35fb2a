#!/usr/bin/env python3
"""Counts test cases over the GoogleTest XML reports of each build tree; a ctest
entry without a report (a crash, a script test) counts as one case. Names each failed
and each skipped case (a GTEST_SKIP, a script that exited with its test's
SKIP_RETURN_CODE), prints the number skipped, then one line "N passed, N failed", and
exits non-zero when anything failed."""
import os
import sys
import xml.etree.ElementTree as ET


def gtest_counts(path, failures, skips):
    passed = failed = 0
    root = ET.parse(path).getroot()
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            continue  # DISABLED_
        if case.get("result") == "skipped":
            skipped = case.find("skipped")
            # The first line is the file and line of the GTEST_SKIP.
            reason = ((skipped.get("message") if skipped is not None else None) or "").strip().splitlines()[1:]
            skips.append(f"{case.get('classname')}.{case.get('name')}: " + " | ".join(reason[:3]))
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


def tree_counts(tree, failures, skips):
    junit = os.path.join(tree, "ctest-junit.xml")
    if not os.path.exists(junit):
        return 0, 0, False
    passed = failed = 0
    for test in ET.parse(junit).getroot().iter("testcase"):
        name = test.get("name")
        ok = test.get("status") == "run" and test.find("failure") is None
        if test.get("status") == "disabled":
            continue
        # Not run because the script exited with the test's SKIP_RETURN_CODE; any other
        # "notrun" (no program to run, a failed fixture) stays a failure.
        skipped = test.find("skipped")
        if test.get("status") == "notrun" and skipped is not None and \
                (skipped.get("message") or "").startswith("SKIP_RETURN_CODE"):
            skips.append(f"{name}: " + output_tail(test, 3))
            continue
        report = os.path.join(tree, "test-results", name + ".xml")
        if os.path.exists(report):
            try:
                p, f = gtest_counts(report, failures, skips)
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
    total_passed = total_failed = total_skipped = 0
    for tree in sys.argv[1:]:
        failures = []
        skips = []
        p, f, ran = tree_counts(tree, failures, skips)
        if not ran:
            print(f"{tree}: no test run", file=sys.stderr)
            total_failed += 1
            continue
        print(f"{tree}: {p} passed, {f} failed, {len(skips)} skipped")
        # The cases themselves, so that a log that shows only its end still names them.
        for line in failures:
            print(f"  failed: {line[:600]}")
        for line in skips:
            print(f"  skipped: {line[:600]}")
        total_passed += p
        total_failed += f
        total_skipped += len(skips)
    print(f"{total_skipped} skipped")
    print(f"{total_passed} passed, {total_failed} failed")
    return 1 if total_failed else 0


if __name__ == "__main__":
    sys.exit(main())
