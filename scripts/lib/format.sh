# Sourced by scripts/test. format_check ROOT fails (status 1, naming the
# files) when a C++ file git tracks under ROOT is not as clang-format, with
# ROOT's .clang-format, would write it.
format_check() {
  local root=$1 sources
  mapfile -t sources < <(git -C "$root" ls-files '*.cpp' '*.h')
  [ ${#sources[@]} -gt 0 ] || return 0
  (cd "$root" && clang-format --dry-run --Werror "${sources[@]}") || {
    echo "Not clang-format clean (see above): run clang-format -i on those files." >&2
    return 1
  }
}
