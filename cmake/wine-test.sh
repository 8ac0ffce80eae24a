#!/bin/sh
# Runs a Windows test program under Wine for CTest. Only in a prefix of the
# test run's own (scripts/test-windows.sh makes one in a temporary folder),
# never in the user's ~/.wine.
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-test: WINEPREFIX is not set; run the Windows tests with scripts/test-windows.sh" >&2
  exit 1
fi
exec wine "$@"
