# Completes each line of LINES (the command line up to the cursor) in an interactive zsh with
# the completion system loaded from FUNCTION_DIR, typed through a pseudo-terminal as a user
# would, and prints the words offered for each line on one line.
# usage: zsh -f complete_zsh.zsh FUNCTION_DIR LINES DIR (file names are completed in DIR)
zmodload zsh/zpty || exit 1
zpty qv zsh -f -i
# The completion system, and a compadd that also reports each match it adds (queries that only
# fill an array for their caller, -O -A -D, pass through), unquoted (x\[1\].json is x[1].json). Ctrl-T completes, then prints a mark.
# Only the completion system's own functions besides ours: quicker, and no other _qv-cli found.
zpty -w qv "PS1= PS2= RPS1=; unsetopt autolist; cd ${(q)3} || exit 1"
zpty -w qv "fpath=(${(q)1} \${(M)fpath:#*/Completion(|/Base|/Unix)}); autoload -Uz compinit; compinit -u -D"
zpty -w qv 'compadd() {
  local a; local -a hits
  for a in "$@"; do
    [[ $a == - || $a == -- ]] && break
    [[ $a == -[OAD]* ]] && { builtin compadd "$@"; return }
  done
  builtin compadd -A hits "$@"
  (( $#hits )) && print -r -- "<qv-hits>${(j: :)${(Q)hits}}"
  builtin compadd "$@"
}'
zpty -w qv 'zle -C qv-complete complete-word _main_complete'
zpty -w qv 'qv-run() { zle qv-complete; print -r -- "<qv-done>"; zle kill-whole-line }; zle -N qv-run; bindkey "^T" qv-run'
zpty -w qv 'print -r -- "<qv-""ready>"'
zpty -r qv out '*<qv-ready>*' || exit 1
while IFS= read -r line || [[ -n $line ]]; do
  zpty -n -w qv "$line"$'\x14'
  zpty -r qv out '*<qv-done>*' || exit 1
  words=()
  for l in ${(f)out}; do
    l=${l//$'\r'/}
    [[ $l == *'<qv-hits>'* ]] && words+=(${=l#*<qv-hits>})
  done
  print -r -- "${words[*]}"
done <$2
zpty -d qv
