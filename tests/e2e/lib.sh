# Shared steps of the end-to-end scripts; sourced, runs inside xvfb-run.

# Waits up to $2 seconds for a viewable window titled exactly $1; prints its id.
wait_window() {
  local title="$1" seconds="${2:-20}" id=""
  for _ in $(seq 1 $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Confirms the start-failure message box if it comes up within $1 seconds.
confirm_message_box() {
  local id
  if id=$(wait_window "Message" "${1:-10}"); then
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --window "$id" Return
    return 0
  fi
  return 1
}
