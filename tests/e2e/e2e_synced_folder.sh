#!/usr/bin/env bash
# End-to-end test: a list kept in a folder that a sync tool shares between
# a desk and a laptop. The laptop is a second install of the program, driven
# like the desk (strong protection turned on there under the same password,
# which its dialog refuses, is written by datafile_tool); what it saves
# reaches the desk's folder as a sync tool delivers it. Whatever arrives,
# and in whatever order, the list is never garbled and its user is never
# locked out: after every case each listing of both computers is on disk
# exactly (in the list, a backup or a conflict copy) under a password that
# opens it, and the desk's password opens the list.
#
# The laptop's master password differs from the desk's in its last
# character only, so that a list file read under the wrong one of the two
# still looks like text.
#
# Cases: 1a the laptop's pair as a sync tool's conflict copies; 1b the pair
# arriving while the list is open (Cancel, a wrong password, the laptop's
# password); 2 only the laptop's password file arriving (renamed over, or
# written in place); 3 a damaged vault met by the idle lock's save, or by
# Lock/Close; 4 a vault from the laptop appearing beside the list file; 5 a
# lock file of a cloned computer; 6 the laptop's password file arriving
# seconds after its list.
#
# Usage: e2e_synced_folder.sh BUILD_DIR DATAFILE_TOOL
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
# The program reads another version once the folder has been quiet this
# long, not its own 2 s: the waits for its merges are short. A case whose
# files arrive one after the other within that time starts it with the 2 s.
quiet_interval_ms=200
readonly long_quiet=VELLAMAR_QUIET_INTERVAL_MS=2000

# A copy of the program started without a window (case 5).
running_pid=""
# finish reads the script's status from $?: hand it on.
trap 'status=$?; set +e; stop_process "$running_pid"; (exit "$status"); finish' EXIT

readonly desk_password="Desk-pw1"
readonly laptop_password="Desk-pw2"
readonly merged_title="List Merged"
readonly other_version_title="Another Version of Your List"
readonly conflict_title="Conflict Copy Found"
# Each listing as the tool prints it: site, user name, password.
readonly desk_listing=$'www.desk.example\tdeskuser\tD3skPw'
readonly laptop_listing=$'shop.laptop.example\tlapuser\tL4pPw'
readonly desk_second_listing=$'mail.desk.example\tmailuser\tM41lPw'
readonly typed_listing=$'forum.desk.example\tforumuser\tF0rumPw'
readonly strong_password="Desk4-amber-kettle-orbit"
readonly strong_listing=$'bank.desk.example\tbankuser\tB4nkPw'
readonly idle_listing=$'news.desk.example\tnewsuser\tN3wsPw'
readonly closing_listing=$'wiki.desk.example\twikiuser\tW1kiPw'
readonly sealed_laptop_listing=$'maps.laptop.example\tmapsuser\tM4psPw'

# ---- Folders ----------------------------------------------------------------

# Makes `name` the folder the program runs in from now on: a copy of the
# folder `from` (as the sync tool has it), or a fresh install.
use_folder() {
  local name=$1 from=${2:-}
  app="$tmp/$name"
  if [[ -n $from ]]; then
    cp -a "$tmp/$from" "$app"
  else
    install_app
  fi
  say "working in $name${from:+ (a copy of $from)}"
}

# A file of the laptop's reaches this folder as a sync tool delivers one:
# written under a temporary name beside it, with the laptop's time, then
# renamed over the file `name`.
arrives() {
  local source=$1 name=$2 temporary="$app/.syncthing.$2.tmp"
  cp -p "$source" "$temporary"
  mv -f "$temporary" "$app/$name"
  say "$name arrived from ${source#"$tmp"/}"
}

# ---- Checks -----------------------------------------------------------------

