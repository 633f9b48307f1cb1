#!/usr/bin/env bash
# Fails, listing each one, on an include that reaches from a folder into one
# above it: check-layers.sh [ROOT]. Each folder may include itself and the
# folders below it:
#   platform -> drive -> probe -> estimate -> ui
#   platform -> crash -> ui
# tests/, bench/ and tools/ may include anything, so they are not read.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

declare -A below=(
  [platform]=""
  [drive]="platform"
  [probe]="platform drive"
  [estimate]="platform drive probe"
  [crash]="platform"
  [ui]="platform drive probe estimate crash"
)
# Folders of the tree that an include may name; the layers and the free ones.
known="platform drive probe estimate crash ui tests bench tools"

cd "$root"
violations=0
for layer in platform drive probe estimate crash ui; do
  [[ -d $layer ]] || continue
  allowed=" $layer ${below[$layer]} "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^/">]+)\/.*/\1/' <<<"$text")
    [[ " $known " == *" $target "* ]] || continue
    [[ $allowed == *" $target "* ]] && continue
    echo "$file:$line: $layer/ includes from $target/: ${text#"${text%%#*}"}"
    violations=$((violations + 1))
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
             --include='*.cc' --include='*.c' --include='*.rc' --include='*.in' \
             '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^/">]+/' "$layer" | sort)
done

if ((violations > 0)); then
  echo "check-layers: $violations include(s) reach a higher folder" >&2
  exit 1
fi
echo "check-layers: no include reaches a higher folder"
