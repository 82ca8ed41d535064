#!/usr/bin/env bash
# graincove_scene_info judges a file by its header before reading on: a
# file that is not a scene is refused after its first bytes, and no more is
# read than the header announces (within the 512 MB limit). Run with 256 MB
# of address space, so a tool that read a whole 1 GiB file, or a stream
# without end, fails here instead of refusing.
#   scene_info_test.sh PATH/TO/graincove_scene_info
set -eu
INFO="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Little-endian bytes of an unsigned number: le BYTES VALUE.
le() {
    local n="$2" i
    for ((i = 0; i < $1; i++)); do
        printf "\\$(printf '%03o' $((n & 255)))"
        n=$((n >> 8))
    done
}
# A file header: magic, format version 1, section length, checksum 0.
header() {
    printf 'GCSCENE\000'
    le 4 1
    le 8 "$1"
    le 4 0
}

# refused NAME MESSAGE: the tool, reading stdin's file or stream as
# "$WORK/in", refuses with MESSAGE.
refused() {
    local out
    if out="$( (ulimit -v 262144 && timeout 30 "$INFO" "${3:-/dev/stdin}") 2>&1)"; then
        fail "$1: accepted: $out"
    fi
    grep -qF -- "$2" <<<"$out" || fail "$1: expected \"$2\", got: $out"
    echo "ok: $1: $out"
}

truncate -s 1G "$WORK/zeros"
refused "1 GiB of zeros" "refused: it is not a graincove scene" "$WORK/zeros"
refused "/dev/zero" "refused: it is not a graincove scene" /dev/zero
header 600000000 >"$WORK/huge"
refused "a header past the limit" "more than any scene (512 MB a file)" "$WORK/huge"
{ header 1000; cat /dev/zero; } 2>/dev/null | refused "a stream past its announced end" "refused: it has bytes after its end"
{ header 1000; printf '0123456789'; } | refused "a stream cut short" "refused: it is cut short: 10 of 1000 bytes are there"
header 0 | refused "a header and no sections" "refused: it has no settings section"
refused "a missing file" "cannot open: No such file or directory" "$WORK/nothing"
