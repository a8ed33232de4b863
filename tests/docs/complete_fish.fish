# Completes each line of LINES (the command line up to the cursor) with fish's own completion
# machinery, which loads qv-cli.fish from the vendor_completions.d of a directory in
# XDG_DATA_DIRS as for an installed package (qv-cli must be on PATH), and prints the words
# offered for each line on one line, without their descriptions.
# usage: XDG_DATA_DIRS=SHARE_DIR fish complete_fish.fish LINES DIR (file names are completed in DIR)
set -l lines (realpath $argv[1])
cd $argv[2]; or exit 1
while read -l line
    # When nothing starts with the word being completed, fish falls back to fuzzy matches of its
    # own; only the candidates that start with the word (less its quoting) are the script's answer.
    set -l token (string split ' ' -- $line)[-1]
    set token (string unescape -- $token)
    set -l words
    for candidate in (complete -C"$line")
        set -l word (string split -m 1 \t -- $candidate)[1]
        string match -q -- "$token*" $word; and set -a words $word
    end
    echo (string join ' ' -- $words)
end <$lines
