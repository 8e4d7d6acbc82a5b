#!/usr/bin/env bash
# The completions of bash, zsh and fish offer every option that BINARY --help lists (so an
# option added without its completion fails here), folders after -C and --directory, files
# after --compare and the exports, folders and charts after --plot, the words of --jobs,
# --renderer and --sort, nothing where the value is a number or free text, no option twice,
# and once a mode is given, only the options of that mode. The bash completion runs the way bash runs it: registered by `complete`, called with
# COMP_WORDS and COMP_CWORD, answering in COMPREPLY. zsh's runs in an interactive zsh
# (zsh_complete.zsh), fish's through `complete -C`; each of those shells is tried where it is
# installed.
# Usage: completion_test.sh BINARY COMPLETION_DIR
set -euo pipefail
binary="$1"
completion_dir="$(cd "$2" && pwd)"
completion="$completion_dir/nopeustesti"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the completion in a bash of its own for the words after "nopeustesti", the last word
# being the one under the cursor. Prints the replies sorted, one a line, after one line per
# compopt the completion asked for ("compopt -o nospace").
complete_words() {
  (cd "$work" && bash --norc --noprofile -c '
    set -u
    source "$1"
    shift
    registration="$(complete -p nopeustesti)" || { echo "no completion registered for nopeustesti"; exit 3; }
    function="$(sed -nE "s/.* -F ([^ ]+) .*/\1/p" <<< "$registration ")"
    [ -n "$function" ] || { echo "not completed by a function: $registration"; exit 3; }
    # Bash refuses compopt outside a completion it runs itself; what was asked is noted.
    compopt() { echo "compopt $*"; }
    COMP_WORDS=(nopeustesti "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" nopeustesti "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    if ((${#COMPREPLY[@]} > 0)); then printf "%s\n" "${COMPREPLY[@]}" | sort; fi
  ' completion "$completion" "$@")
}

# --- Every option of --help ------------------------------------------------------------------
help="$("$binary" --help)"
# The options as the lines that define them write them ("  -C, --directory=DIR" gives -C and
# --directory=), every one of a line that defines more ("--export-json=FILE, --export-csv=FILE");
# options named in the text of another ("with --measure --save") do not count.
mapfile -t listed < <(grep -E '^ +-' <<< "$help" | sed -E 's/^ +//; s/  .*//' \
  | grep -oE -- '--[a-z][a-z-]*=?' | sort -u)
mapfile -t short < <(grep -oE '^ +-[A-Za-z]\b' <<< "$help" | tr -d ' ' | sort -u)
case " ${listed[*]} " in
  *" --help "*" --version "* | *" --version "*" --help "*) ;;
  *) fail "no --help and --version in the options read from --help: ${listed[*]}" ;;
esac
[ "${#short[@]}" -gt 0 ] || fail "no short options read from --help"
echo "options of --help: ${short[*]} ${listed[*]}"

for current in '' - --; do
  replies="$(complete_words "$current")"
  for option in "${listed[@]}" "${short[@]}"; do
    [[ $current == -- && $option != --* ]] && continue
    grep -qxF -- "$option" <<< "$replies" \
      || fail "'nopeustesti ${current}<Tab>' does not offer $option (offers: $(echo $replies))"
  done
done

# --- Values and what has been given ----------------------------------------------------------
mkdir "$work/alpha" "$work/beta gamma"
: > "$work/avocado"
: > "$work/kuva.png"

# expect REPLIES COMPOPT WORD...: REPLIES are the replies joined by "|", COMPOPT the compopt
# lines joined by "|"; the last WORD is the one under the cursor.
expect() {
  local replies="$1" compopt="$2"
  shift 2
  local output
  output="$(complete_words "$@")" || {
    fail "nopeustesti $*: $output"
    return
  }
  local got_compopt got_replies
  got_compopt="$(grep '^compopt ' <<< "$output" | sed 's/^compopt //' | paste -sd '|' -)" || true
  got_replies="$(grep -v '^compopt ' <<< "$output" | paste -sd '|' -)" || true
  [ "$got_replies" = "$replies" ] \
    || fail "nopeustesti $(printf '[%s] ' "$@"): replies '$got_replies', expected '$replies'"
  [ "$got_compopt" = "$compopt" ] \
    || fail "nopeustesti $(printf '[%s] ' "$@"): compopt '$got_compopt', expected '$compopt'"
}

