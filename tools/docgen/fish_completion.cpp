// fish: loaded from share/fish/vendor_completions.d, with descriptions.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"
#include "docgen/shell_words.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kFishHead = R"(# fish completion for @prog@. Generated from the command table; change the table, not this file.

# The subcommands (name:about) and options of one command level, by the words that lead to it.
# An option is name:canonical:short:value:repeatable:offered:help; value is n (none),
# b (true|false), f (a file name) or t (text); canonical is the option a hidden alias sets.
function __@fn@_level
    switch "$argv[1]"
)";

constexpr std::string_view kFishWalker = R"(        case '*'
            set -g __@fn@_subs
            set -g __@fn@_opts
    end
end

# The fields of the option a word names at this level (--name, --name=value, -x, -xVALUE).
function __@fn@_lookup
    for optrow in $__@fn@_opts
        set -l f (string split ':' -- $optrow)
        if string match -q -- '--*' $argv[1]
            set -l name (string split -m 1 '=' -- $argv[1])
            if test "$name[1]" = "--$f[1]"
                string join \n -- $f[1..6]
                return 0
            end
        else if test -n "$f[3]"; and test (string sub -s 2 -l 1 -- $argv[1]) = "$f[3]"
            string join \n -- $f[1..6]
            return 0
        end
    end
    return 1
end

function __@fn@_sub_names
    string replace -r ':.*' '' -- $__@fn@_subs
end

function __@fn@_described
    string replace -r '^([^:]*):' '$1\t' -- $argv
end

# The values of class $argv[1] that may follow $argv[2], each written after $argv[3].
function __@fn@_values
    switch $argv[1]
        case b
            printf '%s\n' $argv[3]true $argv[3]false
        case f
            for path in (__fish_complete_path $argv[2])
                printf '%s%s\n' $argv[3] $path
            end
    end
end

function __@fn@_complete
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l cur (commandline -ct)
    set -l level
    set -l used
    set -l helping 0
    set -l pending ''
    __@fn@_level ''
    for w in $tokens
        if test -n "$pending"
            set pending ''
            # a word starting with '-' is never a value
            if test "$w" = -; or not string match -q -- '-*' $w
                continue
            end
        end
        if test $helping = 1
            if contains -- $w (__@fn@_sub_names)
                set -a level $w
                __@fn@_level "$level"
            end
            continue
        end
        if string match -q -- '-?*' $w; and test "$w" != --
            set -l f (__@fn@_lookup $w); or continue
            test "$f[5]" = 1; or set -a used $f[2]
            if test "$f[4]" != n
                if string match -q -- '--*' $w; and not string match -q -- '*=*' $w
                    set pending $w
                else if test (string length -- $w) = 2
                    set pending $w
                end
            end
            continue
        end
        if test (count $__@fn@_subs) -gt 0
            if test "$w" = help
                set helping 1
            else if contains -- $w (__@fn@_sub_names)
                set -a level $w
                set used
                __@fn@_level "$level"
            end
        end
    end

    if test -n "$pending"; and begin; test "$cur" = -; or not string match -q -- '-*' $cur; end
        set -l f (__@fn@_lookup $pending)
        __@fn@_values $f[4] "$cur" ''
        return 0
    end
    if string match -q -- '--*=*' $cur
        set -l f (__@fn@_lookup $cur); or return 0
        set -l parts (string split -m 1 '=' -- $cur)
        __@fn@_values $f[4] "$parts[2]" "$parts[1]="
        return 0
    end

    if test $helping = 1
        __@fn@_described $__@fn@_subs
    else if test (count $__@fn@_subs) -gt 0; and not string match -q -- '-*' $cur
        __@fn@_described $__@fn@_subs @help@
    else
        for optrow in $__@fn@_opts
            set -l f (string split ':' -- $optrow)
            test "$f[6]" = 1; or continue
            if test "$f[5]" != 1; and contains -- $f[2] $used
                continue
            end
            set -l help (string join ':' -- $f[7..-1])
            printf '%s\t%s\n' --$f[1] "$help"
            if test -n "$f[3]"; and string match -q -- '-*' $cur; and not string match -q -- '--*' $cur
                printf '%s\t%s\n' -$f[3] "$help"
            end
        end
    end
end

complete -c @prog@ -f -a '(__@fn@_complete)'
)";

}  // namespace

std::string fish_completion(const std::vector<LevelView>& levels) {
  std::string out = fill_names(kFishHead);
  const std::string fn = fill_names("__@fn@_");
  for (const LevelView& level : levels) {
    out += "        case " + fish_quote(level_key(level)) + "\n";
    out += "            set -g " + fn + "subs";
    for (const CommandSpec& sub : level.command().subcommands) out += " \\\n                " + fish_quote(described(sub.name, sub.about));
    out += "\n            set -g " + fn + "opts";
    for (const OptionView& option : level.options) {
      out += " \\\n                " + fish_quote(described(option));
    }
    out += "\n";
  }
  out += fill_names(kFishWalker, fish_quote(described(kHelpCommand, kHelpCommandAbout)));
  return out;
}

}  // namespace qv::docgen
