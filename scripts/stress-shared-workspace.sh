#!/usr/bin/env bash
# Many rounds of programs sharing one workspace (beyond the few rounds of the test suite):
# two tranzio-cli at once, the window beside tranzio-cli, and both ended by SIGKILL or a
# double Ctrl-C at random moments. Each test checks that no output is shared, no encoder
# survives and every job file matches its output. Build first (scripts/build.sh).
# Usage: scripts/stress-shared-workspace.sh [repeats]   (each repeat runs 3 rounds a case)
set -uo pipefail
cd "$(dirname "$0")/../${TRANZIO_BUILD_DIR:-build}/out"
repeats=${1:-7}
export QT_QPA_PLATFORM=offscreen TRANZIO_POWEROFF_COMMAND=true

./SharedWorkspaceTest --gtest_repeat="$repeats" \
    --gtest_filter='Cases/TwoClis.*:Cases/AbruptEnd.*Killed:Cases/AbruptEnd.*InterruptedTwice' \
    > stress-gtest.log 2>&1
echo "two tranzio-cli and abrupt ends: $(grep -c '^\[       OK \]' stress-gtest.log) passed," \
     "$(grep -c '^\[  FAILED  \].*ms)' stress-gtest.log) failed, $((repeats * 3)) rounds each"

passed=0
failed=0
for ((i = 0; i < repeats * 3; ++i)); do
    if ./WindowWorkspaceTest aJobOfTranzioCliAppearsRunsThereAndMovesWhenDone > stress-window.log 2>&1; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        cp stress-window.log "stress-window-failed-$i.log"
    fi
done
echo "window beside tranzio-cli: $passed passed, $failed failed"
