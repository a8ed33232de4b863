// bash: loaded by bash-completion from share/bash-completion/completions, or sourced by hand.
// No associative arrays or mapfile, so it also runs in the bash 3.2 of older macOS.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kBash =
    R"(# bash completion for @prog@. Generated; @prog@ answers completions itself, from its own parser:
#   @prog@ @complete@ INDEX WORD...  ->  a line of directives (":files", ":prefix=TEXT"), then
#   one candidate a line, with a tab and its help text after it.

# The word as the command will get it, in REPLY: quotes and backslashes taken off as bash takes
# them, nothing expanded (a Tab must never run what the line holds). A quote still open at the
# cursor runs to the end of the word.
_@fn@_unquote() {
  local w=$1 c q='' out='' body='' i=0 n=${#1}
  while ((i < n)); do
    c=${w:i:1}
    i=$((i + 1))
    case $q in
      \') [[ $c == \' ]] && q='' || out+=$c ;;
      \") if [[ $c == \" ]]; then
             q=''
           elif [[ $c == \\ ]] && ((i < n)); then
             # within double quotes a backslash quotes only these; before anything else it stays
             case ${w:i:1} in
               \$ | \` | \" | \\) out+=${w:i:1} ;;
               $'\n') ;;
               *) out+=$c${w:i:1} ;;
             esac
             i=$((i + 1))
           else
             out+=$c
           fi ;;
      \$) if [[ $c == \' ]]; then
             q=''
             _@fn@_ansi_c "$body"
             out+=$REPLY
           else
             body+=$c
             [[ $c == \\ ]] && ((i < n)) && body+=${w:i:1} && i=$((i + 1))
           fi ;;
      *) case $c in
           \') q=\' ;;
           \") q=\" ;;
           \\) ((i < n)) && [[ ${w:i:1} != $'\n' ]] && out+=${w:i:1}
               i=$((i + 1)) ;;
           \$) case ${w:i:1} in
                 \') q=\$ body='' i=$((i + 1)) ;;
                 \") q=\" i=$((i + 1)) ;;
                 *) out+=$c ;;
               esac ;;
           *) out+=$c ;;
         esac ;;
    esac
  done
  if [[ $q == \$ ]]; then
    _@fn@_ansi_c "$body"
    out+=$REPLY
  fi
  REPLY=$out
}

# The text of $'...' in REPLY: its backslash escapes as bash reads them (bash 4.4 and later do
# it themselves; before, printf's %b knows nearly all of them).
_@fn@_ansi_c() {
  if ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
    REPLY=${1@E}
  else
    printf -v REPLY '%b' "$1"
  fi
}

_@fn@() {
  local line=${COMP_LINE:0:COMP_POINT} rest w i head='' row prefix='' REPLY
  local -a words=()
  # bash splits words at '=' and ':' too (COMP_WORDBREAKS); join the pieces the line shows
  # without a blank between them, so @prog@ sees the words its parser will see.
  rest=$line
  for ((i = 0; i <= COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    local trimmed=${rest#"${rest%%[![:space:]]*}"}
    local joined=0
    [[ $i -gt 0 && ${#trimmed} == "${#rest}" ]] && joined=1
    rest=$trimmed
    if ((i == COMP_CWORD)); then
      w=$rest  # the current word up to the cursor
    elif [[ $rest == "$w"* ]]; then
      rest=${rest:${#w}}
    fi
    if ((joined)); then words[${#words[@]} - 1]+=$w; else words+=("$w"); fi
  done
  for ((i = 1; i < ${#words[@]}; i++)); do
    _@fn@_unquote "${words[i]}"
    words[i]=$REPLY
  done
  local prog=${COMP_WORDS[0]}
  [[ $prog == */* && -x $prog ]] || prog=@prog@
  COMPREPLY=()
  # Read line by line: the candidates never go through word splitting or pathname expansion.
  while IFS= read -r row; do
    if [[ -z $head ]]; then
      head=$row
      [[ $head == *prefix=* ]] && prefix=${head#*prefix=}
      # bash already completes only what follows an '=' in the word
      [[ $prefix == *= && $COMP_WORDBREAKS == *=* ]] && prefix=''
      continue
    fi
    COMPREPLY+=("$prefix${row%%$'\t'*}")
  done < <(command "$prog" @complete@ $((${#words[@]} - 2)) "${words[@]:1}" 2>/dev/null)
  if [[ $head == *files* ]]; then
    # File names as readline completes them for any command: quoting, '~', directories.
    compopt -o default 2>/dev/null && return 0
    local cur=${COMP_WORDS[COMP_CWORD]}
    [[ $cur == = ]] && cur=''
    compopt -o filenames 2>/dev/null
    while IFS= read -r row; do COMPREPLY+=("$row"); done < <(compgen -f -- "$cur")
  fi
  return 0
}

complete -F _@fn@ @prog@
)";

}  // namespace

std::string bash_completion() { return fill_names(kBash); }

}  // namespace qv::docgen
