# How the scripts give the layout its fonts; sourced, not run.

# Exports FONTCONFIG_FILE as the setup that draws emoji sequences in colour (see
# layout_tools/prepare-emoji-font.mjs), made once in the user's cache and kept there. When it
# cannot be made, the fonts stay as they are, with one warning line naming PROGRAM and the cause.
use_colour_emoji() {
  local program=$1 cache_home=${XDG_CACHE_HOME:-}
  [[ "$cache_home" == /* ]] || cache_home=${HOME:-}/.cache
  local setup
  if setup=$(node "$ROOT/layout_tools/prepare-emoji-font.mjs" "$cache_home/dashboard/fonts" \
    "${FONTCONFIG_FILE:-/etc/fonts/fonts.conf}" 2>&1); then
    export FONTCONFIG_FILE=$setup
  else
    echo "$program: emoji with a variation selector will show as boxes: $(shown "$setup")" >&2
  fi
}
