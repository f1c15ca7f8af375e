#!/usr/bin/env bash
# scripts/test names each skipped test with GoogleTest's reason, read from
# the JUnit file ctest writes: here one as ctest 3.25 writes it, with a test
# that passed, one skipped with a reason of two lines holding XML's escaped
# characters after much output, and one skipped without a reason.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/test-report.sh"
junit=$(mktemp)
trap 'rm -f "$junit"' EXIT
{
  cat <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)"
	tests="3"
	skipped="2"
	>
	<testcase name="Kept.Passes" classname="Kept.Passes" time="0.1" status="run">
		<system-out>/x/y.cpp:3: Skipped
not skipped: this one ran
[       OK ] Kept.Passes (0 ms)
</system-out>
	</testcase>
	<testcase name="Kept.NeedsRoot" classname="Kept.NeedsRoot" time="0.2" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Note: Google Test filter = Kept.NeedsRoot
XML
  for i in $(seq 500); do echo "log line $i"; done
  cat <<'XML'
[ RUN      ] Kept.NeedsRoot
../../tests/x/KeptTest.cpp:12: Skipped
needs root: &lt;only&gt; root &amp; &quot;nobody&quot;
gives files away

[  SKIPPED ] Kept.NeedsRoot (0 ms)
</system-out>
	</testcase>
	<testcase name="Kept.Bare" classname="Kept.Bare" time="0.2" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] Kept.Bare
../../tests/x/KeptTest.cpp:20: Skipped

[  SKIPPED ] Kept.Bare (0 ms)
</system-out>
	</testcase>
</testsuite>
XML
} > "$junit"

expected='Kept.Bare: (no reason given)
Kept.NeedsRoot: needs root: <only> root & "nobody" gives files away'
said=$(skipped_tests "$junit")
if [[ $said != "$expected" ]]; then
  printf 'said:\n%s\nwanted:\n%s\n' "$said" "$expected" >&2
  exit 1
fi
# No file (ctest did not get to write it): nothing to say.
[[ -z $(skipped_tests "$junit.missing") ]]
