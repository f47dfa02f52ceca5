# Sourced by scripts/bench: whether the machine is quiet enough for figures
# that go into docs/performance.md. The store benchmarks run on one CPU
# (taskset -c 0); other work up to the rest of the CPUs' worth runs beside
# them without taking turns on that one, more than that shares it with them
# and moves the ratios by more than the differences they are there to show.
#
# quiet_other_work [SECONDS]: the number of tasks ready to run on the
# machine (the fourth field of /proc/loadavg), sampled once a second for
# SECONDS (10) and averaged, less the sampling shell itself. Unlike the load
# average, it counts only what runs while it samples, so after a run it is
# not the run's own load.
quiet_other_work() {
  local seconds=${1:-10} total=0 i runnable
  for ((i = 0; i < seconds; i++)); do
    read -r _ _ _ runnable _ <"${QUIET_LOADAVG:-/proc/loadavg}"
    total=$((total + ${runnable%/*} - 1))
    sleep 1
  done
  awk -v total="$total" -v n="$seconds" 'BEGIN { printf "%.1f", total / n }'
}

# quiet_limit: the most other work the figures tolerate, one CPU fewer than
# the machine has (at least half a CPU's worth).
quiet_limit() {
  awk -v cpus="$(nproc)" 'BEGIN { limit = cpus - 1; if (limit < 0.5) limit = 0.5; printf "%.1f", limit }'
}

# quiet_enough WORK LIMIT: succeeds when WORK is at most LIMIT.
quiet_enough() {
  awk -v work="$1" -v limit="$2" 'BEGIN { exit !(work + 0 <= limit + 0) }'
}
