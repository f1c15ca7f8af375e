# What scripts/test says after the tests: the skipped ones with why (what
# they left behind is test-space.sh's). Source this file.

# Prints "Name: why" for each test skipped in the JUnit file ctest wrote
# (--output-junit): why is GoogleTest's message, the lines after "Skipped"
# in the test's output.
skipped_tests() { # <junit file>
  [[ -f $1 ]] || return 0
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /^[ \t]*<testcase / {
      match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
      skipped = 0; output = 0; why = ""; taking = 0
    }
    /^[ \t]*<skipped/ { skipped = 1 }
    skipped && /<system-out>/ { output = 1; sub(/.*<system-out>/, "") }
    output {
      line = $0; ended = sub(/<\/system-out>.*/, "", line)
      if (line ~ /: Skipped$/) { why = ""; taking = 1 }
      else if (taking && (line == "" || line ~ /^\[  SKIPPED \]/)) taking = 0
      else if (taking) why = why (why == "" ? "" : " ") unescape(line)
      if (ended) output = 0
    }
    /<\/testcase>/ && skipped { print name ": " (why == "" ? "(no reason given)" : why); skipped = 0 }
  ' "$1" | sort -u
}
