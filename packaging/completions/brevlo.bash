# bash completion for brevlo(1)

_brevlo() {
  local cur prev words cword
  _init_completion || return

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      map | mcp | help)
        command=${words[i]}
        break
        ;;
    esac
  done

  case $command in
    "")
      COMPREPLY=($(compgen -W 'map mcp help -h --help' -- "$cur"))
      ;;
    help)
      COMPREPLY=($(compgen -W 'map mcp help' -- "$cur"))
      ;;
    mcp)
      COMPREPLY=($(compgen -W '-h --help' -- "$cur"))
      ;;
    map)
      case $prev in
        -p | --path)
          _filedir -d
          return
          ;;
        --focus)
          _filedir
          return
          ;;
        -b | --budget | --mentions)
          return
          ;;
        --ranking)
          COMPREPLY=($(compgen -W 'declarations references' -- "$cur"))
          return
          ;;
        --format)
          COMPREPLY=($(compgen -W 'json outline' -- "$cur"))
          return
          ;;
        --languages)
          local languages="all typescript javascript python rust go java c cpp csharp ruby php"
          local prefix=""
          [[ $cur == *,* ]] && prefix=${cur%,*},
          COMPREPLY=($(compgen -P "$prefix" -W "$languages" -- "${cur##*,}"))
          compopt -o nospace
          return
          ;;
      esac
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-p --path -j --json -b --budget -h --help --focus --mentions --ranking --languages --format' \
          -- "$cur"))
      else
        _filedir -d
      fi
      ;;
  esac
} &&
  complete -F _brevlo brevlo
