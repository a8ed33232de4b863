// fish: loaded from share/fish/vendor_completions.d, with descriptions.
#include "docgen/completion_scripts.hpp"
#include "docgen/script_text.hpp"

namespace qv::docgen {

namespace {

constexpr std::string_view kFish =
    R"(# fish completion for @prog@. Generated; @prog@ answers completions itself, from its own parser:
#   @prog@ @complete@ INDEX WORD...  ->  a line of directives (":files", ":prefix=TEXT"), then
#   one candidate a line, with a tab and its help text after it.

function __@fn@_complete
    set -l tokens (commandline -opc)
    # The word at the cursor as the command will get it: quotes and escapes taken off (a quote
    # still open is closed), as fish already does for the words before it.
    set -l raw (commandline -ct)
    set -l cur (string unescape -- "$raw")
    set -l prog $tokens[1]
    string match -q -- '*/*' $prog; and test -x "$prog"; or set prog @prog@
    set -e tokens[1]
    set -l answer (command $prog @complete@ (count $tokens) $tokens "$cur" 2>/dev/null)
    string match -q -- ':*' "$answer[1]"; or return 0
    set -l prefix (string match -r -- 'prefix=(.*)' $answer[1])[2]
    if string match -q -- '*files*' $answer[1]
        __@fn@_files "$prefix" (string sub -s (math (string length -- "$prefix") + 1) -- "$cur") \
            (string sub -s (math (string length -- "$prefix") + 1) -l 1 -- "$raw")
        return 0
    end
    set -e answer[1]
    for row in $answer
        printf '%s%s\n' $prefix $row
    end
end

# The shell's own file names for VALUE, each after PREFIX. An unquoted '~/' or '~user/' (FIRST is
# the value's first character as typed) stands for that home directory and stays in what is
# offered, as in fish's own file names.
function __@fn@_files -a prefix value first
    set -l home_word ''
    set -l home ''
    if test "$first" = '~'
        set -l user (string match -r -- '^~([A-Za-z0-9._][A-Za-z0-9._-]*)?/' $value)
        if set -q user[1]
            set home_word (string match -r -- '^~[^/]*' $value)
            if set -q user[2]
                set -l name $user[2]
                set home ~$name
                # an unknown user is left as typed, and nothing is found under it
                string match -q -- '~*' $home; and set home ''
            else
                set home $HOME
            end
        end
    end
    if test -n "$home"
        set value $home(string sub -s (math (string length -- $home_word) + 1) -- $value)
    end
    for path in (__fish_complete_path "$value")
        if test -n "$home"
            set path $home_word(string sub -s (math (string length -- $home) + 1) -- $path)
        end
        printf '%s%s\n' $prefix $path
    end
end

complete -c @prog@ -f -a '(__@fn@_complete)'
)";

}  // namespace

std::string fish_completion() { return fill_names(kFish); }

}  // namespace qv::docgen
