#!/usr/bin/env bash
# Sanitizer and fuzzing checks. Not part of CI: every stage compiles JUCE with
# its own instrumentation, which takes a quarter of an hour or more on two
# cores, and the fuzzer runs for five minutes.
#
#   1. asan   AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#             of gravelmoor_dsp_tests and gravelmoor_plugin_tests, then runs them.
#   2. tsan   ThreadSanitizer build (build-tsan/) of the concurrency driver
#             (tests/concurrency), run for CONCURRENCY_SECONDS.
#   3. fuzz   the libFuzzer target on the state restore (tests/fuzz, built in
#             build-asan/ too): checks that the committed inputs are up to
#             date, runs every regression input once, then fuzzes for
#             FUZZ_SECONDS from the committed seed corpus.
#
# Any sanitizer report, libFuzzer finding, failing test or failing check fails
# the script. The last line sums it up: executions and reports per stage.
#
# Environment:
#   STAGES               stages to run, default "asan tsan fuzz"
#   ASAN_TESTS           test binaries of the asan stage, default
#                        "gravelmoor_dsp_tests gravelmoor_plugin_tests"
#   FUZZ_SECONDS         fuzzing time, default 300
#   CONCURRENCY_SECONDS  concurrency driver time, default 8
#   SKIP_APT=1           do not install packages even if some are missing
#
# Logs go to out/sanitizers/. A fuzzer finding is saved under
# build-asan/fuzz/artifacts/; replay it with
#   build-asan/tests/fuzz/gravelmoor_state_fuzzer FILE
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

STAGES="${STAGES:-asan tsan fuzz}"
ASAN_TESTS="${ASAN_TESTS:-gravelmoor_dsp_tests gravelmoor_plugin_tests}"
FUZZ_SECONDS="${FUZZ_SECONDS:-300}"
CONCURRENCY_SECONDS="${CONCURRENCY_SECONDS:-8}"
ASAN_DIR="$ROOT/build-asan"
TSAN_DIR="$ROOT/build-tsan"
LOG_DIR="$ROOT/out/sanitizers"
mkdir -p "$LOG_DIR"

# --------------------------------------------------------------------------
# Packages: the project's own list plus clang, its sanitizer runtimes and
# libFuzzer (libclang-rt-14-dev) and llvm-symbolizer for readable stacks.
PACKAGES=(clang libclang-rt-14-dev llvm cmake ninja-build ccache pkg-config
          juce-modules-source libgtest-dev libgmock-dev xvfb xauth)
MISSING="$(dpkg-query -W -f='${Status} ${Package}\n' "${PACKAGES[@]}" 2>&1 | grep -v '^install ok installed ' || true)"
if [ -n "$MISSING" ] && [ "${SKIP_APT:-0}" != 1 ]; then
    echo "== installing packages"
    bash scripts/setup-debian.sh
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        clang libclang-rt-14-dev llvm >/dev/null
fi

SYMBOLIZER="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)"
export ASAN_SYMBOLIZER_PATH="$SYMBOLIZER"
export UBSAN_SYMBOLIZER_PATH="$SYMBOLIZER"
export TSAN_SYMBOLIZER_PATH="$SYMBOLIZER"
# Every report ends the program with a failing exit code.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:print_summary=1:symbolize=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:symbolize=1"

# The sanitizer builds use clang (libFuzzer needs it) at -O1 with debug info.
configure () { # dir, extra cmake args...
    local dir="$1"; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
            -DGRAVELMOOR_BUILD_BENCH=OFF "$@"
    else
        cmake "$dir" "$@"
    fi
}

build () { # dir, targets...
    local dir="$1"; shift
    nice -n 10 cmake --build "$dir" --parallel "$(nproc)" --target "$@"
}

# Configures and builds one stage; on failure shows the failing log.
prepare_stage () { # stage name, dir, "targets", cmake args...
    local name="$1" dir="$2" targets="$3"; shift 3
    if ! configure "$dir" "$@" > "$LOG_DIR/$name-configure.log" 2>&1; then
        tail -30 "$LOG_DIR/$name-configure.log"
        fail "$name: configure failed (log: $LOG_DIR/$name-configure.log)"
        return 1
    fi
    # shellcheck disable=SC2086
    if ! build "$dir" $targets > "$LOG_DIR/$name-build.log" 2>&1; then
        grep -E -A5 'error:|FAILED:' "$LOG_DIR/$name-build.log" | head -40
        fail "$name: build failed (log: $LOG_DIR/$name-build.log)"
        return 1
    fi
}

