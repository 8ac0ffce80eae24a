#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh release|asan
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
case "$kind" in
  release) extra=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIMO_SANITIZE=ON) ;;
  *) echo "usage: scripts/build.sh release|asan" >&2; exit 2 ;;
esac

cmake -S . -B "build/$kind" -G Ninja -DTOVIMO_WERROR="$werror" "${extra[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
