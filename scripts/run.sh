#!/usr/bin/env bash
# Installs what is missing, builds and starts corvane with the demonstration installation's
# controllers played by tksim on a pseudo-terminal, which is COM1 for this run only (the stored
# port mapping is left alone). With a display corvane opens its window; without one it runs the
# "\A" update (twice on a first start, whose run only makes the demonstration), then prints this
# run's block of the task log and what the simulated controllers received. Lines written to the FIFO
# "tksim-control" in the program folder go to tksim as control commands while the script runs (their
# answers land in Simulator/tksim-answers.txt); the FIFO is removed when it ends.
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
# The program folder is the user's alone, as corvane makes it. One that another user owns or can
# write in is refused, as corvane refuses it: what they left there (a FIFO, a link) would be used.
(umask 077 && mkdir -p "$folder")
owner="$(stat -L -c %u "$folder")"
mode="$(stat -L -c %a "$folder")"
if [ "$owner" != "$(id -u)" ]; then
    echo "Corvane cannot use the folder $folder: it belongs to another user (uid $owner)." >&2
    exit 1
fi
if (( (8#$mode & 8#022) != 0 )); then
    echo "Corvane cannot use the folder $folder: other users can write in it (mode $(printf %04o "$((8#$mode))"))." >&2
    exit 1
fi
(umask 077 && mkdir -p "$folder/Simulator")
# The demonstration's network A: two controllers with 128 KB modules. Like real controllers they
# keep what they were programmed with from one run to the next, in the program folder; their doors
# log a few events of their own and, while corvane is on line, open or refuse a card now and then.
coproc SIM { exec "$build/tksim" --net 1 --node 1:0x50 --node 2:0x50 --memory-dir "$folder/Simulator" --demo-events 20 2>&1; }
sim_pid=$SIM_PID
sim_in=""
forward_pid=""
control=""
# tksim saves the memories as it ends: wait for that, so that the next run finds them. The control
# FIFO goes with it: a line written to it later would wait for a reader for ever.
finish_sim() {
    [ -z "$forward_pid" ] || kill "$forward_pid" 2>/dev/null || true
    [ -z "$control" ] || rm -f "$control"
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
cat <&"$sim_out" >"$folder/Simulator/tksim-answers.txt" &
# The control path for the user while this script runs: each line written to the FIFO is a tksim
# command. Made afresh unless it is the user's own FIFO for the owner alone: one left by anyone else
# (or a link to one) may hold lines waiting to be read. Held open for reading and writing here, so
# that one writer closing it does not end the forwarding.
control="$folder/tksim-control"
if [ -L "$control" ] || [ ! -p "$control" ] || [ "$(stat -c %u:%a "$control")" != "$(id -u):600" ]; then
    rm -f "$control"
    mkfifo -m 600 "$control"
fi
exec {control_fd}<>"$control"
cat <&"$control_fd" >&"$sim_in" &
forward_pid=$!

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$build/corvane" "$@"
    exit $?
fi

status=0
images="$folder/Installations/Dudu Zavuzuridazev(DEMO)/Tarviks"
log="$folder/TaskSchedulerLog.txt"
# Only this run's block of the task log, which keeps every earlier run's.
before=0
[ -f "$log" ] && before=$(stat -c %s "$log")
# A scheduled run never works on an installation its own start made: on a first start the first run
# only writes the demonstration, and the update runs again on it.
made_demo=0
[ -e "$images" ] || made_demo=1
"$build/corvane" '\A' "$@" || status=$?
if [ "$made_demo" -eq 1 ] && [ -e "$images" ]; then
    status=0
    "$build/corvane" '\A' "$@" || status=$?
fi
[ -f "$log" ] && { tail -c +"$((before + 1))" "$log" | tr -d '\r'; echo; }

# What each simulated controller holds, against its own controller's image (the demonstration's
# controllers A1 and A2 are Tarvik1.dat and Tarvik2.dat).
dumps="$(mktemp -d)"
summary=""
held=0
for node in 1 2; do
    echo "dump $node $dumps/A$node" >&"$sim_in"
    for _ in $(seq 50); do [ -s "$dumps/A$node" ] && break; sleep 0.1; done
    image="$images/Tarvik$node.dat"
    match="not its image"
    if [ -f "$image" ] && cmp -s "$image" "$dumps/A$node"; then
        match="$(basename "$image")"
        held=$((held + 1))
    fi
    summary="$summary A$node=$match"
done
rm -rf "$dumps"
echo "Simulated controllers:$summary ($held of 2 hold their controller's image); corvane exit status $status"
[ "$held" -eq 2 ] || [ "$status" -ne 0 ] || status=1
exit "$status"
