# How the scripts read their command line; sourced, not run. The options are parsed and checked
# in one place, layout_tools/command-line.mjs, for both programs.

# Prints the hex digits of the bytes of $1. od runs in the C locale, whose digits are the same:
# in another, it looks its messages up in each language of LANGUAGE, which takes a fifth of a
# second for each argument when LANGUAGE lists 20,000 of them.
hex_of() {
  printf '%s' "$1" | LC_ALL=C od -An -v -tx1 | tr -d ' \n'
}

# Sets the variable named $1 to the bytes that the hex digits $2 spell, byte for byte (a command
# substitution would drop trailing line breaks).
from_hex() {
  # shellcheck disable=SC2059 # the format is made of \xHH escapes alone
  printf -v "$1" "$(printf '%s' "$2" | sed 's/../\\x&/g')"
}

# Parses "$@" as the command line of the program $1 (dashboard or render-dashboard), whose sample
# cards are $2, and sets the associative array SETTINGS to what it runs with, each value as the
# hex digits of its bytes. After --help or --version it exits 0; after a wrong command line or a
# cards file that cannot be shown, with the parser's status and its one line. The installed
# launchers set DASHBOARD_INVOKED_AS to the name they are run by, which messages then give.
# shellcheck disable=SC2034 # SETTINGS is read by the script that sources this
read_command_line() {
  local program=$1 sample_cards=$2
  shift 2
  local invoked=${DASHBOARD_INVOKED_AS:-$0} installed=
  [[ -z "${DASHBOARD_INVOKED_AS:-}" ]] || installed=installed
  local args=() arg
  for arg in "$@"; do
    args+=("$(hex_of "$arg")")
  done
  local parsed status=0
  { parsed=$(node "$ROOT/layout_tools/command-line.mjs" "$program" "$invoked" "$installed" "$(hex_of "$PWD")" \
    "$sample_cards" "${args[@]}" 3>&1 1>&4 4>&-); } 4>&1 || status=$?
  ((status == 0)) || exit "$status"
  [[ -n "$parsed" ]] || exit 0
  declare -gA SETTINGS=()
  local key value
  while IFS='=' read -r key value; do
    SETTINGS[$key]=$value
  done <<<"$parsed"
}
