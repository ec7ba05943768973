# Sourced by every script here: strict mode, and a failing command names itself on standard error (script, line,
# command, status) before the script ends with that status, so that no step ends silently. A failure deep inside
# gives one line per level it passes through, innermost first. `quietly LOG CMD...` runs a noisy step with its
# output kept in LOG; when the step fails, it shows the log's end and ends the script.
set -Eeuo pipefail
trap 'fail_loudly $? "$LINENO" "$BASH_COMMAND"' ERR

fail_loudly() {
  echo "$0: line $2: \`$3\` failed (status $1)" >&2
  exit "$1"
}

quietly() {
  local log=$1 status=0
  shift
  mkdir -p "$(dirname "$log")"
  # In the background, so that a failing command inside a function still ends it (set -e is off in an || list).
  "$@" >"$log" 2>&1 &
  wait $! || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$0: \`$*\` failed (status $status); the end of its log, $log:" >&2
    tail -n 40 "$log" | sed 's/^/  | /' >&2
    exit "$status"
  fi
}
