#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Linux edition in a
# release build and under AddressSanitizer and UBSan, then the Windows edition
# under Wine, then the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

bash scripts/build.sh release
ctest --test-dir build/release --output-on-failure --timeout 600 -j 2

bash scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure --timeout 600 -j 2
unset ASAN_OPTIONS UBSAN_OPTIONS

[ -f scripts/test-windows.sh ] && bash scripts/test-windows.sh
[ -f scripts/test-packages.sh ] && bash scripts/test-packages.sh
exit 0
