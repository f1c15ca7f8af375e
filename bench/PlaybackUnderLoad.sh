#!/usr/bin/env bash
# Playback on a busy machine: a file whose samples code their own frame
# numbers plays for a fixed time through the editor's engine on one null sink
# and through paplay, at the same buffer size, on another, while one
# CPU-bound process per core runs. Both sinks' monitors are recorded with
# parec and decoded frame by frame: every break in the run of frame numbers
# is a dropout (silence put in, frames lost). The target is no dropout for
# the editor.
#
# It runs twice. First with the sinks' threads real-time, as a desktop's
# sound server runs them (PulseAudio through RealtimeKit, PipeWire): what is
# left to drop out is the players. Then as the tests' daemon runs them
# (ordinary threads, niced): a server that is itself starved drops out
# whatever its clients do, and both players show it at the same moments.
#
#   bench/PlaybackUnderLoad.sh BUILD_DIR   (scripts/bench passes its build)
#
# ZORV_BENCH_PLAYBACK_SECONDS sets the time of each run (60 s);
# ZORV_BENCH_PLAYBACK_LOAD the number of busy processes (one per core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: PlaybackUnderLoad.sh BUILD_DIR}
driver=$build/bench/playback_under_load
seconds=${ZORV_BENCH_PLAYBACK_SECONDS:-60}
load=${ZORV_BENCH_PLAYBACK_LOAD:-$(nproc)}
# The editor's output buffer and refill size, given to paplay as well.
latency_ms=100
refill_ms=20

source "$top/scripts/lib/test-pulse.sh"
work=$(mktemp -d /tmp/zorv-bench-playback.XXXXXX)
pids=()
# Ends the recorders and the busy processes (not the daemon, which is also
# a child of this shell).
stop_helpers() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_helpers
  stop_test_pulse
  rm -rf "$work"
}
trap cleanup EXIT

start_test_pulse
[[ -n ${ZORV_TEST_PULSE_SERVER:-} ]] || { echo "PlaybackUnderLoad: no PulseAudio daemon" >&2; exit 1; }
"$driver" write "$work/coded.wav" "$seconds"

# Two null sinks named <prefix>_editor and <prefix>_peer, one stream each,
# float samples at the file's rate: nothing is mixed, converted or resampled
# between a player and its recording. Prints the modules' indices.
load_sinks() {
  local sink
  for sink in "$1_editor" "$1_peer"; do
    pactl load-module module-null-sink sink_name="$sink" format=float32le rate=48000 channels=2
    pactl set-sink-volume "$sink" 100%
  done
}

# The daemon's sink threads that run with ordinary scheduling get the
# real-time policy PulseAudio gives them where it may (round robin, 5).
make_sink_threads_realtime() {
  local tid
  for tid in $(ps -L -o tid=,cls=,comm= -p "$test_pulse_pid" | awk '$2 == "TS" && $3 == "null-sink" {print $1}'); do
    chrt -r -p 5 "$tid" >/dev/null
  done
}

# measure <figure> <sink prefix>: plays, records and prints the figure line.
measure() {
  local figure=$1 prefix=$2 sink editor peer editor_status=0 peer_status=0 i
  for sink in "${prefix}_editor" "${prefix}_peer"; do
    parec -d "$sink.monitor" --format=float32le --rate=48000 --channels=2 --raw >"$work/$sink.raw" &
    pids+=($!)
  done
  for ((i = 0; i < load; i++)); do
    yes >/dev/null &
    pids+=($!)
  done
  sleep 1
  "$driver" play "$work/coded.wav" "${prefix}_editor" "$work/defaults.json" >"$work/editor.out" &
  editor=$!
  paplay -d "${prefix}_peer" --latency-msec=$latency_ms --process-time-msec=$refill_ms "$work/coded.wav" &
  peer=$!
  wait $editor || editor_status=$?
  wait $peer || peer_status=$?
  sleep 1
  stop_helpers
  ((editor_status == 0)) || { echo "PlaybackUnderLoad: the editor's engine did not play ($editor_status)" >&2; return 1; }
  ((peer_status == 0)) || { echo "PlaybackUnderLoad: paplay failed ($peer_status)" >&2; return 1; }

  local zd zs zl zp pd ps pl pp verdict=OK
  echo "$figure, the editor ($(cat "$work/editor.out")):" >&2
  read -r zd zs zl zp < <("$driver" count "$work/${prefix}_editor.raw")
  echo "$figure, paplay:" >&2
  read -r pd ps pl pp < <("$driver" count "$work/${prefix}_peer.raw")
  ((zd == 0)) || verdict=OVER
  echo "$figure: zorv $zd dropouts ($zs frames of silence, $zl lost, of $zp)," \
    "peer $pd dropouts ($ps frames of silence, $pl lost, of $pp; paplay at ${latency_ms} ms)," \
    "$load busy processes (target 0 dropouts) $verdict"
}

modules=$(load_sinks zorv_bench_rt)
make_sink_threads_realtime
measure "PlaybackUnderLoad${seconds}s" zorv_bench_rt
for module in $modules; do pactl unload-module "$module"; done

load_sinks zorv_bench_plain >/dev/null
measure "PlaybackUnderLoad${seconds}sOrdinaryServer" zorv_bench_plain