# One report per SUMMARY line: ASan, UBSan, LSan, TSan and libFuzzer all end
# each report with one.
reports_in () { grep -c '^SUMMARY: ' "$@" 2>/dev/null | awk -F: '{ n += $NF } END { print n + 0 }'; }

with_display () {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then xvfb-run -a "$@"; else "$@"; fi
}

declare -A RESULT
FAILED=0
fail () { FAILED=1; echo "!! $*"; }
seconds_since () { echo $(( SECONDS - $1 )); }

# --------------------------------------------------------------------------
stage_asan () {
    echo "== asan: AddressSanitizer + UndefinedBehaviorSanitizer build of the tests"
    local t0=$SECONDS
    prepare_stage asan "$ASAN_DIR" "$ASAN_TESTS" \
        -DGRAVELMOOR_SANITIZE=address,undefined -DGRAVELMOOR_FUZZ=ON
    local built=$?
    local build_s; build_s=$(seconds_since $t0)
    if [ $built -ne 0 ]; then
        RESULT[asan]="asan+ubsan tests: BUILD FAILED (build ${build_s} s)"
        return
    fi

    local t1=$SECONDS tests=0 failures=0
    for binary in $ASAN_TESTS; do
        local log="$LOG_DIR/asan-$binary.log"
        echo "   $binary"
        local path; path=$(find "$ASAN_DIR/tests" -type f -perm -u+x -name "$binary" | head -1)
        ( cd "$(dirname "${path:-.}")" && with_display nice -n 10 "./$binary" --gtest_color=no ) > "$log" 2>&1
        local rc=$?
        local ran; ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" | tail -1)
        tests=$(( tests + ${ran:-0} ))
        if [ $rc -ne 0 ]; then
            failures=$(( failures + 1 ))
            grep -E '^SUMMARY: |runtime error:|ERROR: |\[  FAILED  \]' "$log" | head -20
            fail "asan: $binary exited with $rc (log: $log)"
        fi
    done
    local reports=0
    for binary in $ASAN_TESTS; do
        reports=$(( reports + $(reports_in "$LOG_DIR/asan-$binary.log") ))
    done
    RESULT[asan]="asan+ubsan tests: ${tests} tests run, ${reports} reports, ${failures} failing binaries (build ${build_s} s, run $(seconds_since $t1) s)"
}

# --------------------------------------------------------------------------
stage_tsan () {
    echo "== tsan: ThreadSanitizer build of the concurrency driver"
    local t0=$SECONDS
    prepare_stage tsan "$TSAN_DIR" gravelmoor_concurrency_driver -DGRAVELMOOR_SANITIZE=thread
    local built=$?
    local build_s; build_s=$(seconds_since $t0)
    if [ $built -ne 0 ]; then
        RESULT[tsan]="tsan driver: BUILD FAILED (build ${build_s} s)"
        return
    fi

    local t1=$SECONDS log="$LOG_DIR/tsan-driver.log"
    "$TSAN_DIR/tests/concurrency/gravelmoor_concurrency_driver" --seconds "$CONCURRENCY_SECONDS" > "$log" 2>&1
    local rc=$?
    grep -E 'Hz:|concurrency driver:' "$log"
    local reports; reports=$(reports_in "$log")
    if [ $rc -ne 0 ]; then
        grep -E '^SUMMARY: |WARNING: ThreadSanitizer' "$log" | head -20
        fail "tsan: the concurrency driver exited with $rc (log: $log)"
    fi
    local counts; counts=$(sed -n 's/^concurrency driver: \(.*\): .*/\1/p' "$log")
    RESULT[tsan]="tsan driver: ${counts:-no totals (aborted)}, ${reports} reports, exit ${rc} (build ${build_s} s, run $(seconds_since $t1) s)"
}

