// bash: loaded by bash-completion from share/bash-completion/completions, or sourced by hand.
// No associative arrays or mapfile, so it also runs in the bash 3.2 of older macOS.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kBash = R"(# bash completion for @prog@. Generated; @prog@ answers completions itself, from its own parser:
#   @prog@ @complete@ INDEX WORD...  ->  a line of directives (":files", ":prefix=TEXT"), then
#   one candidate a line, with a tab and its help text after it.
_@fn@() {
  local line=${COMP_LINE:0:COMP_POINT} rest w i head='' row prefix=''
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
