#!/bin/sh
# run_as_nobody.sh TEST_PROGRAM [PROGRAM...]
# Runs a test as the unprivileged user "nobody", for failures that root never
# meets (read-only folders). The programs are copied into a fresh folder that
# anyone may read, since the build tree may lie in a folder only root can enter;
# the copy of the second program is named to the test in TOVIMO_EXECUTABLE.
set -eu
dir=$(mktemp -d /tmp/tovimo-nobody.XXXXXX)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
for program in "$@"; do cp "$program" "$dir/"; done
test_program="$dir/$(basename "$1")"
if [ $# -ge 2 ]; then
  TOVIMO_EXECUTABLE="$dir/$(basename "$2")"
  export TOVIMO_EXECUTABLE
fi
# A runtime folder of its own, so Qt makes none under /tmp that stays behind.
XDG_RUNTIME_DIR="$dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
chown 65534:65534 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
cd /tmp
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups "$test_program" || status=$?
exit "$status"
