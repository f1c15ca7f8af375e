# A PulseAudio daemon of the tests' own: two null sinks with descriptions on a
# socket in a private folder (in TMPDIR), so it never meets a person's sound
# server.
# Source this file, then: start_test_pulse; ... ; stop_test_pulse.

test_pulse_dir=""
test_pulse_pid=""

start_test_pulse() {
  test_pulse_dir=$(mktemp -d -t zorv-pulse.XXXXXX)
  chmod 755 "$test_pulse_dir"
  local socket=$test_pulse_dir/native
  cat > "$test_pulse_dir/daemon.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=zorv_test_a rate=44100 sink_properties=device.description="Zorv\\ Test\\ Output\\ A"
load-module module-null-sink sink_name=zorv_test_b rate=48000 sink_properties=device.description="Zorv\\ Test\\ Output\\ B"
set-default-sink zorv_test_a
PA
  local mode=()
  if [[ $(id -u) -eq 0 ]]; then
    # As root the daemon only runs system-wide; it drops to the pulse user.
    chown pulse "$test_pulse_dir" 2>/dev/null || true
    mode=(--system --disallow-module-loading=no)
  else
    export PULSE_RUNTIME_PATH=$test_pulse_dir/runtime
    mode=()
  fi
  # The daemon and pactl keep their cookie in its folder, not in the home of
  # the person running the tests.
  local own=(env -u XDG_CONFIG_HOME HOME="$test_pulse_dir")
  "${own[@]}" pulseaudio "${mode[@]}" -n -F "$test_pulse_dir/daemon.pa" --daemonize=no \
    --exit-idle-time=-1 --disallow-exit --disable-shm=yes --use-pid-file=no \
    --log-target=file:"$test_pulse_dir/log" >/dev/null 2>&1 &
  test_pulse_pid=$!
  export PULSE_SERVER=unix:$socket
  export ZORV_TEST_PULSE_SERVER=$PULSE_SERVER
  for _ in $(seq 50); do
    "${own[@]}" pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "test: the PulseAudio test daemon did not start; playback tests will be skipped" >&2
  unset ZORV_TEST_PULSE_SERVER
  return 0
}

stop_test_pulse() {
  [[ -n $test_pulse_pid ]] && kill "$test_pulse_pid" 2>/dev/null && wait "$test_pulse_pid" 2>/dev/null
  [[ -n $test_pulse_dir ]] && rm -rf "$test_pulse_dir"
  test_pulse_pid=""
  test_pulse_dir=""
}
