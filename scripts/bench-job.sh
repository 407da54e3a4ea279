#!/usr/bin/env bash
# The job benchmark: the program's whole job (bench_job: six photos decoded
# and scaled to faces, cut and turned, the net composed, the BMP file
# written) beside the same net made as a competent user would make it, with
# one ImageMagick convert (JPEG size hint, -resize to the face size) and with
# one small libvips program (bench_vips_net: vips_thumbnail per photo), and
# beside the bounds: six djpeg decodes at once and one after another, and a
# plain write of the template's bytes with and without fsync. Six 4000 x 3000
# JPEG photos, face sizes 254 and 1250; the program also after an option
# click, every face re-used (its time inside the process).
#
# The commands take turns round by round, so that all see the same load.
# Each round times every command once, then runs every command once more
# while /proc is sampled for the peak memory of its whole process tree (the
# sum of each process's Pss, so memory shared between processes counts once)
# and of its own process. Reported: median and smallest-largest of the
# rounds; CPU time is the whole tree's. Every command is printed first.
#
#   scripts/bench-job.sh [BUILD_DIR] [ROUNDS]   (ROUNDS at least 7, default 9)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-release}")
rounds=${2:-9}
((rounds >= 7)) || { echo "bench-job.sh: at least 7 rounds" >&2; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXTORA_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target bench_job bench_run_measured vextora2-decoder >/dev/null
if pkg-config --exists vips; then
  cmake --build "$build" -j3 --target bench_vips_net >/dev/null
fi
bin="$build/bin"
convert=$(command -v convert-im6.q16 || command -v convert)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos=()
for k in 0 1 2 3 4 5; do
  photos+=("$work/photo$k.jpg")
  "$convert" -size 4000x3000 "gradient:rgb($((40 * k)),90,200)-rgb(230,$((200 - 30 * k)),60)" -seed "$k" \
    -attenuate 0.3 +noise Gaussian -sampling-factor 2x2 -quality 90 "${photos[k]}"
done
read -r front rear left right center top <<<"${photos[*]}"

# One convert for the net, laid out as the program lays it out: p = face / 2,
# the template 8p + 1 square, pieces at multiples of p, four flaps cut from
# the top face. Each photo is decoded at the smallest JPEG scale that still
# covers the face, then resized to it.
imagemagick_command() {
  local s=$1 out=$2 p=$(($1 / 2))
  local t=$((8 * p + 1)) face="${1}x${1}!"
  im=("$convert" -define "jpeg:size=${s}x${s}" -size "${t}x${t}" "xc:rgb(140,140,140)"
    "(" "$center" -resize "$face" ")" -geometry "+$((3 * p))+$((3 * p))" -composite
    "(" "$top" -resize "$face" -write mpr:top +delete ")"
    "(" mpr:top -crop "${s}x${p}+0+${p}" +repage ")" -geometry "+$((3 * p))+0" -composite
    "(" mpr:top -crop "${s}x${p}+0+0" +repage ")" -geometry "+$((3 * p))+$((7 * p))" -composite
    "(" mpr:top -crop "${p}x${s}+${p}+0" +repage ")" -geometry "+0+$((3 * p))" -composite
    "(" mpr:top -crop "${p}x${s}+0+0" +repage ")" -geometry "+$((7 * p))+$((3 * p))" -composite
    "(" "$front" -resize "$face" ")" -geometry "+$((3 * p))+${p}" -composite
    "(" "$rear" -resize "$face" -rotate 180 ")" -geometry "+$((3 * p))+$((5 * p))" -composite
    "(" "$left" -resize "$face" -write mpr:left +delete ")"
    "(" mpr:left -rotate 270 ")" -geometry "+${p}+$((3 * p))" -composite
    "(" mpr:left ")" -geometry "+${p}+${p}" -composite
    "(" mpr:left -rotate 180 ")" -geometry "+${p}+$((5 * p))" -composite
    "(" "$right" -resize "$face" -write mpr:right +delete ")"
    "(" mpr:right -rotate 90 ")" -geometry "+$((5 * p))+$((3 * p))" -composite
    "(" mpr:right ")" -geometry "+$((5 * p))+${p}" -composite
    "(" mpr:right -rotate 180 ")" -geometry "+$((5 * p))+$((5 * p))" -composite
    -type TrueColor "bmp3:$out")
}

# The commands in the order they run, each name's command line quoted for the shell.
names=()
declare -A command_line
add() {
  local name=$1
  shift
  names+=("$name")
  command_line[$name]=$(printf '%q ' "$@")
}
for s in 254 1250; do
  add "ours, face $s" "$bin/bench_job" job "$s" "$work/ours$s.bmp" "${photos[@]}"
  # The same with glibc's large-page tunable, which the decoders inherit:
  # it wins on fresh memory and loses once other programs have fragmented it.
  add "ours, large-page malloc, face $s" env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$bin/bench_job" job "$s" "$work/ours$s.bmp" "${photos[@]}"
  imagemagick_command "$s" "$work/im$s.bmp"
  add "ImageMagick convert, face $s" "${im[@]}"
  if [ -x "$bin/bench_vips_net" ]; then
    add "libvips program, face $s" "$bin/bench_vips_net" "$s" "$work/vips$s.bmp" "${photos[@]}"
  fi
  add "write template, face $s" dd "if=$work/template$s.bmp" "of=$work/written.bmp" bs=4M
  add "write template + fsync, face $s" dd "if=$work/template$s.bmp" "of=$work/written.bmp" bs=4M conv=fsync
done
add "six djpeg at once" sh -c 'for f; do djpeg -outfile /dev/null "$f" & done; wait' sh "${photos[@]}"
add "six djpeg one after another" sh -c 'for f; do djpeg -outfile /dev/null "$f"; done' sh "${photos[@]}"

# The template's bytes, as the program writes them, for the plain writes.
for s in 254 1250; do
  "$bin/bench_job" job "$s" "$work/template$s.bmp" "${photos[@]}" >/dev/null
done

echo "machine: $(nproc) processors; $(uptime | sed 's/.*load/load/')"
echo "tools: $("$convert" -version | head -1); $(vips --version 2>/dev/null || echo 'libvips absent'); $(djpeg -version 2>&1 | head -1)"
echo "commands (photos: $work/photo0.jpg ... photo5.jpg, 4000 x 3000):"
for name in "${names[@]}"; do
  echo "  $name: ${command_line[$name]}"
done
echo "  ours after an option click, face 254 and 1250: $(printf '%q ' "$bin/bench_job" rebuild FACE "$work/ours.bmp" "${photos[@]}")"
echo

measured=$(printf '%q' "$bin/bench_run_measured")
declare -A wall cpu tree own
after_click=()
for ((round = 1; round <= rounds; round++)); do
  for name in "${names[@]}"; do
    read -r w c _ _ < <(eval "$measured ${command_line[$name]}")
    wall[$name]+="$w "
    cpu[$name]+="$c "
  done
  for s in 254 1250; do
    line=$("$bin/bench_job" rebuild "$s" "$work/ours.bmp" "${photos[@]}")
    after_click[$s]+="$(sed 's/.*: \([0-9.]*\) ms,.*/\1/' <<<"$line") "
  done
  for name in "${names[@]}"; do
    read -r _ _ t o < <(eval "$measured --memory ${command_line[$name]}")
    tree[$name]+="$t "
    own[$name]+="$o "
  done
done

# "median (smallest-largest)" of a list of numbers, each divided by $2.
summary() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk -v d="${2:-1}" '
    { v[NR] = $1 / d }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.0f (%.0f-%.0f)", m, v[1], v[NR] }'
}
median() { summary "$1" | cut -d' ' -f1; }

