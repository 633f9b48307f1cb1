#!/usr/bin/env bash
# The bash completion of quenvarix-cli as bash-completion loads it: each
# option of --help once, --help itself, files after the options that take
# one, preset names after --simulate, and after --device and --drive only
# the devices that the program itself lists.
#
# The program is QV_CLI, the completion file QV_COMPLETION.
set -euo pipefail

source "$(dirname "$0")/../support/test_script_lib.sh"

cli=${QV_CLI:?QV_CLI names the program}
completion=${QV_COMPLETION:?QV_COMPLETION names the completion file}
library=/usr/share/bash-completion/bash_completion
[ -r "$library" ] || skip "bash-completion is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/quenvarix-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/files"
# The program, but with a list of its own: the test never opens the
# machine's drives.
cat >"$work/bin/quenvarix-cli" <<SCRIPT
#!/bin/sh
if [ "\$1" = --list ]; then
  printf ' 1 (/dev/sdb) : QVSIM DT7200\\n 2 (/dev/sdd) : \\n'
  exit 0
fi
exec "$cli" "\$@"
SCRIPT
chmod +x "$work/bin/quenvarix-cli"
: >"$work/files/picture.svg"

complete_line() {  # complete_line WORDS...: the offers for the last word
  (cd "$work/files" && PATH="$work/bin:$PATH" bash -c '
    source "$1"
    source "$2"
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _quenvarix_cli quenvarix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$library" "$completion" "$@")
}

options=$(complete_line quenvarix-cli --)
duplicates=$(sort <<<"$options" | uniq -d)
[ -z "$duplicates" ] || fail "options offered twice: $duplicates"
for option in --help --list --replay --json --plot --simulate --device --profile --csv; do
  grep -qx -- "$option" <<<"$options" || fail "$option is not offered: $options"
done
[ "$(complete_line quenvarix-cli --sim)" = --simulate ] || fail "--sim does not become --simulate"
grep -qx 7200 <<<"$(complete_line quenvarix-cli --simulate 72)" ||
  fail "the preset 7200 is not offered after --simulate"
for option in --plot --json --record --replay --csv; do
  [ "$(complete_line quenvarix-cli --simulate 7200 "$option" pic)" = picture.svg ] ||
    fail "no file is completed after $option"
done

# The devices offered are those of the list, nothing else.
offered=$(complete_line quenvarix-cli --device '' | tr '\n' ' ')
[ "$offered" = "/dev/sdb /dev/sdd " ] || fail "--device offers '$offered'"
offered=$(complete_line quenvarix-cli --drive '' | tr '\n' ' ')
[ "$offered" = "1 2 " ] || fail "--drive offers '$offered'"
echo "completion checked"
