# Completes each line of LINES (the command line up to the cursor) with fish's own completion
# machinery after loading the completion file, and prints the words offered for each line on
# one line, without their descriptions.
# usage: fish --no-config complete_fish.fish COMPLETION_FILE LINES
source $argv[1]
while read -l line
    set -l words
    for candidate in (complete -C"$line")
        set -a words (string split -m 1 \t -- $candidate)[1]
    end
    echo (string join ' ' -- $words)
end <$argv[2]
