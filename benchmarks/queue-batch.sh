#!/usr/bin/env bash
# Batch speed of the job queue: `tranzio-cli convert` of a batch against the same encoder
# commands run one after another, and two at a time, alternating in one run. Prints the
# medians and the ratios to one after another.
#
#   benchmarks/queue-batch.sh [KIND] [ROUNDS]
#     KIND: ten480p (ten 3 s 640x480 clips, default), one1080p (one 10 s 1920x1080 clip),
#           hundred (one hundred 1 s 640x480 clips)
set -euo pipefail

kind=${1:-ten480p}
rounds=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${TRANZIO_CLI:-$root/build/out/tranzio-cli}
encoder=$(dirname "$cli")/bin/encoder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home TMPDIR=$work/tmp TRANZIO_POWEROFF_COMMAND=true
mkdir -p "$HOME" "$TMPDIR" "$work/clips"

make_clip() {  # NAME SECONDS SIZE
    "$encoder" -loglevel error -f lavfi -i "testsrc2=d=$2:s=$3:r=25" -f lavfi -i "sine=d=$2" \
        -shortest -c:v libx264 -preset ultrafast -b:v 4M -c:a aac -y "$work/clips/$1.mp4"
}
case $kind in
    ten480p) for i in $(seq 1 10); do make_clip "c$i" 3 640x480; done ;;
    one1080p) make_clip c1 10 1920x1080 ;;
    hundred) for i in $(seq 1 100); do make_clip "c$i" 1 640x480; done ;;
    *) echo "unknown kind $kind" >&2; exit 64 ;;
esac
clips=("$work"/clips/*.mp4)

# The encoder commands the program plans, quoted for the shell, outputs in $1.
commands() {
    for clip in "${clips[@]}"; do
        "$cli" command --shell "$clip" "$1/$(basename "$clip" .mp4)_output.mp4" 95
    done
}

now() { date +%s.%N; }
engine=()
direct=()
pairs=()
for round in $(seq 1 "$rounds"); do
    for side in $(( round % 3 )) $(( (round + 1) % 3 )) $(( (round + 2) % 3 )); do
        out=$work/out-$round-$side
        rm -rf "$out" "$HOME"/*; mkdir -p "$out"
        if [ "$side" -eq 0 ]; then
            start=$(now)
            "$cli" convert --quality 95 --output-dir "$out" "${clips[@]}" >/dev/null 2>&1
            engine+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')")
        elif [ "$side" -eq 1 ]; then
            script=$(commands "$out")
            start=$(now)
            while IFS= read -r line; do
                eval "$line -loglevel error" </dev/null
            done <<< "$script"
            direct+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')")
        else
            mkdir -p "$work/cmds"; rm -f "$work"/cmds/*
            n=0
            while IFS= read -r line; do
                n=$((n + 1)); printf '%s -loglevel error\n' "$line" > "$work/cmds/$(printf %04d $n)"
            done <<< "$(commands "$out")"
            start=$(now)
            printf '%s\n' "$work"/cmds/* | xargs -P 2 -n 1 sh -c 'sh "$0" </dev/null'
            pairs+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')")
        fi
    done
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
e=$(median "${engine[@]}")
d=$(median "${direct[@]}")
p=$(median "${pairs[@]}")
echo "kind=$kind rounds=$rounds clips=${#clips[@]}"
echo "engine:          ${engine[*]}"
echo "one after other: ${direct[*]}"
echo "two at a time:   ${pairs[*]}"
# Each round's sides ran back to back: the median of the rounds' own ratios is steadier on a
# machine whose speed drifts.
ratios=()
for i in "${!engine[@]}"; do
    ratios+=("$(awk -v e="${engine[$i]}" -v d="${direct[$i]}" 'BEGIN { printf "%.3f", e / d }')")
done
echo "per-round engine ratios: ${ratios[*]} (median $(median "${ratios[@]}"))"
awk -v e="$e" -v d="$d" -v p="$p" -v n="${#clips[@]}" 'BEGIN {
    printf "median engine %.3f s, one after another %.3f s, two at a time %.3f s\n", e, d, p
    printf "engine ratio %.3f, two-at-a-time ratio %.3f, engine cost per job %.3f s\n", e / d, p / d, (e - d) / n }'
