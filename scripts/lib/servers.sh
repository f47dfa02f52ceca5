# Sourced by scripts/test and scripts/bench: a private X server (Xvfb) and a
# throwaway PostgreSQL server on loopback, both stopped by servers_stop.
#
#   servers_start_x WORK         picks a free display number, starts Xvfb on it,
#                                waits until it answers; exports DISPLAY and
#                                XDG_RUNTIME_DIR (WORK/runtime)
#   servers_start_postgres WORK PORT [WRAPPER...]
#                                starts it on loopback, through WRAPPER when
#                                given (taskset -c 0)
#   servers_free_port FIRST      the first port from FIRST that nobody listens on
#   servers_stop WORK            stops whatever was started
#
# Settings (environment): SERVERS_X_DISPLAYS ("90 140", the range of display
# numbers to try), SERVERS_X_WAIT (seconds to wait for the server, 10),
# SERVERS_X_LOCK_DIR (/tmp, where X servers leave their locks and sockets).

servers_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
servers_pids=()

servers_fail() {
  echo "$*" >&2
  exit 1
}

servers_start_x() {
  local work=$1 range=${SERVERS_X_DISPLAYS:-90 140} wait=${SERVERS_X_WAIT:-10} locks=${SERVERS_X_LOCK_DIR:-/tmp}
  local display="" n
  for n in $(seq $range); do
    [ -e "$locks/.X11-unix/X$n" ] || [ -e "$locks/.X$n-lock" ] || { display=":$n"; break; }
  done
  [ -n "$display" ] || servers_fail "No free X display number in $range: every one has a lock or socket in $locks."
  # -noreset: by default the server resets whenever its last client leaves and
  # drops connections that arrive meanwhile, which fails whichever test
  # connects just then.
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  local pid=$!
  servers_pids+=("$pid")
  local tries=$((wait * 10))
  until DISPLAY="$display" xdpyinfo >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null ||
      servers_fail "Xvfb on $display ended at start:"$'\n'"$(cat "$work/xvfb.log")"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] ||
      servers_fail "Xvfb on $display did not answer within ${wait}s:"$'\n'"$(cat "$work/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY="$display"
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

servers_start_postgres() {
  local work=$1 port=$2
  shift 2
  "$@" "$servers_root/scripts/postgres-test-server" start "$work/postgres" "$port"
}

servers_free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

servers_stop() {
  "$servers_root/scripts/postgres-test-server" stop "$1/postgres" >/dev/null 2>&1 || true
  local pid
  for pid in "${servers_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
