#!/usr/bin/env bash
# scripts/setup installs what is missing as root, through sudo as anyone
# else, and where there is no sudo says what to run as root. Stand-ins on
# PATH play the system: dpkg-query finds two packages missing, locale no
# de_DE, id the user; apt-get, localedef and sudo record what they are
# asked; nothing is installed.
set -euo pipefail
setup=$(dirname "$0")/../../scripts/setup
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
ln -s "$(command -v grep)" "$stand_in/grep"
stub() { # <name> <body>
  printf '#!%s\n%s\n' "$BASH" "$2" >"$stand_in/$1"
  chmod +x "$stand_in/$1"
}
stub dpkg-query 'for p in "$@"; do [[ $p == -* || $p == xvfb || $p == openbox ]] || echo "$p install ok installed"; done'
stub locale 'printf "C\nC.utf8\nPOSIX\n"'
stub id '[[ $1 == -u ]] && echo "$SETUP_UID"'
for tool in apt-get localedef; do
  stub "$tool" "echo \"\${0##*/} \$*\" >>\"$stand_in/asked\""
done

failed=0
run() { # <uid> <with sudo: yes/no> <status wanted> <asked wanted> <said wanted>
  rm -f "$stand_in/asked" "$stand_in/sudo"
  [[ $2 == no ]] || stub sudo "echo -n 'sudo ' >>\"$stand_in/asked\"; exec \"\$@\""
  local status=0 said asked
  said=$(SETUP_UID=$1 PATH=$stand_in "$BASH" "$setup" 2>&1 >/dev/null) || status=$?
  asked=$(cat "$stand_in/asked" 2>/dev/null || true)
  if [[ $status != "$3" || $asked != "$4" || $said != "$5" ]]; then
    printf 'uid %s, sudo %s: status %s, asked\n%s\nsaid\n%s\nwanted status %s, asked\n%s\nsaid\n%s\n\n' \
      "$1" "$2" "$status" "$asked" "$said" "$3" "$4" "$5" >&2
    failed=1
  fi
}
installing="setup: installing xvfb openbox
setup: generating the de_DE.UTF-8 locale"
run 0 no 0 "apt-get update -qq
apt-get install -y -qq --no-install-recommends xvfb openbox
localedef -i de_DE -f UTF-8 de_DE.UTF-8" "$installing"
run 1000 yes 0 "sudo apt-get update -qq
sudo apt-get install -y -qq --no-install-recommends xvfb openbox
sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8" "$installing"
run 1000 no 1 "" "$installing
setup: that needs root, and there is no sudo here. As root (su -), run:
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends xvfb openbox
  localedef -i de_DE -f UTF-8 de_DE.UTF-8
then run this again."
exit $failed
