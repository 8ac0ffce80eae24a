#!/bin/sh
# Runs a Windows test program under Wine for CTest. Only in a prefix of the
# test run's own (scripts/test-windows.sh makes one in a temporary folder),
# never in the user's ~/.wine.
#
# A program that hangs is ended after a time limit, and whatever it started
# in the prefix (a COM server program, say) is ended with it, so that nothing
# holds the test's output open and CTest goes on.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-test: WINEPREFIX is not set; run the Windows tests with scripts/test-windows.sh" >&2
  exit 1
fi
limit=${TOVIMO_WINE_TEST_SECONDS:-240}
timeout --kill-after=10 "$limit" wine "$@"
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "wine-test: $1 still running after $limit s; ended" >&2
fi
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
exit "$status"
