# Types each line of LINES into an interactive bash through a pseudo-terminal, with the bash
# completion file sourced, presses Tab once and prints the line as readline left it: what a user
# sees after one Tab, file names included (readline completes those itself).
# usage: zsh -f complete_bash_readline.zsh COMPLETION_FILE LINES DIR (file names are completed in DIR)
zmodload zsh/zpty || exit 1
zpty -e rl bash --norc --noprofile -i  # -e: a terminal that echoes, as readline expects
# Nothing is typed before readline has drawn its prompt: until then the terminal may still be in
# line mode, where Ctrl-U would erase the typed line before readline sees it.
zpty -w rl "PS1='<qv-''prompt>' PS2=; bind 'set bell-style none'; source ${(q)1:a}; cd ${(q)3} || exit 1"
# Ctrl-T prints the line between marks (readline then draws prompt and line again); Ctrl-U
# clears it for the next one.
zpty -w rl "bind -x '\"\\C-t\": printf \"<qv-line>%s<qv-end>\\\\n\" \"\$READLINE_LINE\"'"
zpty -w rl 'echo "<qv-""ready>"'
zpty -r rl out '*<qv-ready>*<qv-prompt>*' || exit 1
while IFS= read -r line || [[ -n $line ]]; do
  zpty -n -w rl "$line"$'\t\x14'
  zpty -r rl out '*<qv-end>*<qv-prompt>*' || exit 1
  print -r -- "${${out##*<qv-line>}%%<qv-end>*}"
  zpty -n -w rl $'\x15'
done <$2
zpty -d rl
