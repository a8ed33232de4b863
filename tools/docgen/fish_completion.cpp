// fish: loaded from share/fish/vendor_completions.d, with descriptions.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kFish = R"(# fish completion for @prog@. Generated; @prog@ answers completions itself, from its own parser:
#   @prog@ @complete@ INDEX WORD...  ->  a line of directives (":files", ":prefix=TEXT"), then
#   one candidate a line, with a tab and its help text after it.

function __@fn@_complete
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    set -l prog $tokens[1]
    string match -q -- '*/*' $prog; and test -x "$prog"; or set prog @prog@
    set -e tokens[1]
    set -l answer (command $prog @complete@ (count $tokens) $tokens $cur 2>/dev/null)
    string match -q -- ':*' "$answer[1]"; or return 0
    set -l prefix (string match -r -- 'prefix=(.*)' $answer[1])[2]
    if string match -q -- '*files*' $answer[1]
        # the shell's own file names, for the value as typed less its quoting
        set -l value (string sub -s (math (string length -- "$prefix") + 1) -- "$cur" | string unescape)
        for path in (__fish_complete_path "$value")
            printf '%s%s\n' $prefix $path
        end
        return 0
    end
    set -e answer[1]
    for row in $answer
        printf '%s%s\n' $prefix $row
    end
end

complete -c @prog@ -f -a '(__@fn@_complete)'
)";

}  // namespace

std::string fish_completion() { return fill_names(kFish); }

}  // namespace qv::docgen
