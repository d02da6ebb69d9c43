# The environment the scripts give the layout's runtime; sourced, not run.

# Applies what layout_tools/runtime-environment.mjs prints: FONTCONFIG_FILE as the emoji setup of
# EMOJI_FONT_DIR (default: the one the default build preset makes) or the fonts as they are, and
# XCOMPOSEFILE where the locale has no Compose file. What it cannot set up, it says in one line
# naming PROGRAM; a helper that does not answer within its time is said so, and the runtime goes
# on with the environment as it is.
set_runtime_environment() {
  local program=$1 changes change status=0
  export EMOJI_FONT_DIR=${EMOJI_FONT_DIR:-$ROOT/build/default/emoji-font}
  # The NUL bytes that end the changes are turned into line breaks, which no path printed here
  # holds: runtime-environment.mjs prints only paths of printable characters.
  changes=$(timeout 20 node "$ROOT/layout_tools/runtime-environment.mjs" "$program" | tr '\0' '\n') ||
    status=$?
  if ((status != 0)); then
    echo "$program: the fonts and keyboard setup did not finish (status $status); the fonts stay as they are" >&2
    return
  fi
  while IFS= read -r change; do
    if [[ -z "$change" ]]; then
      continue
    elif [[ "$change" == *=* ]]; then
      export "${change%%=*}=${change#*=}"
    else
      unset "$change"
    fi
  done <<<"$changes"
}
