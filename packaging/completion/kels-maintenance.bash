# bash completion of bootrom-classify and wex2-host, installed under each tool's name so
# that bash-completion loads it when either is completed first.
#
# The options are read from the tool's own --help, and the words of bootrom-classify's
# options that take one of a few from its --values-of NAME (each once per shell and
# program), so a new option or word completes without a change here. Known here: which
# options take one of a few, and what kind of argument the others take (files, folders,
# serial ports, read from bootrom-classify --list-ports).

# _kels_options PROGRAM: every option PROGRAM --help lists, one a line, those that take
# a value marked with a trailing space ("--serial ").
_kels_options() {
  local key
  key=$(printf '%s' "$1" | tr -c 'A-Za-z0-9' _)
  local cached=_kels_options_$key
  if [[ -z ${!cached+set} ]]; then
    local listed
    listed=$("$1" --help 2>/dev/null | awk '
      /^Options:$/ { inside = 1; next }
      inside && /^$/ { exit }
      inside && /^  -/ {
        names = $1
        value = substr($0, 3 + length(names), 2) ~ /^ [^ ]/
        n = split(names, each, ",")
        for (i = 1; i <= n; i++) print each[i] (value ? " " : "")
      }')
    printf -v "$cached" '%s' "$listed"
  fi
  printf '%s\n' "${!cached}"
}

# _kels_words PROGRAM OPTION: the words OPTION takes, one a line, as PROGRAM lists them.
_kels_words() {
  local key
  key=$(printf '%s %s' "$1" "$2" | tr -c 'A-Za-z0-9' _)
  local cached=_kels_words_$key
  if [[ -z ${!cached+set} ]]; then
    local listed
    listed=$("$1" --values-of "${2#--}" 2>/dev/null)
    printf -v "$cached" '%s' "$listed"
  fi
  printf '%s\n' "${!cached}"
}

# _kels_reply_words PROGRAM OPTION WORD: COMPREPLY gets OPTION's words that start with WORD.
_kels_reply_words() {
  local words=()
  mapfile -t words < <(_kels_words "$1" "$2")
  _kels_reply "$3" "${words[@]}"
}

# _kels_reply WORD CANDIDATE...: COMPREPLY gets the candidates that start with WORD.
_kels_reply() {
  local word=$1 candidate
  shift
  for candidate in "$@"; do
    [[ $candidate == "$word"* ]] && COMPREPLY+=("$candidate")
  done
}

# _kels_paths -f|-d WORD: files (and folders) or folders only, that start with WORD.
_kels_paths() {
  compopt -o filenames 2>/dev/null
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "$1" -- "$2")
}

# The serial ports bootrom-classify lists, by name and by their stable by-id path.
_kels_serial_ports() {
  local line ports=()
  while IFS= read -r line; do
    ports+=("${line%%: *}")
    [[ $line =~ by-id\ ([^ ,]+) ]] && ports+=("${BASH_REMATCH[1]}")
  done < <("$1" --list-ports 2>/dev/null)
  _kels_reply "$2" "${ports[@]}"
}

# _kels_complete_option PROGRAM OPTION WORD: completes the value of OPTION; fails when
# OPTION takes none.
_kels_complete_option() {
  local program=$1 option=$2 word=$3
  case ${program##*/}:$option in
    bootrom-classify:--report | bootrom-classify:--summary)
      # A form, or the first FILE (the form left out).
      _kels_reply_words "$program" "$option" "$word"
      _kels_paths -f "$word" ;;
    bootrom-classify:--format | bootrom-classify:--lines | bootrom-classify:--color | \
      bootrom-classify:--colour | bootrom-classify:--prefix | bootrom-classify:--baud | \
      bootrom-classify:--table)
      _kels_reply_words "$program" "$option" "$word" ;;
    bootrom-classify:--serial) _kels_serial_ports "$program" "$word" ;;
    bootrom-classify:-r | bootrom-classify:--recursive) _kels_paths -d "$word" ;;
    bootrom-classify:-o | bootrom-classify:--output | bootrom-classify:--save) _kels_paths -f "$word" ;;
    wex2-host:--scenario)
      _kels_reply "$word" -
      _kels_paths -f "$word" ;;
    wex2-host:--module) _kels_reply "$word" KELS_MAINTENANCE ;;
    *)
      # An option of PROGRAM that takes a value not known here (a number, a regex).
      _kels_options "$program" | grep -qxF -- "$option " || return 1 ;;
  esac
  return 0
}

_kels_complete() {
  local program=$1 word=${COMP_WORDS[COMP_CWORD]} before=
  ((COMP_CWORD > 0)) && before=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # "--lines=ex": bash splits at '=', so the option is two words back.
  if [[ $word == "=" ]]; then
    word="" before=${COMP_WORDS[COMP_CWORD - 1]}
  elif [[ $before == "=" ]] && ((COMP_CWORD > 1)); then
    before=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  if [[ $before == -* ]] && _kels_complete_option "$program" "$before" "$word"; then
    return 0
  fi
  if [[ $word == -* ]]; then
    local options=()
    mapfile -t options < <(_kels_options "$program" | sed 's/ $//')
    _kels_reply "$word" "${options[@]}"
    return 0
  fi
  _kels_paths -f "$word"
}

complete -F _kels_complete bootrom-classify wex2-host
