#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# No library reaches above its layer (fails before the build, in seconds).
python3 scripts/check-layers.py
# No two-digit code literal outside the tables that name the codes.
python3 scripts/check-codes.py
BUILD_DIR="${BUILD_DIR:-build}"
# The benchmarks are no tests: they are built on request (-DPDV_BUILD_BENCH=ON).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
# The database tests run on the embedded engine and again through a real server on the
# loopback address.
trap 'bash scripts/firebird-server.sh stop || true' EXIT
bash scripts/firebird-server.sh start
export PDV_TEST_DB_SERVER="${PDV_TEST_DB_SERVER:-127.0.0.1}"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
