# shellcheck shell=bash
# Sourced by the project's set-up, build and test scripts (after their "set -euo pipefail") so
# that none of them can end on a failure without a word: a command that fails stops the script,
# which prints what it was doing (the last `step`), the file, the line, the exit status and the
# command, on standard error, and ends with that command's exit status.
#
# A script that runs another prints its own line too, so a failure deep down reads as a chain
# from the inner script out to the command that was started.

# The ERR trap also fires in functions, subshells and command substitutions ...
set -E
# ... and a command substitution stops at its first failing command, as the script does (bash
# otherwise turns -e off inside "$(...)" and carries on after the failure).
shopt -s inherit_errexit

fail_loudly_name=$(basename "$0")
fail_loudly_step=""

# step TEXT: from here on the script is doing TEXT ("building the Windows libraries"); printed
# now as progress, and again if a command fails.
step() {
  fail_loudly_step=$1
  echo "$fail_loudly_name: $1" >&2
}

# Called by the ERR trap: STATUS LINE COMMAND FILE of the command that failed.
fail_loudly_report() {
  local status=$1 line=$2 command=$3 file=$4
  {
    if [ -n "$fail_loudly_step" ]; then
      echo "$fail_loudly_name: FAILED while $fail_loudly_step"
    else
      echo "$fail_loudly_name: FAILED"
    fi
    echo "$file: line $line: exit status $status: $command"
  } >&2
  exit "$status"
}
trap 'fail_loudly_report "$?" "$LINENO" "$BASH_COMMAND" "${BASH_SOURCE[0]:-$0}"' ERR
