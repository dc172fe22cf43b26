#!/usr/bin/env bash
# The test command's tally (scripts/tally.py) on small CTest and GoogleTest
# result files: what counts as passed, failed and skipped, and that every
# skip is listed with its reason.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tally-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# junit <file> <testcase elements...>: a CTest JUnit file.
junit() {
  local file="$1"
  shift
  { echo '<?xml version="1.0" encoding="UTF-8"?>'; echo '<testsuite name="t">'
    printf '%s\n' "$@"; echo '</testsuite>'; } >"$file"
}
# gtest_xml <file> <testcase elements...>: a GoogleTest results file.
gtest_xml() {
  local file="$1"
  shift
  { echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<testsuites tests="0" failures="0" disabled="0" errors="0" name="AllTests">'
    echo '<testsuite name="S">'; printf '%s\n' "$@"; echo '</testsuite></testsuites>'; } >"$file"
}
pass_case='<testcase name="A" status="run" result="completed" classname="S"/>'
fail_case='<testcase name="B" status="run" result="completed" classname="S"><failure message="x"/></testcase>'
skip_case='<testcase name="C" status="run" result="skipped" classname="S"><skipped message="a_test.cpp:12&#x0A;no such call here"/></testcase>'

# check <case name> <want "P F S"> <want skip-list pattern or ""> : runs the
# tally on the results folder $r and compares.
check() {
  local name="$1" want="$2" pattern="$3" got
  : >"$work/skips"
  got="$(python3 "$root/scripts/tally.py" native "$r" "$r/gtests.txt" "$work/skips" 2>"$work/err")"
  [ "$got" = "$want" ] || fail "$name: counted '$got', want '$want' ($(cat "$work/err"))"
  if [ -n "$pattern" ]; then
    grep -qE "$pattern" "$work/skips" || fail "$name: skip list '$(cat "$work/skips")' lacks /$pattern/"
  else
    [ -s "$work/skips" ] && fail "$name: unexpected skips: $(cat "$work/skips")"
  fi
  echo "ok: $name ($got)"
}

r="$work/r"
mkdir -p "$r"
echo g >"$r/gtests.txt"

# A GoogleTest executable counts its own cases; its skips are named.
junit "$r/ctest.xml" '<testcase name="g" classname="g" status="fail"><failure message=""/></testcase>'
gtest_xml "$r/g.xml" "$pass_case" "$fail_case" "$skip_case"
check "cases of a failing executable" "1 1 1" '^native g S\.C: no such call here$'

# One that exits 0 without writing its file hides its cases: a failure.
junit "$r/ctest.xml" '<testcase name="g" classname="g" status="run"/>'
rm -f "$r/g.xml"
check "no results file" "0 1 0" ""
grep -q 'g: wrote no results file' "$work/err" || fail "the missing file was not explained"

# Its cases all passed but CTest saw it fail (a leak report at exit).
junit "$r/ctest.xml" '<testcase name="g" classname="g" status="fail"><failure message=""/></testcase>'
gtest_xml "$r/g.xml" "$pass_case" "$pass_case"
check "failure after passing cases" "2 1 0" ""

# A truncated results file (a crash while writing it).
junit "$r/ctest.xml" '<testcase name="g" classname="g" status="run"/>'
echo '<testsuites><testsuite name="S"><testcase name="A"' >"$r/g.xml"
check "unreadable results file" "0 1 0" ""

# Scripts: a pass, a failure, a skip with its reason, a skip without one,
# a pass that left out a sub-case, and a test CTest could not start.
: >"$r/gtests.txt"
junit "$r/ctest.xml" \
  '<testcase name="s1" classname="s1" status="run"><system-out>ok</system-out></testcase>' \
  '<testcase name="s2" classname="s2" status="fail"><failure message=""/></testcase>' \
  '<testcase name="s3" classname="s3" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/><system-out>skipped: no strace here
</system-out></testcase>' \
  '<testcase name="s4" classname="s4" status="run"><system-out>step
skipped case: read-only folder: no way to make one here
done</system-out></testcase>'
check "scripts" "2 1 2" '^native s3: no strace here$'
grep -qx 'native s4: read-only folder: no way to make one here' "$work/skips" ||
  fail "the skipped sub-case is not listed: $(cat "$work/skips")"
junit "$r/ctest.xml" \
  '<testcase name="s5" classname="s5" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/><system-out>nothing said</system-out></testcase>' \
  '<testcase name="s6" classname="s6" status="notrun"><skipped message="Unable to find executable"/></testcase>'
check "a skip without a reason and a test not started" "0 2 0" ""

# No CTest results at all.
rm -f "$r/ctest.xml"
check "no CTest results" "0 1 0" ""
echo "tally test passed"
