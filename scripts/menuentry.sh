# The desktop's application menu entry of one install, sourced by
# scripts/run. Each install folder has an entry of its own, so a second
# install never replaces the first one's: the default folder's is
# "vellamar.desktop" named "Vellamar", any other's is named after its
# folder and carries a digest of the folder's path in its file name.

# Writes the entry for the program installed in install_dir, made from the
# configured template, into applications_dir; prints the entry's path.
vellamar_menu_entry() {
  local template=$1 install_dir=$2 default_dir=$3 applications_dir=$4 id name
  if [[ $install_dir == "$default_dir" ]]; then
    id=vellamar
    name=Vellamar
  else
    id="vellamar-$(printf '%s' "$install_dir" | sha256sum | cut -c1-12)"
    name="Vellamar ($(basename "$install_dir"))"
  fi
  mkdir -p "$applications_dir"
  # Only the Name line changes; the template's Exec already names this
  # install's program.
  awk -v name="$name" '/^Name=/ && !done {print "Name=" name; done = 1; next} {print}' "$template" \
    >"$applications_dir/$id.desktop"
  chmod 644 "$applications_dir/$id.desktop"
  printf '%s\n' "$applications_dir/$id.desktop"
}
