#!/usr/bin/env bash
# Runs a compile through the compiler cache (ccache), keyed so that a clone in
# another folder is served from what a previous clone compiled.
#   ccache-launch.sh SOURCE_DIR COMPILER ARGS...
#
# The one thing ccache can't key that way is clang's precompiled header: clang
# writes the folder it was built in into it (so it is built in each clone, not
# cached), and ccache keys every file that uses it by its bytes. With
# pch_external_checksum (CCACHE_PCH_EXTSUM), ccache hashes a ".sum" file
# beside the header instead, so after building a precompiled header this
# writes one: a digest of everything that went into it (the compile command
# and every header it read, by content and by path, with the source folder's
# own path taken out), which is the same in every clone.
set -uo pipefail
source_dir=$1
shift
export CCACHE_BASEDIR=$source_dir CCACHE_NOHASHDIR=true CCACHE_INODECACHE=true CCACHE_PCH_EXTSUM=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# ccache makes paths below the source folder relative, but not those it
# can't see as paths, such as the header that follows -Xclang -include.
args=()
for arg in "$@"; do args+=("${arg#"$PWD"/}"); done
output="" depfile=""
for ((i = 0; i < ${#args[@]} - 1; i++)); do
  case ${args[i]} in
    -o) output=${args[i + 1]} ;;
    -MF) depfile=${args[i + 1]} ;;
  esac
done

# A precompiled header is built here, never taken from the cache: the one a
# clone in another folder left there names that folder's header, and clang
# refuses it once that folder is gone. It takes seconds; the files that use
# it still come from the cache, keyed by the ".sum" below.
if [[ $output == *.pch ]]; then
  "${args[@]}"
else
  ccache "${args[@]}"
fi
status=$?
[ $status -eq 0 ] || exit $status
[[ $output == *.pch && -n $depfile && -f $depfile ]] || exit 0

# The headers the depfile names (after "target:"), each with its content.
headers=$(sed -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed -e '1,/:$/d' -e '/^$/d' | sort -u)
{
  printf '%s\n' "${args[@]}"
  while IFS= read -r header; do
    [ -f "$header" ] || continue
    printf '%s %s\n' "$header" "$(sed -e "s#$source_dir#.#g" "$header" | sha256sum | cut -d' ' -f1)"
  done <<<"$headers"
} | sed -e "s#$source_dir#.#g" | sha256sum | cut -d' ' -f1 >"$output.sum.tmp" && mv "$output.sum.tmp" "$output.sum"
exit 0
