#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them.
#   scripts/fuzz.sh [TARGET...]            fuzzes each target FUZZ_SECONDS (default 60) seconds
#   scripts/fuzz.sh --replay [TARGET...]   runs every seed and regression input once
# Targets: probe_report progress_line job_file user_settings simple_json backend_report
# backend_config (default: all).
# A target's working corpus grows in build-fuzz/corpus/<target>, seeded from
# fuzz/corpus/<target>. Every crash, timeout, out-of-memory or leak input found is kept in
# fuzz/regressions/<target>/, the smallest one of each distinct fault. Exits 1 when a run
# found something or a replayed input fails. Fuzzers and build run at nice 19.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=$root/build-fuzz
seconds=${FUZZ_SECONDS:-60}
all_targets=(probe_report progress_line job_file user_settings simple_json backend_report
             backend_config)
declare -A max_len=([probe_report]=16384 [progress_line]=8192 [job_file]=4096
                    [user_settings]=4096 [simple_json]=4096 [backend_report]=8192
                    [backend_config]=4096)
declare -A dict=([probe_report]=probe_report.dict [progress_line]=progress_line.dict
                 [job_file]=json.dict [user_settings]=json.dict [simple_json]=json.dict
                 [backend_report]=json.dict [backend_config]=json.dict)
limits=(-timeout=10 -rss_limit_mb=2048)
# Of the crash inputs of one run, the smallest this many are replayed to tell their faults
# apart; the rest are counted only.
most_replayed=100
export UBSAN_OPTIONS=print_stacktrace=1

mode=fuzz
if [ "${1:-}" = --replay ]; then
    mode=replay
    shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    [ -n "${max_len[$t]:-}" ] || { echo "fuzz: unknown target '$t' (${all_targets[*]})" >&2; exit 64; }
done

bash scripts/install-deps.sh --fuzz || exit 1
build_started=$SECONDS
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTRANZIO_FUZZ=ON -DTRANZIO_BUILD_TESTS=OFF > /dev/null || exit 1
# Twice: sources edited while the first build ran are compiled again, so that no target mixes
# objects made from two versions of a header.
for round in 1 2; do
    nice -n 19 cmake --build "$build_dir" --parallel "$(nproc)" \
        --target "${all_targets[@]/#/fuzz_}" || exit 1
done
echo "fuzz: build took $((SECONDS - build_started)) s"

# Runs one input once; prints the fault it sets off (the sanitizer's summary and the first
# two frames in this source tree) or nothing when it runs clean.
fault_of() {
    local target=$1 input=$2 output
    output=$(TMPDIR=$build_dir/tmp/$target "$build_dir/out/fuzz_$target" "${limits[@]}" \
             "$input" 2>&1) && return 0
    local summary frames
    summary=$(grep -m1 '^SUMMARY:' <<< "$output" |
              sed -E "s/[0-9]+ byte\(s\) leaked in [0-9]+ allocation\(s\)\./leak/; s# $root/# #; s/ in *\$//")
    frames=$(grep -E "^ +#[0-9]+ 0x[0-9a-f]+ in .* $root/" <<< "$output" | head -2 |
             sed -E "s/\(anonymous namespace\):://g; s#^ +\#[0-9]+ 0x[0-9a-f]+ in ([^(]*).* $root/([^:]*:[0-9]+).*#\\2 \\1#" |
             paste -sd'|')
    echo "${summary:-no summary (exit without a sanitizer report)} @ ${frames:-no frame in the source tree}"
}

# Keeps in fuzz/regressions/<target>/ the smallest new input of each fault not kept yet;
# prints what it found.
keep_findings() {
    local target=$1 artifacts=$2 kept=$root/fuzz/regressions/$1
    declare -A known=()
    local file fault
    for file in "$kept"/*; do
        [ -f "$file" ] || continue
        case $(basename "$file") in
            timeout-*) known[timeout]=1 ;;
            oom-*) known[oom]=1 ;;
            *) fault=$(fault_of "$target" "$file"); [ -z "$fault" ] || known[$fault]=1 ;;
        esac
    done
    local found=0 replayed=0 distinct=0 new=0
    declare -A seen=()
    while read -r file; do
        found=$((found + 1))
        case $(basename "$file") in
            timeout-*) fault=timeout ;;
            oom-*) fault=oom ;;
            *)
                replayed=$((replayed + 1))
                [ $replayed -le $most_replayed ] || continue
                fault=$(fault_of "$target" "$file")
                [ -n "$fault" ] || fault="not reproduced alone"
                ;;
        esac
        [ -z "${seen[$fault]:-}" ] || continue
        seen[$fault]=1
        distinct=$((distinct + 1))
        if [ -z "${known[$fault]:-}" ]; then
            new=$((new + 1))
            mkdir -p "$kept"
            cp "$file" "$kept/"
            echo "    new:   fuzz/regressions/$target/$(basename "$file"): $fault"
        else
            echo "    known: $(basename "$file"): $fault"
        fi
    done < <(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
                  -o -name 'oom-*' \) -printf '%s %p\n' | sort -n | cut -d' ' -f2-)
    echo "$found $distinct $new"
}

status=0
report=()
for t in "${targets[@]}"; do
    bin=$build_dir/out/fuzz_$t
    rm -rf "$build_dir/tmp/$t"
    mkdir -p "$build_dir/tmp/$t"
    started=$SECONDS
    if [ $mode = replay ]; then
        inputs=0
        failed=0
        for input in fuzz/corpus/"$t"/* fuzz/regressions/"$t"/*; do
            [ -f "$input" ] || continue
            inputs=$((inputs + 1))
            fault=$(fault_of "$t" "$input")
            if [ -n "$fault" ]; then
                failed=$((failed + 1))
                echo "  FAIL $input: $fault"
            fi
        done
        [ $failed -eq 0 ] || status=1
        report+=("$(printf '%-14s %4d s  %3d inputs  %3d failed' "$t" $((SECONDS - started)) $inputs $failed)")
        continue
    fi
    corpus=$build_dir/corpus/$t
    artifacts=$build_dir/artifacts/$t
    log=$build_dir/logs/$t.log
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    cp -n fuzz/corpus/"$t"/* "$corpus"/
    echo "fuzz: $t for $seconds s (log: ${log#$root/})"
    # Fork mode goes on after a crash, so that one known fault does not hide the others.
    TMPDIR=$build_dir/tmp/$t nice -n 19 "$bin" -fork=1 -ignore_crashes=1 \
        -max_total_time="$seconds" -max_len="${max_len[$t]}" "${limits[@]}" \
        -dict="fuzz/dict/${dict[$t]}" -artifact_prefix="$artifacts/" "$corpus" > "$log" 2>&1
    ran=$((SECONDS - started))
    executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
    summary=$(keep_findings "$t" "$artifacts")
    grep -v '^[0-9]' <<< "$summary"
    read -r found distinct new < <(tail -1 <<< "$summary")
    if [ -z "$executions" ]; then
        status=1
        verdict="did not run: see the log"
    elif [ "$found" -eq 0 ]; then
        verdict="nothing found"
    else
        status=1
        verdict="$found inputs, $distinct distinct faults ($new new)"
    fi
    report+=("$(printf '%-14s %4d s  %10s executions  %s' "$t" "$ran" "${executions:-?}" "$verdict")")
done

echo
printf '%s\n' "${report[@]}"
exit $status
