#!/usr/bin/env bash
# Playback on a busy machine: a file whose samples code their own frame
# numbers plays for a fixed time through the editor's engine on one null sink
# and through paplay, at the same buffer size, on another, while one
# CPU-bound process per core runs. Both sinks' monitors are recorded with
# parec and decoded frame by frame: every break in the run of frame numbers
# is a dropout (silence put in, frames lost). The target is no dropout for
# the editor.
#
#   bench/PlaybackUnderLoad.sh BUILD_DIR   (scripts/bench passes its build)
#
# ZORV_BENCH_PLAYBACK_SECONDS sets the time (60 s); ZORV_BENCH_PLAYBACK_LOAD
# the number of busy processes (one per core).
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
# One stream per sink, float samples at the file's rate: nothing is mixed,
# converted or resampled between the player and the recording.
for sink in zorv_bench_editor zorv_bench_peer; do
  pactl load-module module-null-sink sink_name=$sink format=float32le rate=48000 channels=2 >/dev/null
  pactl set-sink-volume $sink 100%
done

"$driver" write "$work/coded.wav" "$seconds"
for sink in zorv_bench_editor zorv_bench_peer; do
  parec -d $sink.monitor --format=float32le --rate=48000 --channels=2 --raw >"$work/$sink.raw" &
  pids+=($!)
done
for ((i = 0; i < load; i++)); do
  yes >/dev/null &
  pids+=($!)
done
sleep 1

"$driver" play "$work/coded.wav" zorv_bench_editor "$work/defaults.json" >"$work/editor.out" &
editor=$!
paplay -d zorv_bench_peer --latency-msec=$latency_ms --process-time-msec=$refill_ms "$work/coded.wav" &
peer=$!
editor_status=0 peer_status=0
wait $editor || editor_status=$?
wait $peer || peer_status=$?
sleep 1
stop_helpers
((editor_status == 0)) || { echo "PlaybackUnderLoad: the editor's engine did not play ($editor_status)" >&2; exit 1; }
((peer_status == 0)) || { echo "PlaybackUnderLoad: paplay failed ($peer_status)" >&2; exit 1; }

read -r zd zs zl zp < <("$driver" count "$work/zorv_bench_editor.raw")
read -r pd ps pl pp < <("$driver" count "$work/zorv_bench_peer.raw")
echo "editor: $(cat "$work/editor.out"), $zp frames heard; paplay: $pp frames heard" >&2
verdict=OK
((zd == 0)) || verdict=OVER
echo "PlaybackUnderLoad${seconds}s: zorv $zd dropouts ($zs frames of silence, $zl lost)," \
  "peer $pd dropouts ($ps frames of silence, $pl lost; paplay at ${latency_ms} ms)," \
  "$load busy processes (target 0 dropouts) $verdict"
