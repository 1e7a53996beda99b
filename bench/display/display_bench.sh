#!/usr/bin/env bash
# What a user waits for, measured on the installed program on an X display
# (Xvfb with openbox), from the key press sent with xdotool to the next
# window painted, side by side with its baseline in the same run, medians
# of alternating runs:
# - the start to the unlock dialog, against an empty Qt window of the same
#   size started the same way: at most 1.15 times;
# - the unlock of 100,000 listings (list file) to the grid: at most 250 ms;
# - Lock/Close of 100,000 listings to the goodbye, less the same with one
#   listing, against a bare QSaveFile write of the same bytes: at most 1.5
#   times;
# - the unlock of a strong vault of 10,000 (100,000) listings against one
#   key derivation at the vault's settings: at most 60 (250) ms more;
# - peak memory with 10,000 listings (list file, grid shown) against the
#   empty window: at most 15 MB more.
# The program stamps each window's first paint when VELLAMAR_PAINT_STAMPS
# names a file.
#
# usage: display_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../tests/e2e/lib.sh
source "$here/../../tests/e2e/lib.sh"

(($# >= 1)) || { echo "usage: $0 BUILD_DIR [RUNS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=${2:-5}
fixture="$build/bench/vellamar_display_fixture"
empty="$build/bench/vellamar_empty_window"
[[ -x $fixture && -x $empty ]] || { echo "build the benchmarks first (VELLAMAR_BUILD_BENCH)" >&2; exit 2; }
e2e_init "$build" "$fixture"
readonly bench_password="benchKey1"
declare -A samples
took=0

# Microseconds since the epoch, from the shell itself (no process started).
now_us() { printf '%s' "${EPOCHREALTIME/./}"; }

# Waits until the stamp file holds a line for `title` beyond its first
# `skip` lines; prints that stamp in microseconds.
wait_stamp() {
  local file=$1 title=$2 skip=$3 line deadline=$((SECONDS + window_timeout))
  # The time is the program's own stamp, so the wait may be slow: a poll
  # that started processes every few milliseconds would take the CPU the
  # program measured needs.
  while :; do
    line=$(awk -v skip="$skip" -v title="$title" 'NR > skip && substr($0, index($0, " ") + 1) == title {print; exit}' \
      "$file" 2>/dev/null || true)
    [[ -n $line ]] && { printf '%s' "$((${line%% *} / 1000))"; return 0; }
    ((SECONDS < deadline)) || fail "no paint of \"$title\" within ${window_timeout}s"
    sleep 0.2
  done
}

lines_of() { [[ -f $1 ]] && wc -l <"$1" || echo 0; }

add_sample() { samples[$1]+="$2 "; }

median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

# A folder of the installed program holding a list, made once per kind.
folder_of() {
  local kind=$1 count=$2 dir="$tmp/folder-$1-$2"
  if [[ ! -d $dir ]]; then
    cp -a "$pristine" "$dir" # as installed, whatever run came before
    "$fixture" prepare "$dir" "$kind" "$count" "$bench_password" || fail "could not prepare $dir"
  fi
  printf '%s' "$dir"
}

# A fresh copy of a prepared folder for one run, made the program's.
use_copy_of() {
  rm -rf "$tmp/run-app"
  cp -a "$1" "$tmp/run-app"
  app="$tmp/run-app"
}

stamps="$tmp/stamps"

stop_program() {
  [[ -n $app_pid ]] && { kill -KILL "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
  app_pid=""
}

# Starts a program (the installed one, or the empty window) as a user's
# desktop would, its paints stamped; took: ms to the first paint of `title`.
launch_timed() {
  local title=$1 skip t0 shown
  shift
  skip=$(lines_of "$stamps")
  run=$((run + 1))
  t0=$(now_us)
  (cd "$tmp" && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
    -u QT_SCALE_FACTOR QT_QPA_PLATFORM=xcb VELLAMAR_PAINT_STAMPS="$stamps" "$@") >"$tmp/vellamar-run$run.log" 2>&1 &
  app_pid=$!
  shown=$(wait_stamp "$stamps" "$title" "$skip")
  took=$(((shown - t0) / 1000))
}

# Starts the program over the folder in use; took: ms to the unlock dialog.
start_to_unlock() { launch_timed "$unlock_title" "$app/vellamar"; }

# Types the password and presses OK; took: ms to the listing window painted.
unlock_timed() {
  activate_window "$unlock_title" >/dev/null
  type_text "$bench_password"
  press Tab
  local skip t0 shown
  skip=$(lines_of "$stamps")
  t0=$(now_us)
  xdotool key space
  shown=$(wait_stamp "$stamps" "$list_title" "$skip")
  took=$(((shown - t0) / 1000))
}

# Presses Lock/Close; took: ms to the goodbye painted.
lock_close_timed() {
  activate_window "$list_title" >/dev/null
  local skip t0 shown
  skip=$(lines_of "$stamps")
  t0=$(now_us)
  xdotool key alt+l
  shown=$(wait_stamp "$stamps" "$bye_title" "$skip")
  took=$(((shown - t0) / 1000))
}

peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

start_display
install_app
pristine="$app"
say "runs: $runs"

# The empty window takes the unlock dialog's size.
use_copy_of "$(folder_of described 1)"
start_to_unlock
eval "$(xdotool getwindowgeometry --shell "$(visible_window "$unlock_title")")"
stop_program
say "unlock dialog: ${WIDTH}x${HEIGHT}"

for ((r = 1; r <= runs; r++)); do
  say "run $r"
  # Start: the program and the empty window, each first in turn.
  for order in $( ((r % 2)) && echo "program empty" || echo "empty program"); do
    if [[ $order == program ]]; then
      use_copy_of "$(folder_of described 1)"
      start_to_unlock
      add_sample start "$took"
      stop_program
    else
      launch_timed Empty "$empty" "$WIDTH" "$HEIGHT"
      add_sample empty_start "$took"
      add_sample empty_peak "$(peak_kb "$app_pid")"
      stop_program
    fi
  done

  # Unlock, then Lock/Close, of 100,000 listings and of one.
  for count in 100000 1; do
    use_copy_of "$(folder_of described "$count")"
    start_to_unlock
    unlock_timed
    add_sample "unlock_$count" "$took"
    sleep 0.5 # a user looks before closing
    lock_close_timed
    add_sample "lockclose_$count" "$took"
    stop_program
  done
  add_sample savefile "$("$fixture" savefile "$(folder_of described 100000)")"

  # Peak memory of 10,000 listings with the grid shown.
  use_copy_of "$(folder_of described 10000)"
  start_to_unlock
  unlock_timed
  sleep 0.5
  add_sample peak_10000 "$(peak_kb "$app_pid")"
  stop_program

  # Strong vaults against one derivation each.
  for count in 10000 100000; do
    vault=$(folder_of strong "$count")
    add_sample "derive_$count" "$("$fixture" derive "$vault" "$bench_password")"
    use_copy_of "$vault"
    start_to_unlock
    unlock_timed
    add_sample "vault_$count" "$took"
    stop_program
  done
done
app="$pristine"

m() { median "${samples[$1]}"; }
report() { printf '%-58s %10s %10s %10s\n' "$@"; }
echo
report "path (installed program on Xvfb with openbox)" "measured" "baseline" "result"
report "start to the unlock dialog (ms; goal <= 1.15x)" "$(m start)" "$(m empty_start)" \
  "$(awk -v a="$(m start)" -v b="$(m empty_start)" 'BEGIN {printf "%.2fx", a / b}')"
report "unlock of 100,000 listings to the grid (ms; <= 250)" "$(m unlock_100000)" "-" "-"
lock_extra=$(awk -v a="$(m lockclose_100000)" -v b="$(m lockclose_1)" 'BEGIN {print a - b}')
report "Lock/Close 100,000 less 1 to the goodbye (ms; <= 1.5x)" "$lock_extra" "$(m savefile)" \
  "$(awk -v a="$lock_extra" -v b="$(m savefile)" 'BEGIN {printf "%.2fx", a / b}')"
report "unlock of a vault of 10,000 (ms; derivation + 60)" "$(m vault_10000)" "$(m derive_10000)" \
  "$(awk -v a="$(m vault_10000)" -v b="$(m derive_10000)" 'BEGIN {printf "+%.0f", a - b}')"
report "unlock of a vault of 100,000 (ms; derivation + 250)" "$(m vault_100000)" "$(m derive_100000)" \
  "$(awk -v a="$(m vault_100000)" -v b="$(m derive_100000)" 'BEGIN {printf "+%.0f", a - b}')"
report "peak memory, 10,000 listings (MB; empty window + 15)" "$(awk -v a="$(m peak_10000)" 'BEGIN {printf "%.1f", a / 1024}')" \
  "$(awk -v a="$(m empty_peak)" 'BEGIN {printf "%.1f", a / 1024}')" \
  "$(awk -v a="$(m peak_10000)" -v b="$(m empty_peak)" 'BEGIN {printf "+%.1f", (a - b) / 1024}')"
echo
for key in "${!samples[@]}"; do printf '  %s: %s\n' "$key" "${samples[$key]}"; done | sort
