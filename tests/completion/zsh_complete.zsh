#!/usr/bin/env zsh
# Prints what zsh's completion offers for a command line, one candidate a line, as the user
# would see them after pressing Tab at its end: an interactive zsh in a pseudo-terminal loads
# the completion from COMPLETION_DIR with compinit, and compadd is wrapped to print what the
# completion adds instead of inserting it.
# What is printed is added for real as well, so that a completion that offers no more once
# something is added (the folders before all files) stops as it does for the user.
# Usage: zsh_complete.zsh COMPLETION_DIR WORK_DIR 'nopeustesti --ru'
emulate -L zsh
completion_dir=$1 work_dir=$2 line=$3
zmodload zsh/zpty

zpty completing zsh -f -i
zpty -w completing "PROMPT= RPROMPT= ; unsetopt zle_bracketed_paste 2>/dev/null; cd ${(q)work_dir}"
zpty -w completing "fpath=(${(q)completion_dir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w completing 'zstyle ":completion:*" list-grouped false; zstyle ":completion:*" insert-tab false; bindkey "^I" complete-word'
zpty -w completing 'nul_line() { print -rn -- $'"'"'\0'"'"' }; compprefuncs=(nul_line); comppostfuncs=(nul_line exit)'
zpty -w completing 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits descriptions
  builtin compadd -A hits -D descriptions "$@"
  local -A prefix hidden_prefix suffix hidden_suffix
  zparseopts -E P:=prefix p:=hidden_prefix S:=suffix s:=hidden_suffix
  local hit
  for hit in $hits; do print -r -- "$IPREFIX$prefix$hidden_prefix$hit$hidden_suffix$suffix"; done
  builtin compadd "$@"
}'
zpty -n -w completing "$line"$'\t'
output=
# Everything before the first NUL is the shell's echo of the set-up; the candidates follow it.
zpty -r completing chunk '*'$'\0' || exit 3
while zpty -r completing chunk; do
  output+=$chunk
  [[ $output == *$'\0'* ]] && break
done
zpty -d completing
output=${output%%$'\0'*}
print -rl -- "${(@f)${output//$'\r'/}}" | grep -v '^$' | sort -u
