#!/usr/bin/env bash
# Installs what is missing, builds, prepares the test printer and runs every
# test: once in a release build, once under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" bash scripts/setup-printer.sh

bash scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j 2

bash scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j 2
