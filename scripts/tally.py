#!/usr/bin/env python3
"""Counts the cases of one CTest run for the test command's closing line.

    tally.py <label> <results dir> <file of GoogleTest test names> <skip list>

Reads <results dir>/ctest.xml (CTest's JUnit file) and, for every test
named in the names file (one GoogleTest executable per line), the XML file
that executable wrote beside it. Prints "P F S" (passed, failed, skipped) on
standard output, explains each failure on standard error and appends one
line per skipped case, with its reason, to the skip list.

The rules:
- A GoogleTest executable counts its cases from its own XML file. One that
  wrote no file, or an unreadable one, is a failure whatever its exit code
  (its cases were not seen); one whose cases all passed but which CTest
  marked failed (a crash at exit, a leak report) adds one failure.
- Any other test (a script) is one case: passed, failed, or skipped when it
  exited with the skip code (77) after a line "skipped: <reason>". A skip
  without a reason is a failure. A passing script may also leave out
  sub-cases it cannot run on this host: each line "skipped case: <name>:
  <reason>" in its output counts as one skipped case.
"""
import os
import sys
import xml.etree.ElementTree as ET

SKIP_LINE = "skipped: "
SKIPPED_CASE_LINE = "skipped case: "


def lines_of(testcase):
    out = testcase.find("system-out")
    return (out.text or "").splitlines() if out is not None else []


def tally_gtest(name, status, path, label, fails, skips):
    """Returns (passed, failed, skipped) for one GoogleTest executable."""
    if not os.path.isfile(path):
        fails.append(f"{name}: wrote no results file ({os.path.basename(path)}), "
                     f"CTest status '{status}'")
        return 0, 1, 0
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        fails.append(f"{name}: its results file cannot be read: {error}")
        return 0, 1, 0
    passed = failed = skipped = 0
    for case in root.iter("testcase"):
        title = f"{name} {case.get('classname', '')}.{case.get('name', '')}"
        result = case.get("result", "completed")
        if case.find("failure") is not None or case.find("error") is not None:
            failed += 1
        elif result == "suppressed" or case.get("status") == "notrun":
            skipped += 1
            skips.append(f"{label} {title}: disabled")
        elif result == "skipped" or case.find("skipped") is not None:
            skipped += 1
            element = case.find("skipped")
            reason = element.get("message", "") if element is not None else ""
            # GoogleTest prefixes the source position: keep the text after it.
            reason = reason.split("\n", 1)[-1].strip() or "no reason given"
            skips.append(f"{label} {title}: {reason}")
        else:
            passed += 1
    if passed + failed + skipped == 0:
        fails.append(f"{name}: its results file holds no test case")
        failed += 1
    elif status != "run" and failed == 0:
        fails.append(f"{name}: CTest marked it '{status}' after its cases passed")
        failed += 1
    return passed, failed, skipped


def tally_script(name, status, testcase, label, fails, skips):
    lines = lines_of(testcase)
    if status == "run":
        skipped = 0
        for line in lines:
            if line.startswith(SKIPPED_CASE_LINE):
                skipped += 1
                skips.append(f"{label} {name}: {line[len(SKIPPED_CASE_LINE):].strip()}")
        return 1, 0, skipped
    element = testcase.find("skipped")
    message = element.get("message", "") if element is not None else ""
    if status == "notrun" and message.startswith("SKIP_RETURN_CODE"):
        reasons = [line[len(SKIP_LINE):].strip() for line in lines if line.startswith(SKIP_LINE)]
        if reasons and reasons[-1]:
            skips.append(f"{label} {name}: {reasons[-1]}")
            return 0, 0, 1
        fails.append(f"{name}: skipped without a line 'skipped: <reason>'")
        return 0, 1, 0
    fails.append(f"{name}: {status}{' (' + message + ')' if message else ''}")
    return 0, 1, 0


def main():
    label, results, names_file, skip_list = sys.argv[1:5]
    junit = os.path.join(results, "ctest.xml")
    fails, skips = [], []
    passed = failed = skipped = 0
    try:
        cases = ET.parse(junit).getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"{label}: no CTest results: {error}", file=sys.stderr)
        print("0 1 0")
        return
    with open(names_file, encoding="utf-8") as names:
        gtests = {line.strip() for line in names if line.strip()}
    for case in cases:
        name, status = case.get("name", ""), case.get("status", "")
        if name in gtests:
            p, f, s = tally_gtest(name, status, os.path.join(results, name + ".xml"), label,
                                  fails, skips)
        else:
            p, f, s = tally_script(name, status, case, label, fails, skips)
        passed, failed, skipped = passed + p, failed + f, skipped + s
    for text in fails:
        print(f"{label}: counted as failed: {text}", file=sys.stderr)
    with open(skip_list, "a", encoding="utf-8") as out:
        for text in skips:
            out.write(text + "\n")
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()
