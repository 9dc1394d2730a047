#!/usr/bin/env bash
# The whole test suite built with the address and undefined-behaviour sanitizers (leak
# detection on), in its own build folder (build-sanitize):
#
#   bash scripts/test-sanitizers.sh            # clang
#   CC=gcc CXX=g++ bash scripts/test-sanitizers.sh
#
# Run it before resolving an issue that touches parsing, memory or threads; it is not
# part of the CI command. Any sanitizer finding fails the test that hit it. Leaks of
# the Firebird client's own allocations are suppressed (scripts/lsan-suppressions.txt
# says which and why). The database tests also run through the server at
# PDV_TEST_DB_SERVER; when it is not set, a local server is started and stopped as in
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build-sanitize}"
export CC="${CC:-clang}" CXX="${CXX:-clang++}"
# Set before the build too: it runs pdv_dbcreate to make the test databases' template.
# intercept_tls_get_addr=0: the runtime's own record of each thread's dynamic TLS (the
# thread-locals of a dlopen'ed module, such as the embedded engine's plugin) takes a block
# at page offset 16 to be preceded by an old glibc's {start, size} header; this glibc has
# none there, so the leak check at exit scanned a made-up range and its tracer died on
# SIGSEGV ("Tracer caught signal 11"): with clang's runtime when a thread that used the
# embedded engine was still alive at exit, with gcc's already on the main thread. Without
# the record the blocks are still reached (the loader allocates them with malloc and keeps
# them in the thread's vector of blocks): what only a thread-local holds is no leak.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPDV_SANITIZE=ON -DPDV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "${PDV_BUILD_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
if [ -z "${PDV_TEST_DB_SERVER:-}" ]; then
  trap 'bash scripts/firebird-server.sh stop || true' EXIT
  bash scripts/firebird-server.sh start
  export PDV_TEST_DB_SERVER=127.0.0.1
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${PDV_TEST_JOBS:-$(nproc)}" --timeout 1800
