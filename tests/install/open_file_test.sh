#!/bin/sh
# The installed program opens a file named on its command line, run as the
# user the caller chose: started on a private session bus with one file, it
# lists it (read over the bus), and a second start hands it one more.
#   open_file_test.sh LAUNCHER WORK_DIR
set -eu
launcher=$1 work=$2
command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session (dbus-daemon) is missing"; exit 0; }
command -v dbus-send >/dev/null || { echo "SKIP: dbus-send is missing"; exit 0; }
mkdir -p "$work/media"
ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 "$work/media/one.wav"
ffmpeg -v error -y -f lavfi -i sine=frequency=660:duration=1 "$work/media/two.wav"

# Runs inside the private bus: prints the listed sources once there are n.
cat > "$work/open.sh" <<'INNER'
set -eu
launcher=$1 work=$2
sources() {
    dbus-send --session --print-reply --dest=org.quintrel.Quintrel \
        /org/quintrel/Quintrel/Tasks org.quintrel.Quintrel.Tasks.Sources 2>/dev/null |
        sed -n 's/^ *string "\(.*\)"$/\1/p'
}
wait_for() {
    i=0
    while [ "$(sources | grep -c .)" -lt "$1" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
    sources
}
"$launcher" "$work/media/one.wav" 2>"$work/first.err" &
first=$!
trap 'kill $first 2>/dev/null || true' EXIT
[ "$(wait_for 1)" = "$work/media/one.wav" ] || { echo "the first start did not list its file"; cat "$work/first.err"; exit 1; }
"$launcher" "$work/media/two.wav" || { echo "the second start did not end with 0"; exit 1; }
[ "$(wait_for 2 | tr '\n' ' ')" = "$work/media/one.wav $work/media/two.wav " ] ||
    { echo "the second start's file did not reach the first"; cat "$work/first.err"; exit 1; }
kill "$first"
INNER
dbus-run-session -- sh "$work/open.sh" "$launcher" "$work"
echo "opened from the command line"
