#!/usr/bin/env bash
# scripts/run.sh and its control FIFO "tksim-control": a FIFO that is not the user's own for the
# owner alone (here one open to everybody, and a link to one elsewhere) is made afresh, so a line a
# stranger left waiting in it never reaches tksim; the FIFO is gone when run.sh ends; a program
# folder others can write in is refused before tksim starts. The real tksim runs; corvane is a
# stand-in that ends at once, since only the simulator and the FIFO matter here.
# Arguments: the build folder, the source folder.
set -u
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/build"
ln -s "$build/tksim" "$work/build/tksim"
printf '#!/bin/sh\nexit 0\n' >"$work/build/corvane"
chmod 755 "$work/build/corvane"
failed=0
fail() { echo "$1: $2" >&2; failed=1; }

run_script() { # program folder, output file
    timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM CORVANE_BUILD_DIR="$work/build" \
        HOME="$work/user" XDG_DATA_HOME="$work/data" CORVANE_HOME="$1" XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work" bash "$source/scripts/run.sh" >"$2" 2>&1
}

for case in open-fifo linked-fifo; do
    home="$work/$case"
    mkdir -m 700 "$home"
    control="$home/tksim-control"
    if [ "$case" = open-fifo ]; then
        mkfifo -m 666 "$control"
        planted="$control"
    else
        planted="$work/$case.fifo"
        mkfifo -m 666 "$planted"
        ln -s "$planted" "$control"
    fi
    # A stranger's line waits in the FIFO: forwarded to tksim it would write a file of theirs choosing.
    exec 3<>"$planted"
    echo "dump 1 $work/$case.victim" >&3
    run_script "$home" "$work/$case.out"
    exec 3>&-
    [ ! -e "$work/$case.victim" ] || fail "$case" "the line left in the FIFO reached tksim"
    [ ! -e "$control" ] && [ ! -L "$control" ] || fail "$case" "tksim-control is still there"
    [ "$case" != linked-fifo ] || [ -p "$planted" ] || fail "$case" "what the link named was removed"
    grep -q "Simulated controllers:" "$work/$case.out" || fail "$case" "run.sh did not get to its end"
done

home="$work/shared"
mkdir -m 777 "$home"
chmod 777 "$home"
run_script "$home" "$work/shared.out" && fail shared "run.sh went on"
grep -q "Corvane cannot use the folder $home: other users can write in it (mode 0777)." "$work/shared.out" ||
    fail shared "no message naming the folder"
[ -z "$(ls -A "$home")" ] || fail shared "run.sh made something in the folder"

[ "$failed" -eq 0 ] || { cat "$work"/*.out >&2; exit 1; }
