# What scripts/test says after the tests: the skipped ones with why, and what
# the run left behind. Source this file.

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

# What a run may leave behind: the entries of /tmp and of the X servers'
# socket folder there (shared by every X server, not the run's own), and
# what is in the Trash of the person running it.
leftover_candidates() {
  local trash="${XDG_DATA_HOME:-$HOME/.local/share}/Trash"
  # A folder that is not there has nothing in it.
  {
    find /tmp -mindepth 1 -maxdepth 1 ! -path /tmp/.X11-unix || true
    find /tmp/.X11-unix -mindepth 1 -maxdepth 1 || true
    find "$trash" -mindepth 1 -maxdepth 2 || true
  } 2>/dev/null | LC_ALL=C sort
}

# Whether a running process has the entry (or something in it) open, works
# in it or was given its name.
in_use() { # <path>
  [[ -n $(find /proc/[0-9]*/fd /proc/[0-9]*/cwd -maxdepth 1 \( -lname "$1" -o -lname "$1/*" \) \
          -print -quit 2>/dev/null) ]] || grep -qsF -- "$1" /proc/[0-9]*/cmdline
}

# What is in /tmp or the Trash now that was not before the run. The run's
# own processes have ended: an entry that goes within seconds, or that a
# running process still uses, is another program's (a compiler's, another
# run's) and not counted. Any other is, as the run cannot tell it from its own.
leftovers() { # <leftover_candidates before the run>
  local new entry
  new=$(LC_ALL=C comm -13 <(echo "$1") <(leftover_candidates))
  for _ in 1 2 3 4 5; do
    [[ -n $new ]] || return 0
    sleep 2
    new=$(while read -r entry; do
            in_use "$entry" || echo "$entry"
          done < <(LC_ALL=C comm -12 <(echo "$new") <(leftover_candidates)))
  done
  echo "$new"
}
