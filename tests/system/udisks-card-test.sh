#!/usr/bin/env bash
# A card as an ordinary user: brings up the test-bed (a system bus, udevd, polkitd, udisksd and a
# loop device posing as a removable SD card), then plans, formats, lists and exports as the bed's
# user through the system's disk service, and checks the results as root. A user whom polkit
# refuses gets a clear message and changes nothing. The bed is torn down whatever happened.
# Exit 77 (skipped) where the bed cannot come up: not root, no loop devices, no packages.
# usage: udisks-card-test.sh BIN_DIR TEST_BIN_DIR
set -u
BIN=$(cd "$1" && pwd)
TESTS=$(cd "$2" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "the test-bed needs root"
command -v losetup >/dev/null || skip "no losetup"
[ -e /dev/loop-control ] || skip "no loop devices"

export UDISKS_BED=$(mktemp -d -t zk-udisks-bed.XXXXXX)
export BED_USER=zkbeduser
chmod 755 "$UDISKS_BED"
WORK=$(mktemp -d -t zk-udisks-work.XXXXXX)
chmod 755 "$WORK"
cleanup() {
    sh "$HERE/udisks-bed/teardown.sh" >/dev/null 2>&1
    rm -rf "$UDISKS_BED" "$WORK"
}
trap cleanup EXIT

if ! sh "$HERE/udisks-bed/setup.sh" > "$WORK/setup.log" 2>&1; then
    tail -20 "$WORK/setup.log"
    skip "the test-bed did not come up"
fi
DISK=$(cat "$UDISKS_BED/loop.dev")
[ -b "$DISK" ] || skip "no card in the bed"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket

failures=0
check() {  # check DESCRIPTION COMMAND...: runs it, counts a failure
    local what=$1
    shift
    if "$@" > "$WORK/last.out" 2> "$WORK/last.err"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        sed 's/^/     /' "$WORK/last.out" "$WORK/last.err" | tail -20
        failures=$((failures + 1))
    fi
}
mkdir -p "$WORK/home/runtime" && chmod 700 "$WORK/home/runtime"
chown -R "$BED_USER" "$WORK/home"

# The user's copies of the programs and of the configuration they read: the build folder may be
# closed to other users.
mkdir -p "$WORK/bin" "$WORK/data"
cp "$BIN/kvfs" "$BIN/zkprobe" "$TESTS/system_bed_windows" "$WORK/bin/"
cp "$BIN/viewerconfig.cfg" "$WORK/data/"
chmod 755 "$WORK/bin" "$WORK/bin/"* "$WORK/data"
chmod 644 "$WORK/data/"*
UBIN=$WORK/bin
# Runs a program as a user other than root (the bed's own unless told), output to OUT.out/.err.
run_as() {  # run_as USER OUT PROGRAM ARGS...
    local user=$1 out=$2
    shift 2
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin HOME="$WORK/home" \
        DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" QT_QPA_PLATFORM=offscreen \
        XDG_CONFIG_HOME="$WORK/home/config" XDG_CACHE_HOME="$WORK/home/cache" \
        XDG_STATE_HOME="$WORK/home/state" XDG_DATA_HOME="$WORK/home/data" \
        XDG_RUNTIME_DIR="$WORK/home/runtime" ZK_DATA_DIR="$WORK/data" ZK_BED_DISK="${ZK_BED_DISK:-}" \
        ZK_BED_MOUNT="${ZK_BED_MOUNT:-}" "$@" > "$WORK/$out.out" 2> "$WORK/$out.err"
}
as_user() { run_as "$BED_USER" "$@"; }
# Shows what a step printed when a check of it fails.
shows() { grep -q "$2" "$WORK/$1.out" || { cat "$WORK/$1.out" "$WORK/$1.err"; false; }; }

# The user may not open the card's node: everything below goes through the disk service.
check "the card's node is closed to the user" sh -c "! runuser -u $BED_USER -- test -r $DISK"

# 1. The card as a desktop shows it: a partition the service mounted for the user.
check "the service mounts a partition for the user" \
    as_user mount udisksctl mount -b "${DISK}p2" --no-user-interaction
MOUNT=$(findmnt -rn -o TARGET -S "${DISK}p2")
as_user drives "$UBIN/zkprobe" drives
check "zkprobe lists the card as a removable drive" shows drives "\"disk\":\"$DISK\",\"kvfs\":false,\"label\":\"$MOUNT\""

# 2. The drive dialog and the formatter, offscreen: the formatter unmounts and formats.
export ZK_BED_DISK="$DISK" ZK_BED_MOUNT="$MOUNT"
check "the drive dialog and the formatter on the card" as_user windows "$UBIN/system_bed_windows"
[ "$failures" = 0 ] || cat "$WORK/windows.out" "$WORK/windows.err"
check "root: the formatter's FAT partition checks clean" fsck.fat -n "${DISK}p1"
check "root: the formatter's private partition checks clean" "$BIN/kvfs" check "$DISK"

# 3. The card tool as the user.
check "kvfs plan as the user" as_user plan "$UBIN/kvfs" plan "$DISK"
check "the plan is the card's" shows plan '"total_mb":512'
check "kvfs format as the user" as_user format "$UBIN/kvfs" format "$DISK"
check "the format went through every step" shows format 'Format Completed.'
check "root: the FAT partition checks clean" fsck.fat -n "${DISK}p1"
check "root: the FAT partition is a FAT file system" sh -c "blkid -p -o value -s TYPE ${DISK}p1 | grep -qx vfat"
check "root: the private partition checks clean" "$BIN/kvfs" check "$DISK"

# 4. Recordings put in as root, listed and exported byte for byte as the user.
mkdir -p "$WORK/rec"
for name in NORMAL_20260101_120000 EVENT_20260101_120100; do
    check "root: record $name" "$BIN/zkrecord" record "$WORK/rec/$name.avi" --seconds 2 --size 320x240
    check "root: put $name" "$BIN/kvfs" put "$DISK" "${name%%_*}" "$WORK/rec/$name.avi" --name "$name.avi"
done
chmod 755 "$WORK/rec"
check "the user lists the card's recordings" as_user catalogue "$UBIN/zkprobe" catalogue --kvfs "$DISK"
check "both recordings are listed" sh -c "tail -1 $WORK/catalogue.out | grep -o '\"name\"' | wc -l | grep -qx 2"
mkdir -p "$WORK/out" && chown "$BED_USER" "$WORK/out"
check "the user exports them" as_user export "$UBIN/zkprobe" export --kvfs "$DISK" --to "$WORK/out/saved" --all
check "the export succeeded" shows export '"result":0'
for name in NORMAL_20260101_120000 EVENT_20260101_120100; do
    check "the export of $name is byte for byte" cmp "$WORK/rec/$name.avi" "$WORK/out/saved/$name.avi"
done

# 5. A user polkit refuses: a clear message, and the card stays as it was.
before=$(sha256sum < "$DISK")
check "a refused format fails" sh -c "! runuser -u nobody -- env -i PATH=/usr/bin:/bin \
    DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS $UBIN/kvfs format $DISK \
    > $WORK/refused.out 2> $WORK/refused.err"
check "it names the polkit action refused" \
    grep -qF 'polkit did not allow org.freedesktop.udisks2.open-device' "$WORK/refused.err"
check "it started nothing" sh -c "! grep -q Started $WORK/refused.out"
check "the card is unchanged" sh -c "[ \"\$(sha256sum < $DISK)\" = '$before' ]"
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME=/tmp ZK_DATA_DIR="$WORK/data" \
    DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
    "$UBIN/zkprobe" catalogue --kvfs "$DISK" > "$WORK/refusedlist.out" 2>&1
check "a refused listing says why" grep -qF 'polkit did not allow' "$WORK/refusedlist.out"

echo "$failures failure(s)"
if [ "$failures" != 0 ]; then
    for step in drives windows catalogue export; do
        echo "--- $step"; cat "$WORK/$step.out" "$WORK/$step.err" 2>/dev/null | tail -20
    done
fi
[ "$failures" = 0 ]
