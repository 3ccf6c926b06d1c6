#!/usr/bin/env bash
# Configures and builds Tranzio, its command-line tool and its tests into build/.
# Extra arguments go to CMake's configure step (for example -DTRANZIO_DEBUG_MODE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${TRANZIO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
