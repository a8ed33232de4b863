#!/usr/bin/env bash
# Completes each line of LINES (the command line up to the cursor) with the bash completion
# file, driving its function through COMP_WORDS and COMP_CWORD as bash does, and prints the
# words offered for each line on one line.
# usage: complete_bash.sh COMPLETION_FILE LINES DIR (file names are completed in DIR)
set -u
source "$1"
# compopt works only while readline runs a completion. Record what the script asks for; when it
# asks for readline's own file names, list them as readline does for the word after the last
# break character ('=' included), unquoted, by prefix, without pathname expansion.
compopt() {
  [[ " $* " == *" -o default "* ]] && file_names=1
  return 0
}
lines=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
cd "$3" || exit 1
while IFS= read -r line || [[ -n $line ]]; do
  # bash splits words at blanks and hands '=' over as a word of its own.
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  file_names=0
  _qv_cli qv-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if ((file_names)) && ((${#COMPREPLY[@]} == 0)); then
    cur=${COMP_WORDS[COMP_CWORD]}
    [[ $cur == = ]] && cur=''
    cur=${cur#[\"\']}  # readline takes quotes and backslashes off before it looks
    cur=${cur//\\/}
    while IFS= read -r name; do COMPREPLY+=("$name"); done < <(compgen -f -- "$cur")
  fi
  echo "${COMPREPLY[*]}"
done <"$lines"
