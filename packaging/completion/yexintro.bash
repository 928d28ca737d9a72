# bash completion for yexintro and yex-sc5.
# The options and commands are read from the program's own --help each
# time, so they never fall behind it, and so are the recording formats;
# only the other values are here.

# The options (or, with "Subcommands:", the commands) that `PROGRAM [COMMAND]
# --help` lists.
_yexintro_from_help() {  # section program [command]
  local section=$1
  shift
  "$@" --help 2>/dev/null | awk -v want="$section:" '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == want && /^  +[^ ]/ {
      n = split($1, names, ",")
      for (i = 1; i <= n; i++) print names[i]
    }'
}

# The options that take a value (those that --help shows with one, as
# "--baud BPS"), of the program and of the command.
_yexintro_valued() {  # program [command]
  local program=$1
  shift
  { "$program" --help; (($#)) && "$program" "$@" --help; } 2>/dev/null | awk '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && /^  +-/ {
      sub(/^ +/, "")
      sub(/  .*/, "")
      if (split($0, words, " ") < 2) next
      n = split(words[1], names, ",")
      for (i = 1; i <= n; i++) print names[i]
    }'
}

# The values of an option that --help shows with its choices, as
# "--format raw|gif|png".
_yexintro_choices() {  # option program [command]
  local option=$1
  shift
  "$@" --help 2>/dev/null | awk -v option="$option" '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && $1 == option && $2 ~ /[|]/ {
      n = split($2, values, "|")
      for (i = 1; i <= n; i++) print values[i]
    }'
}

# How many words after the command are not options or their values.
_yexintro_operands() {  # program command
  local valued word i count=0 after=
  valued=" $(_yexintro_valued "$1" "$2" | tr '\n' ' ') "
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $after ]]; then
      [[ $word == "$2" ]] && after=1
    elif [[ $word == -* ]]; then
      # bash splits "--baud=9600" into "--baud", "=", "9600".
      if [[ $valued == *" $word "* ]]; then
        [[ ${COMP_WORDS[i + 1]-} == = ]] && ((i += 1))
        ((i += 1))
      fi
    elif [[ $word != = ]]; then
      ((count += 1))
    fi
  done
  printf '%s' "$count"
}

# The command among the words before the cursor, if any.
_yexintro_command() {  # program
  local commands word i
  commands=" $(_yexintro_from_help Subcommands "$1" | tr '\n' ' ') "
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $commands == *" $word "* ]] && { printf '%s' "$word"; return; }
  done
}

_yexintro_files() {  # glob pattern for the extensions, or empty for any file
  local IFS=$'\n'
  if [[ -n $1 ]]; then
    COMPREPLY=($(compgen -f -X "!$1" -- "$cur") $(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
  compopt -o filenames 2>/dev/null
}

_yexintro_folders() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"))
  compopt -o filenames 2>/dev/null
}

_yexintro() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} command
  command=$(_yexintro_command "$program")

  case $prev in
    --effect) COMPREPLY=($(compgen -W "trail wave" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "$(_yexintro_choices --format "$program" record)" -- "$cur")); return ;;
    --palette | --telnet) COMPREPLY=($(compgen -W "auto on off" -- "$cur")); return ;;
    --charset) COMPREPLY=($(compgen -W "cp437 utf-8" -- "$cur")); return ;;
    --terminal-graphics) COMPREPLY=($(compgen -W "auto kitty sixel blocks" -- "$cur")); return ;;
    --picture) _yexintro_files '*.@(sc5|SC5|png|PNG)'; return ;;
    --out)
      # make writes a folder.
      if [[ $command == make ]]; then _yexintro_folders; else _yexintro_files ''; fi
      return ;;
    --frame-log | --info) _yexintro_files ''; return ;;
    --site) _yexintro_folders; return ;;
    --frames)
      [[ $command == record ]] && _yexintro_folders
      return ;;
    --blue | --seed | --heap | --scale | --terminal-fps | --at | --hold-text | --duration | --key-at | --break-at | \
      --baud | --idle | --pause)
      return ;;
  esac

  if [[ $cur == -* ]]; then
    # record, door and make take the intro's options after them too.
    local options
    options=$(_yexintro_from_help Options "$program" ${command:+"$command"})
    [[ $command == record || $command == door || $command == make ]] &&
      options+=$'\n'$(_yexintro_from_help Options "$program")
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$(_yexintro_from_help Subcommands "$program")" -- "$cur"))
  elif [[ $command == door ]] && (($(_yexintro_operands "$program" door) == 0)); then
    # The drop file, or the node directory that holds it.
    _yexintro_files ''
  fi
}

_yex_sc5() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local program=${COMP_WORDS[0]} command
  command=$(_yexintro_command "$program")

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_yexintro_from_help Options "$program" ${command:+"$command"})" -- "$cur"))
    return
  fi
  # The files each command reads, then writes.
  local i words=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} != -* ]] && ((words++))
  done
  case $command:$words in
    :*) COMPREPLY=($(compgen -W "$(_yexintro_from_help Subcommands "$program")" -- "$cur")) ;;
    from-png:1) _yexintro_files '*.@(png|PNG)' ;;
    from-png:2) _yexintro_files '*.@(sc5|SC5)' ;;
    to-png:1 | info:1) _yexintro_files '*.@(sc5|SC5)' ;;
    to-png:2) _yexintro_files '*.@(png|PNG)' ;;
  esac
}

complete -F _yexintro yexintro
complete -F _yex_sc5 yex-sc5
