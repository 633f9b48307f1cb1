# bash completion for quenvarix-cli
_quenvarix_cli() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    --simulate)
      # A preset name, or a drive model file.
      COMPREPLY=($(compgen -W '$("$1" --presets 2>/dev/null | cut -d" " -f1)' -- "$cur"))
      _filedir
      return
      ;;
    --device)
      # The devices that the program lists, as it names them there.
      COMPREPLY=($(compgen -W '$("$1" --list 2>/dev/null |
        sed -n "s/^ *[0-9]* (\(.*\)) : .*/\1/p")' -- "$cur"))
      return
      ;;
    --drive)
      COMPREPLY=($(compgen -W '$("$1" --list 2>/dev/null |
        sed -n "s/^ *\([0-9][0-9]*\) .*/\1/p")' -- "$cur"))
      return
      ;;
    --replay | --record | --json | --plot | --prometheus | --csv)
      _filedir
      return
      ;;
    --points | --range)
      # A number, or FROM:TO: nothing to offer.
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    # The option lines of --help, each option once.
    COMPREPLY=($(compgen -W '$("$1" --help 2>/dev/null |
      sed -n "s/^  \(--[a-z-]*\).*/\1/p")' -- "$cur"))
  fi
}
complete -F _quenvarix_cli quenvarix-cli
