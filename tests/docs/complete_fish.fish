# Completes each line of LINES (the command line up to the cursor) with fish's own completion
# machinery after loading the completion file, and prints the words offered for each line on
# one line, without their descriptions.
# usage: fish --no-config complete_fish.fish COMPLETION_FILE LINES DIR (file names are completed in DIR)
source $argv[1]
set -l lines (realpath $argv[2])
cd $argv[3]; or exit 1
while read -l line
    # When nothing starts with the word being completed, fish falls back to fuzzy matches of its
    # own; only the candidates that start with the word are the script's answer.
    set -l token (string split ' ' -- $line)[-1]
    set -l words
    for candidate in (complete -C"$line")
        set -l word (string split -m 1 \t -- $candidate)[1]
        string match -q -- "$token*" $word; and set -a words $word
    end
    echo (string join ' ' -- $words)
end <$lines
