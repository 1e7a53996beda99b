#!/usr/bin/env bash
# Checks the layers of a source tree: src/core may include only core,
# src/gui only gui and the part of core named below, src/app anything; no
# two folders may include each other, directly or through others; and the
# core library must not link Qt Gui or Qt Widgets.
#
# Usage: check_layers.sh SRC_DIR CORE_LINK_LIBRARIES
set -euo pipefail
src=${1%/}
core_links=${2:-}
status=0
complain() {
  echo "layer rules: $*" >&2
  status=1
}

case ";$core_links;" in
  *Qt6::Gui* | *Qt6::Widgets* | *Qt::Gui* | *Qt::Widgets*)
    complain "vellamar_core links Qt Gui or Widgets ($core_links)" ;;
esac

# What src/gui may include from src/core. The list session is the one
# owner of the open list: what happens to the list and the files beside it
# (storage, formats, merges, backups, the start-up decision) is decided
# behind its face, so gui sees that face and the value types and pure rules
# it hands out, nothing that reads or writes the list's folder itself. The
# transfer headers are here on purpose: an import reads a CSV file the user
# picked and plans it without touching the list (the listings go in through
# the session's change and save), and an export writes the one clear file
# the user asks for, outside the program's folders; neither decides what
# becomes of the list. The options' store owns the options file, not the
# list. A header that ends in "/" allows its whole folder. A new header gui
# needs is added here on purpose.
gui_may_use_from_core=(
  core/session/listsession.h
  core/session/listdocument.h
  core/session/sessionlock.h
  core/listings/listing.h
  core/listings/listingrules.h
  core/listings/listingchoice.h
  core/listings/listingsearch.h
  core/listings/webaddress.h
  core/listings/passwordgenerator.h
  core/masterpassword/passwordrules.h
  core/masterpassword/passwordstrength.h
  core/crypto/secretbytes.h
  core/crypto/secrettext.h
  core/filesystem/storageresult.h
  core/options/options.h
  core/options/optionsstore.h
  core/text/
  core/transfer/csvexport.h
  core/transfer/csvreader.h
  core/transfer/importformats.h
  core/transfer/importplan.h
  core/transfer/importsource.h
)

# The face hands out value types whose headers come with it, and with them
# the code behind it: a gui file could call the list format or the merge
# without including them. So gui may not call into the modules behind the
# face either; the value helpers it may call on what the session returned
# are named here.
behind_the_face='ListFile|ListMerge|ListBackups|VaultList|DataFiles|VaultPayload|SafeWrite|PairedCommit|FolderPlatform|ReadBounds|FileCipher|FileIdentity|Vault|StrongProtection|WeakBackups|SetupStore|StrongSetup|VaultUpgrade|PasswordChange|Startup|OwnCopies|SyncConflicts|CopyInspection|OtherVersion'
gui_may_call=(
  WeakBackups::names
  WeakBackups::take
)

# One pass over every include of the tree: awk prints each broken rule as
# "rule ..." and each include from one folder into another as "pair FROM TO".
found=$(mktemp)
trap 'rm -f "$found" "$found.pairs" "$found.loop"' EXIT
find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 -r awk -v src="$src" -v allowed="${gui_may_use_from_core[*]}" \
  -v behind="$behind_the_face" -v callable="${gui_may_call[*]}" '
  BEGIN {
    split(allowed, list, " "); for (i in list) gui_allowed[list[i]] = 1
    split(callable, list, " "); for (i in list) gui_callable[list[i]] = 1
    call_pattern = "(^|[^A-Za-z0-9_:])(" behind ")::[a-z][A-Za-z0-9_]*[ \t]*\\("
  }
  FNR == 1 {
    relative = substr(FILENAME, length(src) + 2)
    layer = relative
    sub(/\/.*/, "", layer)
  }
  # A call, outside an include or a comment line, of a function behind the face.
  layer == "gui" && !/^[ \t]*(\/\/|#)/ {
    rest = $0
    while (match(rest, call_pattern)) {
      called = substr(rest, RSTART, RLENGTH)
      rest = substr(rest, RSTART + RLENGTH)
      sub(/^[^A-Z]*/, "", called)
      sub(/[ \t]*\($/, "", called)
      if (!(called in gui_callable))
        print "rule " relative " calls " called ": gui leaves what becomes of the list to the session"
    }
  }
  function gui_may_use(header,   dir) {
    if (header in gui_allowed) return 1
    for (dir = folder(header); dir != "."; dir = folder(dir))
      if ((dir "/") in gui_allowed) return 1
    return 0
  }
  function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/ {
    included = $0
    sub(/^[^"]*"/, "", included)
    sub(/".*/, "", included)
    to_layer = included
    sub(/\/.*/, "", to_layer)
    if (to_layer != "core" && to_layer != "gui" && to_layer != "app") next
    relative = substr(FILENAME, length(src) + 2)
    layer = relative
    sub(/\/.*/, "", layer)
    if ((layer == "core" && to_layer != "core") || (layer == "gui" && to_layer == "app"))
      print "rule " relative " includes " included ": " layer " may not use " to_layer
    else if (layer == "gui" && to_layer == "core" && !gui_may_use(included))
      print "rule " relative " includes " included ": gui may use of core only the session\047s face and value types"
    from = folder(relative)
    to = folder(included)
    if (from != to) print "pair " from " " to
  }' >"$found"

while IFS= read -r complaint; do
  complain "$complaint"
done < <(sed -n 's/^rule //p' "$found")

# tsort finds any circle among the folders.
sed -n 's/^pair //p' "$found" >"$found.pairs"
if ! tsort "$found.pairs" >/dev/null 2>"$found.loop"; then
  complain "folders include each other: $(grep -v 'input contains a loop' "$found.loop" | sed 's/^tsort: //' | tr '\n' ' ')"
fi
((status == 0)) && echo "layer rules: $src keeps them"
exit "$status"
