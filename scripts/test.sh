#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test.
# CORVANE_JOBS limits the parallel build and test jobs (default: every core).
# Run as root, it also runs the tests that start the real programs as an unprivileged user.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/check-format.sh"

dir="$root/build-test"
BUILD_TYPE=Debug "$root/scripts/build.sh" "$dir" -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=ON

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
# Run as root (as CI runs it), the test programs that start the real programs run first as a user of
# their own, on a copy in a folder that user owns (the build may lie where only root can reach, such
# as /root): root passes checks of ownership, modes and device claims that every other user meets.
if [ "$(id -u)" -eq 0 ]; then
    user=corvane-test
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
    copy="$(mktemp -d)"
    trap 'rm -rf "$copy"' EXIT
    cp "$dir/corvane" "$dir/lumetta" "$dir/tksim" "$dir/tests/test_corvane" "$dir/tests/test_communication" \
       "$root/scripts/lsan.supp" "$copy/"
    mkdir "$copy/home"
    chown -R "$user:" "$copy"
    for program in test_corvane test_communication; do
        echo "== $program as $user"
        (cd "$copy" && timeout 1800 runuser -u "$user" -- env -u XDG_RUNTIME_DIR HOME="$copy/home" \
            CORVANE_TEST_PROGRAMS="$copy" LSAN_OPTIONS="suppressions=$copy/lsan.supp:print_suppressions=0" \
            "$copy/$program" --gtest_shuffle --gtest_brief=1) || status=1
    done
fi

# ctest's summary closes the output.
(cd "$dir" && ctest --output-on-failure -j"${CORVANE_JOBS:-$(nproc)}" "$@") || status=$?
exit $status
