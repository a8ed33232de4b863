// bash: loaded by bash-completion from share/bash-completion/completions, or sourced by hand.
// No associative arrays, so it also runs in the bash 3.2 of older macOS.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"
#include "docgen/shell_words.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kBashHead = R"(# bash completion for @prog@. Generated from the command table; change the table, not this file.

# The subcommands and options of one command level, by the words that lead to it. An option is
# name:canonical:short:value:repeatable:offered; value is n (none), b (true|false), f (a file
# name) or t (text); canonical is the option a hidden alias sets.
__@fn@_level() {
  case $1 in
)";

constexpr std::string_view kBashWalker = R"(  *)
    __@fn@_subs=''
    __@fn@_opts=''
    ;;
  esac
}

# Splits one option into the caller's array f.
__@fn@_fields() {
  local IFS=:
  f=($1)
}

# The option a word names at this level (--name, --name=value, -x, -xVALUE), into f.
__@fn@_lookup() {
  local optrow
  for optrow in $__@fn@_opts; do
    __@fn@_fields "$optrow"
    case $1 in
    --*) [[ ${1%%=*} == "--${f[0]}" ]] && return 0 ;;
    -?*) [[ -n ${f[2]} && ${1:1:1} == "${f[2]}" ]] && return 0 ;;
    esac
  done
  return 1
}

# The values of class $1 that start with $2.
__@fn@_values() {
  case $1 in
  b) COMPREPLY=($(compgen -W 'true false' -- "$2")) ;;
  f)
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$2"))
    ;;
  esac
}

_@fn@() {
  local cur=${COMP_WORDS[COMP_CWORD]} level='' used=' ' helping=0 pending='' eq=0 i w optrow words=''
  local __@fn@_subs __@fn@_opts
  local -a f
  COMPREPLY=()
  __@fn@_level ''
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if [[ -n $pending ]]; then
      # bash hands --name=value over as three words: --name, =, value.
      if [[ $w == = && $eq == 0 ]]; then
        eq=1
        continue
      fi
      if ((eq)) || [[ $w == - || $w != -* ]]; then
        pending='' eq=0
        continue
      fi
      pending='' eq=0 # a word starting with '-' is never a value
    fi
    if ((helping)); then
      if [[ " $__@fn@_subs " == *" $w "* ]]; then
        level="${level:+$level }$w"
        __@fn@_level "$level"
      fi
      continue
    fi
    if [[ $w == -?* && $w != -- ]]; then
      __@fn@_lookup "$w" || continue
      [[ ${f[4]} == 1 ]] || used+="${f[1]} "
      if [[ ${f[3]} != n ]] && [[ ($w == --* && $w != *=*) || ${#w} == 2 ]]; then pending=$w; fi
      continue
    fi
    if [[ -n $__@fn@_subs ]]; then
      if [[ $w == help ]]; then
        helping=1
      elif [[ " $__@fn@_subs " == *" $w "* ]]; then
        level="${level:+$level }$w"
        used=' '
        __@fn@_level "$level"
      fi
    fi
  done

  if [[ -n $pending ]]; then
    __@fn@_lookup "$pending"
    if [[ $cur == = && $eq == 0 ]]; then
      __@fn@_values "${f[3]}" ''
      return 0
    fi
    if ((eq)) || [[ $cur == - || $cur != -* ]]; then
      __@fn@_values "${f[3]}" "$cur"
      return 0
    fi
  fi
  # --name=value in one word, when '=' is not a word break
  if [[ $cur == --*=* ]]; then
    __@fn@_lookup "$cur" && __@fn@_values "${f[3]}" "${cur#*=}"
    ((${#COMPREPLY[@]})) && COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
    return 0
  fi

  if ((helping)); then
    words=$__@fn@_subs
  elif [[ -n $__@fn@_subs && $cur != -* ]]; then
    words="$__@fn@_subs help"
  else
    for optrow in $__@fn@_opts; do
      __@fn@_fields "$optrow"
      [[ ${f[5]} == 1 ]] || continue
      [[ ${f[4]} == 1 || $used != *" ${f[1]} "* ]] || continue
      words+=" --${f[0]}"
      if [[ -n ${f[2]} && $cur == -* && $cur != --* ]]; then words+=" -${f[2]}"; fi
    done
  fi
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
  return 0
}

complete -F _@fn@ @prog@
)";

}  // namespace

std::string bash_completion(const std::vector<LevelView>& levels) {
  std::string out = fill_names(kBashHead);
  const std::string fn = fill_names("__@fn@_");
  for (const LevelView& level : levels) {
    std::string subs;
    for (const CommandSpec& sub : level.command().subcommands) {
      if (!subs.empty()) subs += ' ';
      subs += sub.name;
    }
    std::string opts;
    for (const OptionView& option : level.options) {
      if (!opts.empty()) opts += ' ';
      opts += option_word(option);
    }
    out += "  " + posix_quote(level_key(level)) + ")\n";
    out += "    " + fn + "subs=" + posix_quote(subs) + "\n";
    out += "    " + fn + "opts=" + posix_quote(opts) + "\n";
    out += "    ;;\n";
  }
  out += fill_names(kBashWalker);
  return out;
}

}  // namespace qv::docgen