# Fails unless the list file `file` (in the folder, or a path) ciphered
# under `pw` holds exactly these listings, in this order.
expect_list_file() {
  local file=$1 pw=$2 actual expected
  shift 2
  [[ $file == /* ]] || file="$app/$file"
  actual=$("$tool" listfile "$file" "$pw") || fail "${file##*/} is no list file"
  expected=$(printf '%s\n' "$@")
  if [[ $actual != "$expected" ]]; then
    say "${file##*/} under \"$pw\" holds:" >&2
    printf '%s\n' "$actual" >&2
    say "expected:" >&2
    printf '%s\n' "$expected" >&2
    fail "${file##*/} does not hold exactly the listings expected"
  fi
}

# Fails unless the vault `file` opens with `pw` and holds exactly these
# listings, in this order.
expect_vault() {
  local file=$1 pw=$2 actual expected
  shift 2
  [[ $file == /* ]] || file="$app/$file"
  actual=$("$tool" listvault "$file" "$pw") || fail "${file##*/} does not open with \"$pw\""
  expected=$(printf '%s\n' "$@")
  if [[ $actual != "$expected" ]]; then
    say "${file##*/} holds:" >&2
    printf '%s\n' "$actual" >&2
    say "expected:" >&2
    printf '%s\n' "$expected" >&2
    fail "${file##*/} does not hold exactly the listings expected"
  fi
}

# The master password a password file holds, without its padding.
stored_password() {
  "$tool" decipher "$1" "$password_file_key" | tr -d '\0' | sed 's/ *$//'
}

# Fails unless the password file `file` holds `pw`.
expect_stored_password() {
  local file=$1 pw=$2 stored
  [[ $file == /* ]] || file="$app/$file"
  stored=$(stored_password "$file") || fail "could not decipher ${file##*/}"
  [[ $stored == "$pw" ]] || fail "${file##*/} holds \"$stored\", expected \"$pw\""
}

# The one file in the folder whose name matches the pattern `glob`; fails
# unless there is exactly one.
one_file() {
  local glob=$1 found
  found=$(cd "$app" && { compgen -G "$glob" || true; })
  [[ -n $found && $(wc -l <<<"$found") -eq 1 ]] || fail "expected one file $glob, found: ${found:-none}"
  printf '%s\n' "$found"
}

# Fails unless the file name `name` is `prefix` followed by a stamp and
# `suffix`.
expect_stamped() {
  local name=$1 prefix=$2 suffix=$3 pattern
  pattern="^${prefix}[0-9]{8}-[0-9]{6}${suffix//./\\.}\$"
  [[ $name =~ $pattern ]] || fail "$name is not named $prefix<date>-<time>$suffix"
}

# Fails unless the folder holds exactly these data files (the program, its
# help and the start-up record aside).
expect_data_files() {
  local listing="" expected file
  for file in "$app"/* "$app"/.[!.]*; do
    [[ -e $file ]] || continue
    file=${file##*/}
    [[ $file == vellamar || $file == help.html || $file == kxinit.ene ]] || listing+="$file"$'\n'
  done
  listing=$(printf '%s' "$listing" | LC_ALL=C sort | tr '\n' ' ')
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' ')
  [[ $listing == "$expected" ]] || fail "the folder holds: $listing; expected: $expected"
}

# ---- Driving ----------------------------------------------------------------

# Adds a listing typed as a tab-separated line.
add_listing() {
  local site user pw versions
  IFS=$'\t' read -r site user pw <<<"$1"
  versions=$(list_versions)
  activate_window "$list_title" >/dev/null
  # The list opens with Add focused.
  press space
  fill_in_add "$site" "$user" "$pw"
  # Written soon after: what arrives next meets the list with the listing.
  wait_for_save_since "$versions"
}

# Waits until the window `id` (called `title`) is no longer shown: several
# windows of one title follow one another.
wait_window_closed() {
  local id=$1 title=$2
  for _ in $(seq $((window_timeout * 10))); do
    xdotool search --onlyvisible --name "$(title_pattern "$title")" 2>>"$tmp/xdotool.log" | grep -qx "$id" || return 0
    sleep 0.1
  done
  fail "\"$title\" is still open"
}

# Waits for a message titled `title` and answers it with Return.
answer_message() {
  local title=$1 id
  id=$(activate_window "$title")
  press Return
  wait_window_closed "$id" "$title"
}

# ---- Cases ------------------------------------------------------------------

begin "the desk: first start, the list file under its password, one listing"
start_display
use_folder desk
start_program
set_up_password "$desk_password"
add_listing "$desk_listing"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing"
expect_stored_password kxpwfl.ene "$desk_password"

begin "the laptop, a second install on the synced folder: a listing added, the master password changed"
use_folder laptop
# The data files as the sync tool delivered them.
cp -p "$tmp/desk/kxinit.ene" "$tmp/desk/kxplst.ene" "$tmp/desk/kxpwfl.ene" "$app/"
start_program
unlock "$desk_password"
add_listing "$laptop_listing"
change_master_password "$desk_password" "$laptop_password"
lock_and_close
expect_list_file kxplst.ene "$laptop_password" "$desk_listing" "$laptop_listing"
expect_stored_password kxpwfl.ene "$laptop_password"
readonly laptop_list="$tmp/laptop/kxplst.ene" laptop_password_file="$tmp/laptop/kxpwfl.ene"

begin "the desk meanwhile: a listing of its own"
app="$tmp/desk"
start_program
unlock "$desk_password"
add_listing "$desk_second_listing"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing"

begin "1a: the laptop's pair as conflict copies: offered at unlock, merged exactly, kept as a backup"
use_folder conflict-pair desk
readonly dropbox_list="kxplst (Laptop's conflicted copy 2026-12-01).ene"
readonly dropbox_password_file="kxpwfl (Laptop's conflicted copy 2026-12-01).ene"
cp -p "$laptop_list" "$app/$dropbox_list"
cp -p "$laptop_password_file" "$app/$dropbox_password_file"
start_program
activate_window "$unlock_title" >/dev/null
type_text "$desk_password"
press Tab space
shoot conflict-copy-found "$(activate_window "$conflict_title")"
# Yes is the default. The copy's own password file opens it: no question.
press Return
answer_message "$merged_title"
expect_window_gone "$unlock_title"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$laptop_listing"
expect_stored_password kxpwfl.ene "$desk_password"
list_backup=$(one_file 'kxplst-backup-*.ene')
password_backup=$(one_file 'kxpwfl-backup-*.ene')
expect_stamped "$list_backup" kxplst-backup- .ene
[[ ${list_backup#kxplst} == "${password_backup#kxpwfl}" ]] || fail "$list_backup and $password_backup differ in their stamps"
cmp -s "$app/$list_backup" "$laptop_list" || fail "$list_backup is not the conflict copy as it was"
cmp -s "$app/$password_backup" "$laptop_password_file" || fail "$password_backup is not the copy's password file as it was"
expect_data_files kxplst.ene kxpwfl.ene "$list_backup" "$password_backup"
# The next start: the desk's password opens the merged list, and nothing
# more is offered.
start_program
unlock "$desk_password"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$laptop_listing"

begin "1b: the laptop's pair arrives while the list is open, the list a moment before its password file"
use_folder live-cancel desk
start_program "$long_quiet"
unlock "$desk_password"
add_listing "$typed_listing"
arrives "$laptop_list" kxplst.ene
# The sync tool delivers the second file of the pair a moment later, while
# the program still waits for the folder to be quiet.
arrives "$laptop_password_file" kxpwfl.ene
prompt_id=$(activate_window "$other_version_title")
shoot another-version "$prompt_id"
# The desk's password, one character off the laptop's, is refused.
type_text "$desk_password"
press Return
wait_window_closed "$prompt_id" "$other_version_title"
refusal_id=$(activate_window "$other_version_title")
[[ $refusal_id != "$prompt_id" ]] || fail "the refusal did not come"
press Return
wait_window_closed "$refusal_id" "$other_version_title"
prompt_id=$(activate_window "$other_version_title")
# Cancel: the laptop's version is kept aside as a conflict copy.
press Escape
wait_window_closed "$prompt_id" "$other_version_title"
answer_message "$merged_title"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing"
expect_stored_password kxpwfl.ene "$desk_password"
conflict_list=$(one_file 'kxplst-conflict-*.ene')
conflict_password=$(one_file 'kxpwfl-conflict-*.ene')
expect_stamped "$conflict_list" kxplst-conflict- .ene
[[ ${conflict_list#kxplst} == "${conflict_password#kxpwfl}" ]] || fail "$conflict_list and $conflict_password differ in their stamps"
cmp -s "$app/$conflict_list" "$laptop_list" || fail "$conflict_list is not the laptop's list"
cmp -s "$app/$conflict_password" "$laptop_password_file" || fail "$conflict_password is not the laptop's password file"
expect_data_files kxplst.ene kxpwfl.ene "$conflict_list" "$conflict_password"

begin "1b: the next start opens the list with the desk's password and offers the conflict copy"
start_program
activate_window "$unlock_title" >/dev/null
type_text "$desk_password"
press Tab space
activate_window "$conflict_title" >/dev/null
press Return
answer_message "$merged_title"
expect_window_gone "$unlock_title"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing" "$laptop_listing"
expect_stored_password kxpwfl.ene "$desk_password"
list_backup=$(one_file 'kxplst-backup-*.ene')
password_backup=$(one_file 'kxpwfl-backup-*.ene')
cmp -s "$app/$list_backup" "$laptop_list" || fail "$list_backup is not the conflict copy as it was"
cmp -s "$app/$password_backup" "$laptop_password_file" || fail "$password_backup is not the copy's password file"
expect_data_files kxplst.ene kxpwfl.ene "$list_backup" "$password_backup"

begin "1b: the same arrival answered with the laptop's password: merged, and the list goes on under it"
use_folder live-adopt desk
start_program "$long_quiet"
unlock "$desk_password"
add_listing "$typed_listing"
arrives "$laptop_list" kxplst.ene
arrives "$laptop_password_file" kxpwfl.ene
prompt_id=$(activate_window "$other_version_title")
type_text "$laptop_password"
press Return
wait_window_closed "$prompt_id" "$other_version_title"
answer_message "$merged_title"
lock_and_close
expect_list_file kxplst.ene "$laptop_password" "$desk_listing" "$desk_second_listing" "$typed_listing" "$laptop_listing"
expect_stored_password kxpwfl.ene "$laptop_password"
expect_data_files kxplst.ene kxpwfl.ene
start_program
unlock "$laptop_password"
lock_and_close

begin "2: only the laptop's password file arrives while the list is open: kept aside, the list stays under the desk's password"
use_folder password-file-alone desk
start_program
unlock "$desk_password"
add_listing "$typed_listing"
arrives "$laptop_password_file" kxpwfl.ene
prompt_id=$(activate_window "$other_version_title")
# The user does not know that password: Cancel.
press Escape
wait_window_closed "$prompt_id" "$other_version_title"
answer_message "$merged_title"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing"
expect_stored_password kxpwfl.ene "$desk_password"
conflict_password=$(one_file 'kxpwfl-conflict-*.ene')
cmp -s "$app/$conflict_password" "$laptop_password_file" || fail "$conflict_password is not the laptop's password file"
expect_data_files kxplst.ene kxpwfl.ene "$conflict_password"
start_program
unlock "$desk_password"
lock_and_close
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing"
expect_stored_password kxpwfl.ene "$desk_password"

begin "2: the laptop's password file written in place, seen only by Lock/Close"
use_folder password-file-in-place desk
# The folder is looked at only after a long quiet time: the save after the
# change below renames the list file, and a look that follows it would see
# the password file before Lock/Close does.
start_program VELLAMAR_QUIET_INTERVAL_MS=600000
unlock "$desk_password"
add_listing "$typed_listing"
# The same file, its bytes replaced, as a network share writes: no name in
# the folder changes, so only the check before the save sees it.
cat "$laptop_password_file" >"$app/kxpwfl.ene"
activate_window "$list_title" >/dev/null
press alt+l
prompt_id=$(activate_window "$other_version_title")
press Escape
wait_window_closed "$prompt_id" "$other_version_title"
answer_message "$merged_title"
answer_bye
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing"
expect_stored_password kxpwfl.ene "$desk_password"
conflict_password=$(one_file 'kxpwfl-conflict-*.ene')
cmp -s "$app/$conflict_password" "$laptop_password_file" || fail "$conflict_password is not the laptop's password file"
expect_data_files kxplst.ene kxpwfl.ene "$conflict_password"
start_program
unlock "$desk_password"
lock_and_close

begin "3: a desk with strong protection"
use_folder strong
start_program
choose_protection strong
activate_window "$strong_setup_title" >/dev/null
type_text "$strong_password"
press Tab
type_text "$strong_password"
press Return
activate_window "$list_title" >/dev/null
expect_window_gone "$strong_setup_title"
add_listing "$strong_listing"
lock_and_close
expect_vault kxplst.vault "$strong_password" "$strong_listing"

begin "3a: a vault cut to 80 bytes arrives while a dialog is open; the idle lock keeps it aside and saves"
use_folder damaged-idle strong
start_program
unlock "$strong_password"
choose_from_menu t o
activate_window "Options" >/dev/null
# From the clipboard box to the idle box: lock when left alone for a minute.
press Tab ctrl+a
type_text "1"
press Return
expect_window_gone "Options"
add_listing "$idle_listing"
# A listing half typed when the user walked away.
activate_window "$list_title" >/dev/null
press space
activate_window "$add_title" >/dev/null
type_text "half.typed.example"
head -c 80 "$app/kxplst.vault" >"$tmp/cut-to-80.vault"
arrives "$tmp/cut-to-80.vault" kxplst.vault
# Nobody answers: the list locks after a minute and the unlock dialog is back.
for _ in $(seq 900); do
  program_running || fail "the program ended instead of locking"
  [[ -z $(visible_window "$list_title") && -n $(visible_window "$unlock_title") ]] && break
  sleep 0.1
done
[[ -z $(visible_window "$list_title") ]] || fail "the list did not lock when left alone"
# The save of the idle lock met the damaged vault, and had nobody to tell.
grep -q 'replaced by a damaged version' "$tmp/vellamar-run$run.log" \
  || fail "the idle lock's save did not meet the damaged vault"
damaged=$(one_file 'kxplst-damaged-*.vault')
expect_stamped "$damaged" kxplst-damaged- .vault
cmp -s "$app/$damaged" "$tmp/cut-to-80.vault" || fail "$damaged is not the damaged vault as it arrived"
expect_vault kxplst.vault "$strong_password" "$strong_listing" "$idle_listing"
unlock "$strong_password"
lock_and_close
start_program
unlock "$strong_password"
lock_and_close
expect_vault kxplst.vault "$strong_password" "$strong_listing" "$idle_listing"
expect_data_files kxplst.vault "$damaged" vellamar.ini

begin "3b: the vault cut short in place, seen only by Lock/Close: kept aside, the list saved in its place"
use_folder damaged-close strong
# Looked at only after a long quiet time, as in step 2: the save after the
# change renames the vault, and a look that follows it could see the cut
# before Lock/Close does.
start_program VELLAMAR_QUIET_INTERVAL_MS=600000
unlock "$strong_password"
add_listing "$closing_listing"
size=$(stat -c %s "$app/kxplst.vault")
((size - 10 > 87)) || fail "the vault is too small to be cut short past its header: $size bytes"
truncate -s $((size - 10)) "$app/kxplst.vault"
cp "$app/kxplst.vault" "$tmp/cut-short.vault"
activate_window "$list_title" >/dev/null
press alt+l
answer_message "$merged_title"
answer_bye
damaged=$(one_file 'kxplst-damaged-*.vault')
expect_stamped "$damaged" kxplst-damaged- .vault
cmp -s "$app/$damaged" "$tmp/cut-short.vault" || fail "$damaged is not the damaged vault as it was"
expect_vault kxplst.vault "$strong_password" "$strong_listing" "$closing_listing"
start_program
unlock "$strong_password"
lock_and_close
expect_vault kxplst.vault "$strong_password" "$strong_listing" "$closing_listing"
expect_data_files kxplst.vault "$damaged" vellamar.ini

begin "4: strong protection turned on on the laptop under the same password arrives while the list file is open"
# The laptop sealed the synced list and added a listing.
"$tool" sealvault "$tmp/desk/kxplst.ene" "$desk_password" "$tmp/sealed.vault" || fail "could not seal the laptop's vault"
IFS=$'\t' read -r site user pw <<<"$sealed_laptop_listing"
"$tool" addlisting "$tmp/sealed.vault" "$desk_password" "$tmp/laptop.vault" "$site" "$user" "$pw" \
  || fail "could not add to the laptop's vault"
use_folder strong-elsewhere desk
start_program
unlock "$desk_password"
add_listing "$typed_listing"
# The list file as the desk saved it after the change.
cp "$app/kxplst.ene" "$tmp/desk-with-typed.ene"
arrives "$tmp/laptop.vault" kxplst.vault
answer_message "$merged_title"
activate_window "$list_title" >/dev/null
press alt+l
answer_message "$merged_title"
answer_bye
expect_vault kxplst.vault "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing" \
  "$sealed_laptop_listing"
list_backup=$(one_file 'kxplst-backup-*.ene')
password_backup=$(one_file 'kxpwfl-backup-*.ene')
cmp -s "$app/$list_backup" "$tmp/desk-with-typed.ene" || fail "$list_backup is not the list file as it was"
expect_stored_password "$password_backup" "$desk_password"
expect_data_files kxplst.vault "$list_backup" "$password_backup"
start_program
unlock "$desk_password"
lock_and_close
expect_vault kxplst.vault "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing" \
  "$sealed_laptop_listing"

begin "4: the same, with the pair's removal arriving too"
use_folder strong-elsewhere-removed desk
start_program "$long_quiet"
unlock "$desk_password"
add_listing "$typed_listing"
arrives "$tmp/laptop.vault" kxplst.vault
# The removal follows while the program still waits for the folder to be
# quiet.
rm "$app/kxplst.ene" "$app/kxpwfl.ene"
answer_message "$merged_title"
lock_and_close
expect_vault kxplst.vault "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing" \
  "$sealed_laptop_listing"
expect_data_files kxplst.vault
start_program
unlock "$desk_password"
lock_and_close

begin "5: a lock file of a cloned computer with this host name does not refuse the start"
# A copy running on this machine, without a window, holds its own lock:
# the lock file exactly as it writes it.
cp -a "$tmp/desk" "$tmp/running"
QT_QPA_PLATFORM=offscreen "$tmp/running/vellamar" >"$tmp/running.log" 2>&1 &
running_pid=$!
for _ in $(seq 100); do
  [[ -s $tmp/running/vellamar.lock ]] && break
  sleep 0.1
done
[[ -s $tmp/running/vellamar.lock ]] || fail "the running copy took no lock"
mapfile -t lock_lines <"$tmp/running/vellamar.lock"
say "the lock names: pid ${lock_lines[0]}, program ${lock_lines[1]}, host ${lock_lines[2]}"
[[ ${lock_lines[0]} == "$running_pid" && ${lock_lines[2]} == "$(hostname)" ]] || fail "unexpected lock: ${lock_lines[*]}"
use_folder foreign-lock desk
# Its lock as it stands refuses a second copy: that process runs here.
cp -p "$tmp/running/vellamar.lock" "$app/vellamar.lock"
start_program
answer_message "Vellamar"
expect_exit 1
# The same lock from a clone: the host name and process alike, another
# machine id and boot id.
printf '%s\n' "${lock_lines[0]}" "${lock_lines[1]}" "${lock_lines[2]}" 0123456789abcdef0123456789abcdef \
  00000000-1111-2222-3333-444444444444 >"$app/vellamar.lock"
chmod 600 "$app/vellamar.lock"
start_program
unlock "$desk_password"
mapfile -t taken <"$app/vellamar.lock"
[[ ${taken[0]} == "$app_pid" ]] || fail "the lock was not taken over: ${taken[*]}"
lock_and_close
expect_absent vellamar.lock
stop_process "$running_pid"
running_pid=""
expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing"

# The laptop's pair arrives as in 1b, but its password file well after the
# list, as a slow link may deliver it: once the program has met the list
# alone. Under the desk's password, which the
# password file in place still holds, the laptop's list deciphers to text
# that looks whole but keeps none of the listings last shared: it is kept
# aside, never merged, and once its password file comes the two are kept as
# one conflict pair.
password_file_seconds_later() {
  begin "6: the laptop's password file arrives once the program met its list alone"
  use_folder live-slow desk
  start_program
  unlock "$desk_password"
  add_listing "$typed_listing"
  arrives "$laptop_list" kxplst.ene
  # Met: the list is kept aside, or the program asks or tells about it.
  local met_deadline=$((SECONDS + window_timeout))
  until [[ -n $(cd "$app" && compgen -G 'kxplst-conflict-*.ene') || -n $(visible_window "$other_version_title") \
           || -n $(visible_window "$merged_title") ]]; do
    ((SECONDS < met_deadline)) || fail "the program did not meet the laptop's list"
    program_running || fail "the program ended"
    sleep 0.1
  done
  arrives "$laptop_password_file" kxpwfl.ene
  # However the program meets the two (the list alone first, or both once
  # they are quiet), it ends with the laptop's pair kept aside and the
  # desk's pair written again under the desk's password, which it does
  # only once its note was answered. A question about the laptop's password
  # may come on the way: it is cancelled.
  local id stored deadline=$((SECONDS + 60))
  until [[ -n $(cd "$app" && compgen -G 'kxpwfl-conflict-*.ene') ]] \
    && stored=$(stored_password "$app/kxpwfl.ene") && [[ $stored == "$desk_password" ]] \
    && [[ -z $(visible_window "$other_version_title") && -z $(visible_window "$merged_title") ]]; do
    ((SECONDS < deadline)) || fail "the laptop's pair was not kept aside"
    program_running || fail "the program ended"
    if [[ -n $(visible_window "$other_version_title") ]]; then
      id=$(activate_window "$other_version_title")
      press Escape
      wait_window_closed "$id" "$other_version_title"
    elif [[ -n $(visible_window "$merged_title") ]]; then
      answer_message "$merged_title"
    fi
    sleep 0.1
  done
  lock_and_close
  expect_list_file kxplst.ene "$desk_password" "$desk_listing" "$desk_second_listing" "$typed_listing"
  expect_stored_password kxpwfl.ene "$desk_password"
  conflict_list=$(one_file 'kxplst-conflict-*.ene')
  cmp -s "$app/$conflict_list" "$laptop_list" || fail "$conflict_list is not the laptop's list"
  cmp -s "$app/kxpwfl${conflict_list#kxplst}" "$laptop_password_file" \
    || fail "the laptop's password file is not kept beside $conflict_list"
}
password_file_seconds_later

step="done"
say "PASSED"
