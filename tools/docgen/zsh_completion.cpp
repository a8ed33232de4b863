// zsh: autoloaded from share/zsh/site-functions (any directory in $fpath), with descriptions.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"
#include "docgen/shell_words.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kZshHead = R"(#compdef @prog@
# zsh completion for @prog@. Generated from the command table; change the table, not this file.

# The subcommands (name:about) and options of one command level, by the words that lead to it.
# An option is name:canonical:short:value:repeatable:offered:help; value is n (none),
# b (true|false), f (a file name) or t (text); canonical is the option a hidden alias sets.
__@fn@_level() {
  case $1 in
)";

constexpr std::string_view kZshWalker = R"(    (*)
      __@fn@_subs=()
      __@fn@_opts=()
      ;;
  esac
}

# The option a word names at this level (--name, --name=value, -x, -xVALUE), into f.
__@fn@_lookup() {
  local optrow
  for optrow in $__@fn@_opts; do
    f=("${(@s.:.)optrow}")
    case $1 in
      (--*) [[ ${1%%=*} == "--$f[1]" ]] && return 0 ;;
      (-?*) [[ -n $f[3] && ${1[2]} == "$f[3]" ]] && return 0 ;;
    esac
  done
  return 1
}

__@fn@_is_sub() {
  local sub
  for sub in $__@fn@_subs; do
    [[ ${sub%%:*} == "$1" ]] && return 0
  done
  return 1
}

__@fn@_values() {
  case $1 in
    (b) compadd -- true false ;;
    (f) _files ;;
    (*) return 1 ;;
  esac
}

_@fn@() {
  local -a __@fn@_subs __@fn@_opts f candidates
  local level='' used=' ' helping=0 pending='' i w optrow help cur=$PREFIX
  __@fn@_level ''
  for ((i = 2; i < CURRENT; i++)); do
    w=$words[i]
    if [[ -n $pending ]]; then
      pending=''
      [[ $w == - || $w != -* ]] && continue  # a word starting with '-' is never a value
    fi
    if ((helping)); then
      if __@fn@_is_sub "$w"; then
        level="${level:+$level }$w"
        __@fn@_level "$level"
      fi
      continue
    fi
    if [[ $w == -?* && $w != -- ]]; then
      __@fn@_lookup "$w" || continue
      [[ $f[5] == 1 ]] || used+="$f[2] "
      if [[ $f[4] != n ]] && [[ ($w == --* && $w != *=*) || ${#w} == 2 ]]; then pending=$w; fi
      continue
    fi
    if (($#__@fn@_subs)); then
      if [[ $w == help ]]; then
        helping=1
      elif __@fn@_is_sub "$w"; then
        level="${level:+$level }$w"
        used=' '
        __@fn@_level "$level"
      fi
    fi
  done

  if [[ -n $pending ]] && [[ $cur == - || $cur != -* ]]; then
    __@fn@_lookup "$pending" && __@fn@_values "$f[4]"
    return
  fi
  if [[ $cur == --*=* ]]; then
    __@fn@_lookup "$cur" || return 1
    compset -P '*='
    __@fn@_values "$f[4]"
    return
  fi

  if ((helping)); then
    candidates=($__@fn@_subs)
    _describe -t commands 'command' candidates
  elif (($#__@fn@_subs)) && [[ $cur != -* ]]; then
    candidates=($__@fn@_subs @help@)
    _describe -t commands 'command' candidates
  else
    for optrow in $__@fn@_opts; do
      f=("${(@s.:.)optrow}")
      [[ $f[6] == 1 ]] || continue
      [[ $f[5] == 1 || $used != *" $f[2] "* ]] || continue
      help=${optrow#*:*:*:*:*:*:}
      candidates+=("--$f[1]${help:+:$help}")
      if [[ -n $f[3] && $cur == -* && $cur != --* ]]; then candidates+=("-$f[3]${help:+:$help}"); fi
    done
    _describe -O 'option' candidates  # -O: offered before a '-' is typed too
  fi
}

if [[ $funcstack[1] == _@prog@ ]]; then
  _@fn@ "$@"
else
  compdef _@fn@ @prog@
fi
)";

}  // namespace

std::string zsh_completion(const std::vector<LevelView>& levels) {
  std::string out = fill_names(kZshHead);
  const std::string fn = fill_names("__@fn@_");
  for (const LevelView& level : levels) {
    out += "    (" + posix_quote(level_key(level)) + ")\n";
    out += "      " + fn + "subs=(";
    for (const CommandSpec& sub : level.command().subcommands) out += "\n        " + posix_quote(described(sub.name, sub.about));
    out += ")\n";
    out += "      " + fn + "opts=(";
    for (const OptionView& option : level.options) {
      out += "\n        " + posix_quote(described(option));
    }
    out += ")\n      ;;\n";
  }
  out += fill_names(kZshWalker, posix_quote(described(kHelpCommand, kHelpCommandAbout)));
  return out;
}

}  // namespace qv::docgen
