#!/usr/bin/env bash
# Makes a program's manual page (PAGE, and PAGE.gz compressed as Debian wants it) and its bash completion
# from desktop/man/NAME.roff and what the program prints for --help, so that the three say the same:
# make_manpage.sh PROGRAM NAME SUMMARY MANPAGE COMPLETION [HELP ARGUMENTS...] (the help arguments default
# to --help). The page is NAME, then the sections of NAME.roff (SYNOPSIS, DESCRIPTION, FILES,
# ENVIRONMENT, EXIT STATUS, EXAMPLES, SEE ALSO) with the help text as it is printed as OPTIONS in the place
# of its line "@OPTIONS@"; it is dated by the last entry of the package's changelog. The completion offers
# the option words that begin the help's lines (a word ending in ':' carries its value, "-F:FILE"), files
# after an option whose value is a file, and for a program whose help lists "commands:" those commands.
set -euo pipefail
program=$1 name=$2 summary=$3 page=$4 completion=$5
shift 5
[ $# -gt 0 ] || set -- --help
here=$(cd "$(dirname "$0")" && pwd)
sections=$here/man/$name.roff
[ -f "$sections" ] || { echo "make_manpage.sh: $sections is missing" >&2; exit 1; }
grep -qx '@OPTIONS@' "$sections" || { echo "make_manpage.sh: $sections has no @OPTIONS@ line" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In a folder of its own, so that nothing the program might write lands in the build tree; in English.
help=$(cd "$work" && env -u DISPLAY LANG=C LC_ALL=C HOME="$work" XDG_CONFIG_HOME="$work" XDG_STATE_HOME="$work" \
  XDG_DATA_HOME="$work" "$program" "$@")
[ -n "$help" ] || { echo "make_manpage.sh: $program printed no help" >&2; exit 1; }

upper=$(printf '%s' "$name" | tr '[:lower:]-' '[:upper:]-')
version=$(sed -n 's/^project(Rangeguard VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
# The date of the changelog's last entry (" -- NAME <ADDRESS>  Thu, 17 Dec 2026 12:00:00 +0000").
stamp=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$here/debian/changelog.in" | head -1)
date=$(LC_ALL=C date -u -d "$stamp" +%Y-%m-%d)
{
  printf '.TH %s 1 %s "Rangeguard %s" "User Commands"\n' "$upper" "$date" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
  while IFS= read -r line; do
    if [ "$line" = "@OPTIONS@" ]; then
      printf '.SH OPTIONS\nWhat \\fB%s %s\\fR prints:\n.PP\n.nf\n' "$name" "$*"
      # Roff: a backslash is \e; a line starting with a dot or a quote is kept as text by \&.
      printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
      printf '.fi\n'
    else
      printf '%s\n' "$line"
    fi
  done <"$sections"
} >"$page.tmp"
mv "$page.tmp" "$page"
gzip -9nc "$page" >"$page.gz.tmp"
mv "$page.gz.tmp" "$page.gz"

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
