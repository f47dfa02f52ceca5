# Sourced by scripts/install-deps: deb-src entries for the machine's own
# Debian sources, which `apt-get source` needs to fetch Debian's source
# packages (the Windows build's SQLite, libpq and OpenSSL).
#
#   apt_has_deb_src          whether apt knows any deb-src entry already
#   apt_deb_src_of FILE      prints FILE's deb entries as deb-src entries, in
#                            its own format (deb822 .sources or one-line .list)
#   apt_write_deb_src [SUDO...]
#                            writes them, for Debian's own sources list, into
#                            $apt_deb_src_file (a file of this project's name)

apt_etc=/etc/apt
apt_deb_src_file=""

# From the files themselves: asking apt (apt-get indextargets) reads its whole
# cache and takes seconds.
apt_has_deb_src() {
  local lists=("$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list) parts=("$apt_etc"/sources.list.d/*.sources)
  grep -qsE '^[[:space:]]*deb-src[[:space:]]' "${lists[@]}" ||
    grep -qsiE '^types:.*[[:space:]]deb-src([[:space:]]|$)' "${parts[@]}"
}

apt_deb_src_of() {
  case $1 in
    *.sources)
      # One stanza per paragraph: those that name the deb type come out
      # with deb-src alone; the rest (a disabled one, a deb-src one) do not.
      awk 'BEGIN { RS = "" }
        {
          n = split($0, lines, "\n")
          keep = 0; out = ""
          for (i = 1; i <= n; i++) {
            line = lines[i]
            if (line ~ /^[Tt]ypes:/) {
              if ((" " substr(line, 7) " ") ~ /[ \t]deb[ \t]/) keep = 1
              line = "Types: deb-src"
            } else if (line ~ /^[Ee]nabled:[ \t]*no[ \t]*$/) {
              keep = -1
            }
            out = out (out == "" ? "" : "\n") line
          }
          if (keep == 1) printf "%s%s\n", (copied++ ? "\n" : ""), out
        }' "$1"
      ;;
    *)
      sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$1"
      ;;
  esac
}

apt_write_deb_src() {
  local from entries
  if [ -f "$apt_etc/sources.list.d/debian.sources" ]; then
    from="$apt_etc/sources.list.d/debian.sources"
    apt_deb_src_file="$apt_etc/sources.list.d/multiplayer-deb-src.sources"
  else
    from="$apt_etc/sources.list"
    apt_deb_src_file="$apt_etc/sources.list.d/multiplayer-deb-src.list"
  fi
  [ -f "$from" ] || { echo "no $from to copy as deb-src" >&2; return 1; }
  entries=$(apt_deb_src_of "$from") || return 1
  if [ -z "$entries" ]; then
    echo "no deb entry in $from to copy as deb-src" >&2
    return 1
  fi
  printf '# deb-src for the Debian sources of %s, written by multiplayer'"'"'s scripts/install-deps\n%s\n' \
    "$from" "$entries" | "$@" tee "$apt_deb_src_file" >/dev/null
}
