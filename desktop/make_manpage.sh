#!/usr/bin/env bash
# Makes a program's manual page and its bash completion from what the program prints for --help, so
# that the three say the same: make_manpage.sh PROGRAM NAME SUMMARY MANPAGE COMPLETION [HELP ARGUMENTS...]
# (the help arguments default to --help). The page holds the help text as it is printed; the completion
# offers the option words that begin its lines (a word ending in ':' carries its value, "-F:FILE"), files
# after an option whose value is a file, and for a program whose help lists "commands:" those commands.
set -euo pipefail
program=$1 name=$2 summary=$3 page=$4 completion=$5
shift 5
[ $# -gt 0 ] || set -- --help
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In a folder of its own, so that nothing the program might write lands in the build tree; in English.
help=$(cd "$work" && env -u DISPLAY LANG=C LC_ALL=C HOME="$work" XDG_CONFIG_HOME="$work" XDG_STATE_HOME="$work" \
  XDG_DATA_HOME="$work" "$program" "$@")
[ -n "$help" ] || { echo "make_manpage.sh: $program printed no help" >&2; exit 1; }

upper=$(printf '%s' "$name" | tr '[:lower:]-' '[:upper:]-')
version=$(sed -n 's/^project(Rangeguard VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
{
  printf '.TH %s 1 "" "Rangeguard %s" "User Commands"\n' "$upper" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
  printf '.SH DESCRIPTION\nWhat \\fB%s %s\\fR prints:\n.PP\n.nf\n' "$name" "$*"
  # Roff: a backslash is \e; a line starting with a dot or a quote is kept as text by \&.
  printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
  printf '.fi\n.SH SEE ALSO\nThe user manual, \\fIshare/rangeguard/Manual/Rangeguard_EN.html\\fR (in French\n'
  printf '\\fIRangeguard_FR.html\\fR) beside the programs'"'"' \\fIbin/\\fR folder, and the Help menu of the map window.\n'
} >"$page.tmp"
mv "$page.tmp" "$page"

# The option words: those that begin a line of the help ("-d", "-f:GR" as "-f:", "-FR, -EN" as both),
# and whether one takes the next word as its value ("-I file", "--answers FILE").
opts=() file_opts=() commands=()
in_commands=0
while IFS= read -r line; do
  if [ "$line" = "commands:" ]; then in_commands=1; continue; fi
  if [ "$in_commands" = 1 ]; then
    [[ $line =~ ^\ +([a-z][a-z0-9-]*) ]] && commands+=("${BASH_REMATCH[1]}")
    continue
  fi
  rest=${line#"${line%%[! ]*}"}
  while [[ $rest =~ ^(-[-A-Za-z0-9]*)(:[A-Za-z]*)?(,?)\ (.*)$ ]] || [[ $rest =~ ^(-[-A-Za-z0-9]*)(:[A-Za-z]*)?()$ ]]; do
    word=${BASH_REMATCH[1]}
    [ -n "${BASH_REMATCH[2]}" ] && word+=":"
    opts+=("$word")
    after=${BASH_REMATCH[4]:-}
    if [ -n "${BASH_REMATCH[3]}" ]; then rest=$after; continue; fi
    # "-I file     the settings file": a value word, then two blanks or more.
    [[ $after =~ ^[A-Za-z]+\ \ \  ]] && file_opts+=("$word")
    break
  done
done <<<"$help"

fn="_$(printf '%s' "$name" | tr -c '[:alnum:]\n' '_')"
{
  printf '# bash completion of %s, made from its --help (desktop/make_manpage.sh)\n' "$name"
  printf '%s() {\n' "$fn"
  printf '    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n'
  if [ ${#file_opts[@]} -gt 0 ]; then
    printf '    case "$prev" in\n        %s)\n' "$(IFS='|'; printf '%s' "${file_opts[*]}")"
    printf '            compopt -o filenames; COMPREPLY=($(compgen -f -- "$cur")); return ;;\n    esac\n'
  fi
  if [ ${#commands[@]} -gt 0 ]; then
    printf '    if [ "$COMP_CWORD" -eq 1 ]; then COMPREPLY=($(compgen -W "%s" -- "$cur")); return; fi\n' "${commands[*]}"
  fi
  printf '    if [[ $cur == -* ]]; then\n'
  printf '        COMPREPLY=($(compgen -W "%s" -- "$cur"))\n' "${opts[*]}"
  printf '        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace\n'
  printf '        return\n    fi\n'
  printf '    compopt -o filenames; COMPREPLY=($(compgen -f -- "$cur"))\n}\n'
  printf 'complete -F %s %s\n' "$fn" "$name"
} >"$completion.tmp"
mv "$completion.tmp" "$completion"