# --------------------------------------------------------------------------
stage_fuzz () {
    echo "== fuzz: libFuzzer on the state restore"
    local t0=$SECONDS
    prepare_stage fuzz "$ASAN_DIR" "gravelmoor_state_fuzzer gravelmoor_state_inputs" \
        -DGRAVELMOOR_SANITIZE=address,undefined -DGRAVELMOOR_FUZZ=ON
    local built=$?
    local build_s; build_s=$(seconds_since $t0)
    if [ $built -ne 0 ]; then
        RESULT[fuzz]="fuzz: BUILD FAILED (build ${build_s} s)"
        return
    fi
    local fuzzer="$ASAN_DIR/tests/fuzz/gravelmoor_state_fuzzer"
    local inputs="$ASAN_DIR/tests/fuzz/gravelmoor_state_inputs"
    local work="$ASAN_DIR/fuzz"
    mkdir -p "$work/corpus" "$work/artifacts" "$work/large"

    # The committed corpus, regressions and dictionary are the tool's output.
    "$inputs" --check tests/fuzz > "$LOG_DIR/fuzz-inputs.log" 2>&1 \
        || { cat "$LOG_DIR/fuzz-inputs.log"; fail "fuzz: committed inputs out of date"; }
    "$inputs" --large "$work/large" >> "$LOG_DIR/fuzz-inputs.log" 2>&1 \
        || fail "fuzz: cannot write the large regression inputs"

    # Every regression input once, each in its own process so one finding
    # does not hide the next.
    local t1=$SECONDS files=0 regression_reports=0
    : > "$LOG_DIR/fuzz-regressions.log"
    for f in tests/fuzz/regressions/* "$work"/large/*; do
        [ -f "$f" ] || continue
        files=$(( files + 1 ))
        local log="$LOG_DIR/fuzz-regression.tmp"
        timeout 300 "$fuzzer" -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$work/artifacts/" "$f" > "$log" 2>&1
        local rc=$?
        { echo "---- $f: exit $rc"; cat "$log"; } >> "$LOG_DIR/fuzz-regressions.log"
        if [ $rc -ne 0 ]; then
            local n; n=$(reports_in "$log")
            [ "$n" -eq 0 ] && n=1 # killed by timeout(1) or another failure
            regression_reports=$(( regression_reports + n ))
            echo "   $(basename "$f"): $(grep -m1 -E '^SUMMARY: |state fuzzer check failed|ERROR: ' "$log" || echo "exit $rc")"
        fi
    done
    rm -f "$LOG_DIR/fuzz-regression.tmp"
    local regression_s; regression_s=$(seconds_since $t1)
    [ $regression_reports -eq 0 ] || fail "fuzz: $regression_reports reports on the regression inputs (log: $LOG_DIR/fuzz-regressions.log)"

    # Fuzzing. New inputs go to the first (build-tree) directory; the
    # committed ones are read only.
    local t2=$SECONDS log="$LOG_DIR/fuzz-run.log"
    nice -n 10 "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
        -dict=tests/fuzz/state.dict -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" tests/fuzz/corpus tests/fuzz/regressions > "$log" 2>&1
    local rc=$?
    local executions; executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -1)
    local fuzz_reports; fuzz_reports=$(reports_in "$log")
    if [ $rc -ne 0 ]; then
        [ "$fuzz_reports" -eq 0 ] && fuzz_reports=1
        grep -E '^SUMMARY: |state fuzzer check failed|Test unit written to' "$log" | head -10
        fail "fuzz: the fuzzer exited with $rc (log: $log)"
    fi
    RESULT[fuzz]="fuzz: ${executions:-0} executions in $(seconds_since $t2) s, ${fuzz_reports} reports; ${files} regression inputs, ${regression_reports} reports (build ${build_s} s, regressions ${regression_s} s)"
}

# --------------------------------------------------------------------------
START=$SECONDS
for stage in $STAGES; do
    case "$stage" in
        asan) stage_asan ;;
        tsan) stage_tsan ;;
        fuzz) stage_fuzz ;;
        *) fail "unknown stage $stage (asan, tsan, fuzz)" ;;
    esac
done

echo "== summary ($(seconds_since $START) s)"
for stage in $STAGES; do
    [ -n "${RESULT[$stage]:-}" ] && echo "   ${RESULT[$stage]}"
done
SUMMARY=""
for stage in $STAGES; do
    [ -n "${RESULT[$stage]:-}" ] && SUMMARY="${SUMMARY:+$SUMMARY | }${RESULT[$stage]}"
done
if [ $FAILED -eq 0 ]; then
    echo "check-sanitizers: PASSED: $SUMMARY"
else
    echo "check-sanitizers: FAILED: $SUMMARY"
fi
exit $FAILED
