#!/usr/bin/env python3
"""scripts/test-summary.py on fixture build trees (a ctest JUnit report and GoogleTest
reports, shaped as ctest 3.25 and GoogleTest write them); the script tests that may
skip: exit 77 when what they need is missing, a failure when TEST_SKIP_IS_FAILURE=1;
no machine's folders in the sources; and the includes of the filter's rooms
point down only.
usage: scripts_test.py SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

THIS = os.path.abspath(__file__)
SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")


def ctest_case(name, status, skipped=None, output=""):
    inner = f'<skipped message="{skipped}"/>' if skipped is not None else ""
    if status == "fail":
        inner = '<failure message=""/>'
    return (f'<testcase name="{name}" classname="{name}" time="0.1" status="{status}">{inner}'
            f"<system-out>{output}</system-out></testcase>")


GTEST_PASSES = ('<testcase name="Passes" file="a.cpp" line="2" status="run" result="completed" time="0" '
                'classname="Suite" />')
GTEST_FAILS = ('<testcase name="Fails" file="a.cpp" line="3" status="run" result="completed" time="0" '
               'classname="Suite"><failure message="a.cpp:3&#x0A;one is not two" type=""/></testcase>')
GTEST_SKIPS = ('<testcase name="Skips" file="a.cpp" line="4" status="run" result="skipped" time="0" '
               'classname="Suite"><skipped message="a.cpp:4&#x0A;no window driver in this Wine prefix">'
               '<![CDATA[a.cpp:4\nno window driver in this Wine prefix]]></skipped></testcase>')
GTEST_DISABLED = ('<testcase name="DISABLED_Off" file="a.cpp" line="5" status="notrun" result="suppressed" '
                  'time="0" classname="Suite" />')


def write_tree(root, tests, reports):
    """tests: ctest entries; reports: {program: [gtest cases]}"""
    os.makedirs(os.path.join(root, "test-results"), exist_ok=True)
    with open(os.path.join(root, "ctest-junit.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="t">' + "".join(tests) + "</testsuite>\n")
    for program, cases in reports.items():
        with open(os.path.join(root, "test-results", program + ".xml"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="Suite">'
                    + "".join(cases) + "</testsuite></testsuites>\n")


def summary(*trees):
    run = subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "test-summary.py"), *trees],
                         capture_output=True, text=True, timeout=30)
    return run.returncode, run.stdout.splitlines()


class TestSummary(unittest.TestCase):
    # name, ctest entries, gtest reports, (passed, failed, skipped), the lines naming cases, exit code
    CASES = [
        ("a GTEST_SKIP is counted and named with its reason",
         [ctest_case("prog", "run")], {"prog": [GTEST_PASSES, GTEST_SKIPS]}, (1, 0, 1),
         ["  skipped: Suite.Skips: no window driver in this Wine prefix"], 0),
        ("a script that exits with its SKIP_RETURN_CODE is skipped, not failed",
         [ctest_case("side_by_side", "notrun", "SKIP_RETURN_CODE=77", "side by side: skipped: no 32-bit build"),
          ctest_case("script_ok", "run")], {}, (1, 0, 1),
         ["  skipped: side_by_side: side by side: skipped: no 32-bit build"], 0),
        ("a program that was not found is a failure, not a skip",
         [ctest_case("gone", "notrun", "Unable to find executable", "Unable to find executable: /x/gone")], {},
         (0, 1, 0), ["  failed: gone: Unable to find executable: /x/gone"], 1),
        ("disabled tests and DISABLED_ cases are neither run nor skipped",
         [ctest_case("off", "disabled", None, "Disabled"), ctest_case("prog", "run")],
         {"prog": [GTEST_PASSES, GTEST_DISABLED]}, (1, 0, 0), [], 0),
        ("failed and skipped cases of one program are each named",
         [ctest_case("prog", "fail")], {"prog": [GTEST_PASSES, GTEST_FAILS, GTEST_SKIPS]}, (1, 1, 1),
         ["  failed: Suite.Fails: a.cpp:3 | one is not two",
          "  skipped: Suite.Skips: no window driver in this Wine prefix"], 1),
    ]

    def test_each_tree(self):
        for name, tests, reports, (passed, failed, skipped), named, code in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, tests, reports)
                rc, out = summary(root)
                self.assertEqual(out, [f"{root}: {passed} passed, {failed} failed, {skipped} skipped", *named,
                                       f"{skipped} skipped", f"{passed} passed, {failed} failed"])
                self.assertEqual(rc, code)

    def test_totals_over_trees_end_the_output(self):
        with tempfile.TemporaryDirectory() as root:
            one, two = os.path.join(root, "one"), os.path.join(root, "two")
            write_tree(one, [ctest_case("prog", "run")], {"prog": [GTEST_PASSES, GTEST_SKIPS]})
            write_tree(two, [ctest_case("script", "notrun", "SKIP_RETURN_CODE=77", "skipped: no tree"),
                             ctest_case("prog", "run")], {"prog": [GTEST_PASSES, GTEST_PASSES.replace("Passes", "Too")]})
            rc, out = summary(one, two)
            self.assertEqual(out[-2:], ["2 skipped", "3 passed, 0 failed"])
            self.assertEqual(rc, 0)


class TestSkipRule(unittest.TestCase):
    # The script, its arguments (every tree they name is missing), its name in its messages.
    SCRIPTS = [
        ("tests/module/bitness_side_by_side.sh", ["{tmp}/bin64", "{tmp}/bin32", "{tmp}/prefix", "scripts", "NX7Filter"]),
        ("tests/package/package_test.sh", [SOURCE, "{tmp}/win32", "{tmp}/win64", "{tmp}/prefix"]),
    ]

    def run_script(self, script, args, skip_is_failure):
        env = dict(os.environ)
        env.pop("TEST_SKIP_IS_FAILURE", None)
        if skip_is_failure:
            env["TEST_SKIP_IS_FAILURE"] = "1"
        with tempfile.TemporaryDirectory() as tmp:
            return subprocess.run(["bash", os.path.join(SOURCE, script), *[a.format(tmp=tmp) for a in args]],
                                  capture_output=True, text=True, env=env, timeout=30)

    def test_missing_trees(self):
        for script, args in self.SCRIPTS:
            with self.subTest(script, skip_is_failure=False):
                run = self.run_script(script, args, False)
                self.assertEqual(run.returncode, 77, run.stderr)
                self.assertIn("missing", run.stderr)
            with self.subTest(script, skip_is_failure=True):
                run = self.run_script(script, args, True)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("FAILED", run.stderr)
                self.assertIn("TEST_SKIP_IS_FAILURE", run.stderr)


class TestNoMachinePaths(unittest.TestCase):
    """No folder of one machine in the sources, comments included: the install places
    that are real (the Windows ffmpeg and the libyuv builds that scripts/bootstrap puts
    under /opt) are each named in one file that the others read."""
    FOLDERS = ["src", "tests", "scripts", "fuzz", "bench", "tools"]
    # The root a path starts from, and the files that may name it.
    ROOTS = [("/work/", ()), ("/root/", ()), ("/home/", ()),
             ("/opt/", ("scripts/ffmpeg-win32-env", "scripts/libyuv-env"))]

    def test_sources_name_no_machine_folder(self):
        found = []
        for folder in self.FOLDERS:
            for dirpath, _, files in os.walk(os.path.join(SOURCE, folder)):
                for file in files:
                    path = os.path.join(dirpath, file)
                    relative = os.path.relpath(path, SOURCE)
                    try:
                        with open(path, encoding="utf-8") as f:
                            lines = f.read().splitlines()
                    except (UnicodeDecodeError, OSError):
                        continue
                    for number, line in enumerate(lines, 1):
                        for root, allowed in self.ROOTS:
                            if root in line and relative not in allowed and os.path.abspath(path) != THIS:
                                found.append(f"{relative}:{number}: {line.strip()}")
        self.assertEqual(found, [])



class TestIncludesPointDown(unittest.TestCase):
    """The shared filter code and the backends include only what lies below them: com over
    dialogs over formats, frames and sharpen over engine; a backend or a settings folder
    reaches into the filter through its lower rooms only."""
    # For each folder, the filter rooms it may include ("*": any folder of ours).
    ALLOWED = {
        "src/filter/engine": {"engine"},
        "src/filter/formats": {"formats", "engine"},
        "src/filter/frames": {"frames", "engine"},
        "src/filter/sharpen": {"sharpen", "engine"},
        "src/filter/dialogs": {"dialogs", "formats", "frames", "sharpen", "engine"},
        "src/filter/com": {"com", "dialogs", "formats", "frames", "sharpen", "engine"},
        "src/backend_praxo": {"engine"},
        "src/backend_quillon": {"engine"},
        "src/settings_praxo": {"dialogs", "engine"},
        "src/settings_quillon": {"dialogs", "sharpen", "engine"},
        "src/convert": set(),
        "src/mediasource": {"formats", "sharpen", "engine"},
        "src/kscontrols": {"engine"},
        "src/platform": set(),
        "src/dshow": set(),
    }

    def filter_includes(self, folder):
        found = []
        for dirpath, _, files in os.walk(os.path.join(SOURCE, folder)):
            for file in files:
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, file)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        if line.startswith('#include "filter/'):
                            room = line.split('"')[1].split("/")[1]
                            found.append((os.path.relpath(path, SOURCE), number, room))
        return found

    def test_filter_rooms_and_their_users(self):
        wrong = []
        for folder, allowed in self.ALLOWED.items():
            for path, number, room in self.filter_includes(folder):
                if room not in allowed:
                    wrong.append(f"{path}:{number}: includes filter/{room}")
        self.assertEqual(wrong, [])

    def test_the_two_com_faces_stand_apart(self):
        """The DirectShow filter and the media source sit on the same engines, never on
        each other."""
        wrong = []
        for folder, other in (("src/filter", '#include "mediasource/'), ("src/mediasource", '#include "filter/com/')):
            for dirpath, _, files in os.walk(os.path.join(SOURCE, folder)):
                for file in files:
                    with open(os.path.join(dirpath, file), encoding="utf-8") as f:
                        for number, line in enumerate(f, 1):
                            if line.startswith(other):
                                wrong.append(f"{folder}/{file}:{number}: {line.strip()}")
        self.assertEqual(wrong, [])

    def test_every_filter_header_lives_in_a_room(self):
        loose = [f for f in os.listdir(os.path.join(SOURCE, "src", "filter")) if f.endswith((".h", ".cpp"))]
        self.assertEqual(loose, [])

    def test_platform_includes_nothing_of_ours_above_it(self):
        wrong = []
        for dirpath, _, files in os.walk(os.path.join(SOURCE, "src", "platform")):
            for file in files:
                with open(os.path.join(dirpath, file), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        if line.startswith('#include "') and not line.startswith('#include "platform/'):
                            wrong.append(f"{file}:{number}: {line.strip()}")
        self.assertEqual(wrong, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
