// zsh: autoloaded from share/zsh/site-functions (any directory in $fpath), with descriptions.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"

namespace qv::docgen {

namespace {

// CURRENT counts the program name from 1, so CURRENT - 2 is 0 for the first argument. A reply
// whose first line lacks a leading colon yields no candidates. compset moves the prefix out of the
// word being matched, so candidates match only the rest. Colons in a candidate are escaped because
// _describe splits name from description at a colon. When autoloaded, the first call runs the file
// body itself, hence the funcstack test; otherwise it registers with compdef.
constexpr std::string_view kZsh = R"(#compdef @prog@
# zsh completion for @prog@. Generated; @prog@ answers completions itself, from its own parser:
#   @prog@ @complete@ INDEX WORD...  ->  a line of directives (":files", ":prefix=TEXT"), then
#   one candidate a line, with a tab and its help text after it.

_@fn@() {
  local prog=${(Q)words[1]} head row prefix=''
  local -a answer described plain
  [[ $prog == */* && -x $prog ]] || prog=@prog@
  answer=("${(@f)$(command $prog @complete@ $((CURRENT - 2)) "${(@Q)words[2,CURRENT-1]}" "$PREFIX" 2>/dev/null)}")
  head=$answer[1]
  [[ $head == :* ]] || return 1
  shift answer
  [[ $head == *prefix=* ]] && prefix=${head#*prefix=}
  [[ -n $prefix ]] && compset -P "${(b)prefix}"
  if [[ $head == *files* ]]; then
    _files
    return
  fi
  for row in $answer; do
    if [[ $row == *$'\t'* ]]; then
      described+=("${${row%%$'\t'*}//:/\\:}:${row#*$'\t'}")
    else
      plain+=("$row")
    fi
  done
  (($#plain)) && compadd -- $plain
  if [[ $described[1] == -* ]]; then
    _describe -O 'option' described  # -O: offered before a '-' is typed too
  elif (($#described)); then
    _describe -t commands 'command' described
  fi
}

if [[ $funcstack[1] == _@prog@ ]]; then
  _@fn@ "$@"
else
  compdef _@fn@ @prog@
fi
)";

}  // namespace

std::string zsh_completion() { return fill_names(kZsh); }

}  // namespace qv::docgen
