#!/usr/bin/env bash
# Each install folder gets a menu entry of its own: the default folder's is
# the plain "Vellamar", another's is named after its folder and never
# replaces the first one's; every entry is a valid desktop entry.
#
# Usage: test_menuentry.sh SOURCE_DIR TEMPLATE DESKTOP_FILE_VALIDATE
set -euo pipefail
source_dir=$1 template=$2 validate=$3
source "$source_dir/scripts/menuentry.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

apps="$tmp/applications"
default_entry=$(vellamar_menu_entry "$template" /home/u/.local/share/vellamar /home/u/.local/share/vellamar "$apps")
second_entry=$(vellamar_menu_entry "$template" /opt/tries/vellamar-two /home/u/.local/share/vellamar "$apps")
third_entry=$(vellamar_menu_entry "$template" /srv/other/vellamar-two /home/u/.local/share/vellamar "$apps")

[[ $default_entry == "$apps/vellamar.desktop" ]] || fail "the default install's entry is $default_entry"
[[ $second_entry != "$default_entry" && $third_entry != "$second_entry" ]] \
  || fail "two installs share an entry: $default_entry $second_entry $third_entry"
[[ $(ls "$apps" | wc -l) -eq 3 ]] || fail "expected three entries: $(ls "$apps")"
grep -qx 'Name=Vellamar' "$default_entry" || fail "the default entry is not named Vellamar"
grep -qx 'Name=Vellamar (vellamar-two)' "$second_entry" || fail "the second entry is not named after its folder"
for entry in "$default_entry" "$second_entry" "$third_entry"; do
  [[ $(grep -c '^Name=' "$entry") -eq 1 ]] || fail "$entry has more than one name"
  diff <(grep -v '^Name=' "$template") <(grep -v '^Name=' "$entry") >/dev/null || fail "$entry differs beyond its name"
  output=$("$validate" "$entry" 2>&1) || fail "$entry is not valid: $output"
  [[ -z $output ]] || fail "$entry: $output"
done
# Installing again writes the same entry, not another.
again=$(vellamar_menu_entry "$template" /opt/tries/vellamar-two /home/u/.local/share/vellamar "$apps")
[[ $again == "$second_entry" && $(ls "$apps" | wc -l) -eq 3 ]] || fail "a second install of one folder added an entry"
echo "PASSED"
