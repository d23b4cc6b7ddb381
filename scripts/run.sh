#!/usr/bin/env bash
# Installs what is missing, builds and starts corvane with the demonstration installation's
# controllers played by tksim on a pseudo-terminal, which is COM1 for this run only (the stored
# port mapping is left alone). With a display corvane opens its window; without one it runs the
# "\A" update (twice on a first start, whose run only makes the demonstration), then prints the task
# log and what the simulated controllers received.
# Arguments go to corvane. CORVANE_BUILD_DIR names a built tree to use instead of building.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BUILD_DIR:-}"
if [ -z "$build" ]; then
    "$root/scripts/deps.sh"
    BUILD_TYPE=Release "$root/scripts/build.sh" "$root/build" -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
    build="$root/build"
fi

folder="${CORVANE_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/Veltor/Corvane}"
# The demonstration's network A: two controllers with 128 KB modules. Like real controllers they
# keep what they were programmed with from one run to the next, in the program folder.
coproc SIM { exec "$build/tksim" --net 1 --node 1:0x50 --node 2:0x50 --memory-dir "$folder/Simulator" 2>&1; }
sim_pid=$SIM_PID
sim_in=""
# tksim saves the memories as it ends: wait for that, so that the next run finds them.
finish_sim() {
    if [ -n "$sim_in" ]; then
        echo quit >&"$sim_in" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
    fi
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
}
trap finish_sim EXIT
pts=""
while read -r line <&"${SIM[0]}"; do
    case "$line" in
    "tksim: listening on "*) pts="${line#tksim: listening on }"; break ;;
    esac
done
[ -n "$pts" ] || { echo "run.sh: tksim did not start" >&2; exit 1; }
export CORVANE_COM1="$pts"
# Keep the simulator's output flowing so that it never blocks on a full pipe. A background job does
# not get the coprocess's descriptors, so it reads copies of them.
exec {sim_out}<&"${SIM[0]}" {sim_in}>&"${SIM[1]}"
cat <&"$sim_out" >/dev/null &

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$build/corvane" "$@"
    exit $?
fi

status=0
images="$folder/Installations/Dudu Zavuzuridazev(DEMO)/Tarviks"
# A scheduled run never works on an installation its own start made: on a first start the first run
# only writes the demonstration, and the update runs again on it.
made_demo=0
[ -e "$images" ] || made_demo=1
"$build/corvane" '\A' "$@" || status=$?
if [ "$made_demo" -eq 1 ] && [ -e "$images" ]; then
    status=0
    "$build/corvane" '\A' "$@" || status=$?
fi
log="$folder/TaskSchedulerLog.txt"
[ -f "$log" ] && { tr -d '\r' <"$log"; echo; }

# What the simulated controllers hold, against the demonstration's controller images.
dumps="$(mktemp -d)"
summary=""
held=0
for node in 1 2; do
    echo "dump $node $dumps/A$node" >&"$sim_in"
    for _ in $(seq 50); do [ -s "$dumps/A$node" ] && break; sleep 0.1; done
    match="no image"
    for image in "$images"/Tarvik*.dat; do
        if [ -f "$image" ] && cmp -s "$image" "$dumps/A$node"; then
            match="$(basename "$image")"
            held=$((held + 1))
            break
        fi
    done
    summary="$summary A$node=$match"
done
rm -rf "$dumps"
echo "Simulated controllers:$summary ($held of 2 hold their controller's image); corvane exit status $status"
[ "$held" -eq 2 ] || [ "$status" -ne 0 ] || status=1
exit "$status"
