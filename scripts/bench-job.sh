#!/usr/bin/env bash
# The job benchmark, all in one run: the program's whole job (bench_job: six
# pictures decoded, scaled, cut and turned, the net composed, the BMP file
# written) beside the same net made by ImageMagick's convert (resize by
# -sample, composite, write BMP) and by libvips' command-line tools, at face
# sizes 254 and 1250, from six 12-megapixel JPEG photos; then the six decodes
# alone, one after another and side by side. Prints every command, then for
# each the best wall and CPU times of REPEATS runs and its peak memory.
#
#   scripts/bench-job.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
repeats=${2:-5}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXTORA_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target bench_job vextora2-decoder >/dev/null
job="$build/bin/bench_job"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=()
for k in 0 1 2 3 4 5; do
  photos+=("$work/photo$k.jpg")
  convert -size 4000x3000 "gradient:rgb($((40 * k)),90,200)-rgb(230,$((200 - 30 * k)),60)" -seed "$k" \
    -attenuate 0.3 +noise Gaussian -sampling-factor 2x2 -quality 90 "${photos[k]}"
done
read -r front rear left right center top <<<"${photos[*]}"

# The net as the program lays it out, p = face / 2, template 8p + 1 square:
# pieces at multiples of p, the four flaps cut from the top face.
imagemagick_net() {
  local s=$1 out=$2 p=$(($1 / 2))
  local t=$((8 * p + 1))
  convert -size "${t}x${t}" "xc:rgb(140,140,140)" \
    \( "$center" -sample "${s}x${s}!" \) -geometry "+$((3 * p))+$((3 * p))" -composite \
    \( "$top" -sample "${s}x${s}!" -write mpr:top +delete \) \
    \( mpr:top -crop "${s}x${p}+0+${p}" +repage \) -geometry "+$((3 * p))+0" -composite \
    \( mpr:top -crop "${s}x${p}+0+0" +repage \) -geometry "+$((3 * p))+$((7 * p))" -composite \
    \( mpr:top -crop "${p}x${s}+${p}+0" +repage \) -geometry "+0+$((3 * p))" -composite \
    \( mpr:top -crop "${p}x${s}+0+0" +repage \) -geometry "+$((7 * p))+$((3 * p))" -composite \
    \( "$front" -sample "${s}x${s}!" \) -geometry "+$((3 * p))+${p}" -composite \
    \( "$rear" -sample "${s}x${s}!" -rotate 180 \) -geometry "+$((3 * p))+$((5 * p))" -composite \
    \( "$left" -sample "${s}x${s}!" -write mpr:left +delete \) \
    \( mpr:left -rotate 270 \) -geometry "+${p}+$((3 * p))" -composite \
    \( mpr:left \) -geometry "+${p}+${p}" -composite \
    \( mpr:left -rotate 180 \) -geometry "+${p}+$((5 * p))" -composite \
    \( "$right" -sample "${s}x${s}!" -write mpr:right +delete \) \
    \( mpr:right -rotate 90 \) -geometry "+$((5 * p))+$((3 * p))" -composite \
    \( mpr:right \) -geometry "+$((5 * p))+${p}" -composite \
    \( mpr:right -rotate 180 \) -geometry "+$((5 * p))+$((5 * p))" -composite \
    -type TrueColor "bmp3:$out"
}

