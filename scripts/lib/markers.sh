# Sourced by scripts/bench. markers_replace FILE NAME CONTENT puts the file
# CONTENT between the lines "<!-- bench:NAME begin -->" and
# "<!-- bench:NAME end -->" of FILE, in place of what was there; every byte
# outside them stays as it was. Fails (status 1, FILE untouched) unless each
# marker is there once, the begin before the end.
markers_replace() {
  local file=$1 name=$2 content=$3
  local begin="<!-- bench:$name begin -->" end="<!-- bench:$name end -->"
  local first last marker lines
  for marker in "$begin" "$end"; do
    lines=$(grep -n -x -F -- "$marker" "$file" | cut -d: -f1)
    if [ -z "$lines" ] || [ "$(wc -l <<<"$lines")" -ne 1 ]; then
      echo "$file: expected one line \"$marker\", found $([ -n "$lines" ] && echo "lines" $lines || echo none)" >&2
      return 1
    fi
    if [ "$marker" = "$begin" ]; then first=$lines; else last=$lines; fi
  done
  if [ "$first" -ge "$last" ]; then
    echo "$file: \"$begin\" (line $first) comes after \"$end\" (line $last)" >&2
    return 1
  fi
  local replaced
  replaced=$(mktemp "$file.XXXXXX") || return 1
  {
    head -n "$first" "$file"
    cat "$content"
    # The end marker keeps its own line.
    [ ! -s "$content" ] || [ "$(tail -c 1 "$content" | od -An -c | tr -d ' ')" = '\n' ] || echo
    tail -n "+$last" "$file"
  } >"$replaced" && cat "$replaced" >"$file"
  local status=$?
  rm -f "$replaced"
  return "$status"
}
