#!/usr/bin/env bash
# Lists every project include of src/ against the floor order and fails on
# an include that reaches up from a lower folder to a higher one.
#   elements < core < physics < solver < chemistry < simulation
#            < platform < rendering < controls < app
# Run from anywhere; prints the offending lines (and, with -v, every include).
set -euo pipefail
cd "$(dirname "$0")/../src"
floors=(elements core physics solver chemistry simulation platform rendering controls app)
declare -A rank
for i in "${!floors[@]}"; do rank[${floors[$i]}]=$i; done

verbose=0
[ "${1:-}" = "-v" ] && verbose=1
bad=0
while IFS= read -r file; do
  folder=${file%%/*}
  if [ -z "${rank[$folder]+x}" ]; then
    echo "$file: folder '$folder' has no place in the floor order"
    bad=1
    continue
  fi
  while IFS=: read -r line target; do
    to=${target%%/*}
    if [ -z "${rank[$to]+x}" ]; then
      echo "$file:$line: includes \"$target\" from unknown folder '$to'"
      bad=1
    elif [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
      echo "$file:$line: $folder (floor ${rank[$folder]}) includes \"$target\" from $to (floor ${rank[$to]})"
      bad=1
    elif [ "$verbose" = 1 ]; then
      echo "$file:$line: $folder -> $to"
    fi
  done < <(grep -n -o -E '^#include "[^"]+"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)"/\1:\2/')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##' | sort)
if [ "$bad" = 0 ]; then echo "floors: every include of src/ stays on its floor or reaches down"; fi
exit "$bad"