vips_net() {
  local s=$1 out=$2 p=$(($1 / 2)) v="$work/vips"
  local t=$((8 * p + 1))
  mkdir -p "$v"
  local face
  for face in front rear left right center top; do
    vips resize "${!face}" "$v/$face.v" "$(echo "scale=9; $s / 4000" | bc)" --vscale "$(echo "scale=9; $s / 3000" | bc)" --kernel nearest
  done
  vips rot "$v/rear.v" "$v/rear180.v" d180
  vips rot "$v/left.v" "$v/left270.v" d270
  vips rot "$v/left.v" "$v/left180.v" d180
  vips rot "$v/right.v" "$v/right90.v" d90
  vips rot "$v/right.v" "$v/right180.v" d180
  vips extract_area "$v/top.v" "$v/topflap.v" 0 "$p" "$s" "$p"
  vips extract_area "$v/top.v" "$v/bottomflap.v" 0 0 "$s" "$p"
  vips extract_area "$v/top.v" "$v/leftflap.v" "$p" 0 "$p" "$s"
  vips extract_area "$v/top.v" "$v/rightflap.v" 0 0 "$p" "$s"
  vips black "$v/black.v" "$t" "$t" --bands 3
  vips linear "$v/black.v" "$v/net0.v" 1 140 --uchar
  local n=0 piece x y
  while read -r piece x y; do
    vips insert "$v/net$n.v" "$v/$piece.v" "$v/net$((n + 1)).v" "$x" "$y"
    n=$((n + 1))
  done <<EOF
center $((3 * p)) $((3 * p))
topflap $((3 * p)) 0
bottomflap $((3 * p)) $((7 * p))
leftflap 0 $((3 * p))
rightflap $((7 * p)) $((3 * p))
front $((3 * p)) $p
rear180 $((3 * p)) $((5 * p))
left270 $p $((3 * p))
left $p $p
left180 $p $((5 * p))
right90 $((5 * p)) $((3 * p))
right $((5 * p)) $p
right180 $((5 * p)) $((5 * p))
EOF
  vips copy "$v/net$n.v" "$out"
  rm -rf "$v"
}

# Each command REPEATS times, taking turns so that all see the same load on
# the machine: the best wall time, the best CPU time (user and system, the
# processes it waited for included) and the largest peak resident memory of
# one process, in milliseconds and megabytes.
declare -A best_wall best_cpu peak
run_once() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
  local seconds user system kb
  read -r seconds user system kb <"$work/time"
  local wall cpu
  wall=$(echo "$seconds * 1000 / 1" | bc)
  cpu=$(echo "($user + $system) * 1000 / 1" | bc)
  if [ -z "${best_wall[$name]:-}" ] || ((wall < best_wall[$name])); then best_wall[$name]=$wall; fi
  if [ -z "${best_cpu[$name]:-}" ] || ((cpu < best_cpu[$name])); then best_cpu[$name]=$cpu; fi
  if ((kb / 1024 > ${peak[$name]:-0})); then peak[$name]=$((kb / 1024)); fi
}

echo "commands (FACE = 254 or 1250, p = FACE / 2):"
echo "  ours:        $job job FACE out.bmp front.jpg rear.jpg left.jpg right.jpg center.jpg top.jpg"
echo "  ImageMagick:"; declare -f imagemagick_net | sed -n '3,$p' | sed 's/^/    /'
echo "  libvips:";     declare -f vips_net | sed -n '3,$p' | sed 's/^/    /'
echo
names=()
for ((i = 0; i < repeats; i++)); do
  for s in 254 1250; do
    run_once "ours, face $s" "$job" job "$s" "$work/ours.bmp" "${photos[@]}"
    run_once "ImageMagick convert, face $s" bash -c "$(declare -f imagemagick_net); center=$center top=$top front=$front rear=$rear left=$left right=$right; imagemagick_net $s $work/im.bmp"
    run_once "libvips tools, face $s" bash -c "$(declare -f vips_net); work=$work; center=$center top=$top front=$front rear=$rear left=$left right=$right; vips_net $s $work/vips.bmp"
  done
done
printf "%-32s %12s %12s %10s\n" "what" "best wall ms" "best CPU ms" "peak MB"
for s in 254 1250; do
  for tool in "ours" "ImageMagick convert" "libvips tools"; do
    name="$tool, face $s"
    printf "%-32s %12s %12s %10s\n" "$name" "${best_wall[$name]}" "${best_cpu[$name]}" "${peak[$name]}"
  done
done
echo
"$job" --benchmark_repetitions="$repeats" --benchmark_report_aggregates_only=true "${photos[@]}" 2>/dev/null | grep -E "_(mean|median)|^Benchmark|^-" || true
