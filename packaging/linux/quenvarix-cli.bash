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
      # Whole disks, without loop and optical devices.
      COMPREPLY=($(compgen -W '$(lsblk -dnpo NAME -e 7,11 2>/dev/null)' -- "$cur"))
      return
      ;;
    --replay | --record | --json | --prometheus)
      _filedir
      return
      ;;
    --drive)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '$(_parse_help "$1")' -- "$cur"))
  fi
}
complete -F _quenvarix_cli quenvarix-cli
