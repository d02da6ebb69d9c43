# What the scripts share to write their messages; sourced, not run.

# Prints `text` as a message may show it: as it is when it is UTF-8 without control characters,
# else quoted with bash's escapes, so that a message stays one line.
shown() {
  if [[ "$1" != *[[:cntrl:]]* ]] && printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    printf '%s' "$1"
  else
    printf '%q' "$1"
  fi
}