echo "after $rounds rounds; $(uptime | sed 's/.*load/load/')"
printf "%-34s %22s %22s %22s %16s\n" "what" "wall ms" "CPU ms (tree)" "peak MB (tree, Pss)" "peak MB (own)"
for name in "${names[@]}"; do
  printf "%-34s %22s %22s %22s %16s\n" "$name" "$(summary "${wall[$name]}")" "$(summary "${cpu[$name]}")" \
    "$(summary "${tree[$name]}" 1024)" "$(summary "${own[$name]}" 1024)"
done
for s in 254 1250; do
  printf "%-34s %22s\n" "ours after an option click, $s" "$(summary "${after_click[$s]}")"
done
echo
echo "ratios of medians (wall):"
for s in 254 1250; do
  ours=$(median "${wall[ours, face $s]}")
  for peer in "libvips program" "ImageMagick convert"; do
    [ -n "${wall[$peer, face $s]:-}" ] || continue
    echo "  ours / $peer, face $s: $(awk -v a="$ours" -v b="$(median "${wall[$peer, face $s]}")" 'BEGIN { printf "%.2f", a / b }')"
  done
  echo "  ours after an option click / ours cold, face $s: $(awk -v a="$(median "${after_click[$s]}")" -v b="$ours" 'BEGIN { printf "%.3f", a / b }')"
done