# Folders, not files, for the results folder, in each way bash may split the words.
expect 'alpha|beta gamma' '-o filenames' -C ''
expect 'alpha' '-o filenames' -C a
expect 'beta gamma' '-o filenames' --directory b
expect 'alpha|beta gamma' '-o filenames' --directory =
expect 'beta gamma' '-o filenames' --directory = b
expect '--directory=alpha' '-o filenames' --directory=a
expect 'alpha' '-o filenames' --measure -C a
# Numbers and free text: nothing, neither options nor files.
for option in --runs --warmup --save --lock-wait --alpha --fail-slower --sitting; do
  expect '' '' "$option" ''
  expect '' '' "$option" a
  expect '' '' "$option" =
  expect '' '' "$option" = a
  expect '' '' "$option=a"
done
# The names of the ways to draw the window.
expect 'gl|surface' '' --renderer ''
expect 'surface' '' --renderer s
expect 'gl|surface' '' --renderer =
expect 'gl' '' --renderer = g
expect '--renderer=surface' '' --renderer=s
expect '' '' --renderer x
# The words of --jobs and --sort.
expect 'all' '' --jobs ''
expect '--jobs=all' '' --jobs=a
expect '' '' --jobs 4
expect 'given|total' '' --sort ''
expect '--sort=total' '' --sort=t
# Any file for an export and after --compare; folders and the chart's formats for --plot.
expect 'alpha|avocado|beta gamma|kuva.png' '-o filenames' --export-json ''
expect 'alpha|avocado|beta gamma|kuva.png' '-o filenames' --compare ''
expect 'avocado' '-o filenames' --compare alpha avo
expect 'alpha|beta gamma|kuva.png' '-o filenames' --compare --plot ''
expect '--plot=kuva.png' '-o filenames' --plot=k
expect 'alpha|beta gamma|kuva.png' '-o filenames' --plot = ''
# Options that take no value take nothing after "=".
expect '' '' --json =
expect '' '' --json = a
# An option whose value follows "=" leaves the cursor at the "=".
expect '--runs=' '-o nospace' --ru
expect '--lock-wait=' '-o nospace' --lock
expect '--renderer=' '-o nospace' --ren
expect '--measure' '' --me
expect '--description=' '-o nospace' --de
expect '--data-home' '' --da
expect '--directory=' '-o nospace' --di
# The program takes no arguments.
expect '' '' a
# Nothing twice, and not what cannot be combined with what was given.
expect '' '' --measure --me
expect '' '' --measure --runs=5 --ru
expect '' '' --measure --runs = 5 --ru
expect '' '' --measure --save Kone --sa
expect '' '' --renderer=gl --ren
expect '' '' --renderer = gl --ren
expect '' '' -C alpha --da
expect '' '' -C alpha --di
expect '' '' --directory = alpha --da
expect '' '' --directory = alpha --di
expect '' '' --data-home --di
expect '' '' --data-home -C
expect '' '' --table --m
expect '' '' --measure --t
expect '' '' --help -h
expect '' '' -V --vers
# Once a mode is given, only its options: not those of another mode, nor the window's.
expect '' '' --compare --ru
expect '' '' --compare --export-j
expect '' '' --compare --ren
expect '' '' --compare -C
expect '' '' --compare --lock
expect '--alpha=' '-o nospace' --compare --al
expect '' '' --measure --al
expect '' '' --measure --ren
expect '--lock-wait=' '-o nospace' --measure --lock
expect '' '' --table --ru
expect '' '' --table --lock
expect '' '' --table --pl
expect '--json' '' --table --js
expect '--directory=' '-o nospace' --table --di

# --- zsh and fish ------------------------------------------------------------------------------
# shell_offers SHELL LINE: what SHELL offers at the end of LINE, one a line, sorted.
shell_offers() {
  local shell="$1" line="$2"
  case $shell in
    # A completion that never answers would leave the pseudo-terminal waiting for ever.
    zsh) (cd "$work" && timeout 60 zsh -f "$here/zsh_complete.zsh" "$completion_dir" "$work" "$line") ;;
    fish)
      (cd "$work" && fish --no-config -c 'source $argv[1]; complete -C $argv[2]' \
        "$completion_dir/nopeustesti.fish" "$line") | cut -f1
      ;;
  esac | LC_ALL=C sort -u
}

# shell_expect SHELL REPLIES LINE: REPLIES are the offers joined by "|". zsh shows an option
# without the "=" it takes and quotes a blank in a name; fish shows a folder with its "/".
shell_expect() {
  local shell="$1" replies="$2" line="$3" got
  got="$(shell_offers "$shell" "$line" | paste -sd '|' -)" || {
    fail "$shell: $line: $got"
    return
  }
  [ "$got" = "$replies" ] || fail "$shell: '$line<Tab>' offers '$got', expected '$replies'"
}

for shell in zsh fish; do
  if ! command -v "$shell" > /dev/null; then
    echo "$shell is not installed: its completion is not tried"
    continue
  fi
  case $shell in
    zsh) folder='' beta='beta\ gamma' ;;
    fish) folder=/ beta='beta gamma/' ;;
  esac
  offered="$(shell_offers "$shell" 'nopeustesti -')"
  for option in "${listed[@]}" "${short[@]}"; do
    grep -qxF -- "${option%=}" <<< "$offered" \
      || fail "$shell: 'nopeustesti -<Tab>' does not offer $option (offers: $(echo $offered))"
  done
  shell_expect "$shell" "alpha$folder|$beta" 'nopeustesti -C '
  shell_expect "$shell" "--directory=alpha$folder" 'nopeustesti --directory=a'
  shell_expect "$shell" '--jobs=all' 'nopeustesti --measure --jobs='
  shell_expect "$shell" '--sort=given|--sort=total' 'nopeustesti --compare --sort='
  shell_expect "$shell" '--renderer=gl|--renderer=surface' 'nopeustesti --renderer='
  shell_expect "$shell" "--plot=alpha$folder|--plot=$beta|--plot=kuva.png" \
    'nopeustesti --compare --plot='
  shell_expect "$shell" "alpha$folder|avocado|$beta|kuva.png" 'nopeustesti --compare '
  shell_expect "$shell" '--export-json=avocado' 'nopeustesti --measure --export-json=av'
  # Numbers and free text: nothing; and no arguments without --compare.
  shell_expect "$shell" '' 'nopeustesti --runs='
  shell_expect "$shell" '' 'nopeustesti --measure --save='
  shell_expect "$shell" '' 'nopeustesti --compare --fail-slower='
  shell_expect "$shell" '' 'nopeustesti a'
  shell_expect "$shell" '--runs' 'nopeustesti --ru'
  # Once a mode is given, only its options.
  shell_expect "$shell" '' 'nopeustesti --compare --ru'
  shell_expect "$shell" '' 'nopeustesti --compare --ren'
  shell_expect "$shell" '' 'nopeustesti --compare --lock'
  shell_expect "$shell" '--alpha' 'nopeustesti --compare --al'
  shell_expect "$shell" '' 'nopeustesti --measure --al'
  shell_expect "$shell" '--lock-wait' 'nopeustesti --measure --lock'
  shell_expect "$shell" '' 'nopeustesti --table --ru'
  shell_expect "$shell" '--json' 'nopeustesti --table --js'
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the completion offers every option of --help and completes their values"
