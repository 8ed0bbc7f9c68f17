#!/usr/bin/env bash
# Works out the deb-src entries that apt needs so that "apt-get source" finds this Debian
# release's source packages, from the apt sources files given, and prints them. It reads and
# writes no other file and needs neither root nor a network, so that it can be tried on sample
# files (scripts/windows-deps.sh writes what it prints into files of its own).
#
# Usage: apt-deb-src.sh [--codename NAME] list|sources FILE...
#   list     prints the one-line entries ("deb-src ...") to add for the "deb" lines of the
#            one-line files, one a line
#   sources  prints the deb822 stanzas ("Types: deb-src", the other fields as in the original
#            stanza) to add for the "Types: deb" stanzas of the deb822 files, a blank line between
#
# FILE names ending in ".sources" are read as deb822 stanzas, every other FILE as one-line
# entries (sources.list, *.list). Every FILE counts for what is already on, whatever the mode.
#
# An entry gets a deb-src copy when it is enabled, its suite is this release's own (NAME,
# NAME-updates or NAME-security: backports and other releases are left alone, so that the source
# packages are the release's own versions), and no enabled deb-src entry has the same URI and
# suite yet. Comments are not copied; one-line options ("[signed-by=...]") are. Where both forms
# name the same URI and suite, the deb822 stanza gets the deb-src entry.
#
# NAME defaults to VERSION_CODENAME of /etc/os-release.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/fail-loudly.sh"

usage() { echo "usage: apt-deb-src.sh [--codename NAME] list|sources FILE..." >&2; exit 2; }

codename=""
if [ "${1:-}" = --codename ]; then
  [ $# -ge 2 ] || usage
  codename=$2
  shift 2
fi
[ $# -ge 1 ] || usage
mode=$1
shift
case $mode in list | sources) ;; *) usage ;; esac
if [ -z "$codename" ]; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "apt-deb-src.sh: no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
fi
for file in "$@"; do
  [ -r "$file" ] || { echo "apt-deb-src.sh: cannot read $file" >&2; exit 1; }
done

# True when SUITE is one of this release's own suites.
own_suite() {
  case $1 in "$codename" | "$codename-updates" | "$codename-security") return 0 ;; esac
  return 1
}
# Sets key to the key of a URI and a suite, the same however the URI ends.
key=""
key_of() {
  local uri=$1
  while [ "${uri%/}" != "$uri" ]; do uri=${uri%/}; done
  key="$uri $2"
}

# --- One-line entries ----------------------------------------------------------------------------
# Every entry of every one-line file, as parallel arrays: type, options ("[...]" or empty), URI,
# suite and components.
line_types=() line_options=() line_uris=() line_suites=() line_components=()
read_one_line_file() {
  local line words options i
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%%#*}  # a comment runs to the end of the line
    read -r -a words <<<"$line" || true
    [ ${#words[@]} -ge 3 ] || continue
    case ${words[0]} in deb | deb-src) ;; *) continue ;; esac
    options=""
    i=1
    if [ "${words[1]:0:1}" = "[" ]; then
      # Options run to the word that ends in "]", spaces allowed ("[ arch=amd64 ]").
      options=${words[1]}
      while [ "${options: -1}" != "]" ]; do
        i=$((i + 1))
        [ $i -lt ${#words[@]} ] || continue 2
        options+=" ${words[$i]}"
      done
      i=$((i + 1))
    fi
    # words[i] is the URI, then the suite and the components.
    [ $((i + 1)) -lt ${#words[@]} ] || continue
    line_types+=("${words[0]}")
    line_options+=("$options")
    line_uris+=("${words[$i]}")
    line_suites+=("${words[$((i + 1))]}")
    line_components+=("${words[*]:$((i + 2))}")
  done <"$1"
}

# --- deb822 stanzas ------------------------------------------------------------------------------
# Every stanza of every deb822 file: its fields one per element of stanza_fields (a field's
# continuation lines included, comment lines left out), stanzas separated by an empty element;
# the Types, URIs, Suites and Enabled values of each stanza in parallel arrays.
stanza_fields=() stanza_types=() stanza_uris=() stanza_suites=() stanza_enabled=()
stanza_first=()  # index in stanza_fields of each stanza's first field
types="" uris="" suites="" enabled="" in_stanza=0
end_stanza() {
  if [ $in_stanza = 1 ]; then
    stanza_types+=("$types") stanza_uris+=("$uris") stanza_suites+=("$suites")
    stanza_enabled+=("$enabled")
    stanza_fields+=("")
  fi
  types="" uris="" suites="" enabled="" in_stanza=0
}
read_deb822_file() {
  local line name value
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ ^[[:space:]]*$ ]]; then
      end_stanza
    elif [[ $line =~ ^# ]]; then
      continue
    elif [[ $line =~ ^[[:space:]] ]]; then
      # A continuation line of the field before it (a key written inline, for instance).
      [ $in_stanza = 1 ] && stanza_fields[-1]+=$'\n'"$line"
    elif [[ $line =~ ^([^:[:space:]]+):[[:space:]]*(.*[^[:space:]])?[[:space:]]*$ ]]; then
      name=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
      if [ $in_stanza = 0 ]; then
        in_stanza=1
        stanza_first+=(${#stanza_fields[@]})
      fi
      stanza_fields+=("$line")
      case ${name,,} in
        types) types=$value ;;
        uris) uris=$value ;;
        suites) suites=$value ;;
        enabled) enabled=${value,,} ;;
      esac
    fi
  done <"$1"
  end_stanza
}

for file in "$@"; do
  case $file in
    *.sources) read_deb822_file "$file" ;;
    *) read_one_line_file "$file" ;;
  esac
done

# True when the word list $1 holds the word $2.
has_word() { [[ " $1 " == *" $2 "* ]]; }
# True when a stanza's Enabled value turns it off (apt's words for false).
disabled() { case $1 in no | false | off | without | disable) return 0 ;; esac; return 1; }
# The URIs and Suites values below are split into words, never expanded as file names.
set -f

# --- What is on already --------------------------------------------------------------------------
declare -A covered=()
for i in "${!line_types[@]}"; do
  [ "${line_types[$i]}" = deb-src ] || continue
  key_of "${line_uris[$i]}" "${line_suites[$i]}"
  covered[$key]=1
done
for i in "${!stanza_types[@]}"; do
  has_word "${stanza_types[$i]}" deb-src || continue
  ! disabled "${stanza_enabled[$i]}" || continue
  for uri in ${stanza_uris[$i]}; do
    for suite in ${stanza_suites[$i]}; do
      key_of "$uri" "$suite"
      covered[$key]=1
    done
  done
done

# --- deb822 stanzas to add -----------------------------------------------------------------------
stanzas_out=()
for i in "${!stanza_types[@]}"; do
  has_word "${stanza_types[$i]}" deb || continue
  ! disabled "${stanza_enabled[$i]}" || continue
  wanted=()
  for suite in ${stanza_suites[$i]}; do
    own_suite "$suite" || continue
    for uri in ${stanza_uris[$i]}; do
      key_of "$uri" "$suite"
      if [ -z "${covered[$key]:-}" ]; then
        wanted+=("$suite")
        break
      fi
    done
  done
  [ ${#wanted[@]} -gt 0 ] || continue
  for suite in "${wanted[@]}"; do
    for uri in ${stanza_uris[$i]}; do
      key_of "$uri" "$suite"
      covered[$key]=1
    done
  done
  # The stanza's own fields, Types and Suites replaced, Enabled (which is on) left out.
  stanza=""
  j=${stanza_first[$i]}
  while [ -n "${stanza_fields[$j]}" ]; do
    field=${stanza_fields[$j]}
    name=${field%%:*}
    case ${name,,} in
      types) field="Types: deb-src" ;;
      suites) field="Suites: ${wanted[*]}" ;;
      enabled) field="" ;;
    esac
    [ -z "$field" ] || stanza+=$field$'\n'
    j=$((j + 1))
  done
  stanzas_out+=("$stanza")
done

# --- One-line entries to add ---------------------------------------------------------------------
lines_out=()
for i in "${!line_types[@]}"; do
  [ "${line_types[$i]}" = deb ] || continue
  own_suite "${line_suites[$i]}" || continue
  key_of "${line_uris[$i]}" "${line_suites[$i]}"
  [ -z "${covered[$key]:-}" ] || continue
  covered[$key]=1
  entry="deb-src${line_options[$i]:+ ${line_options[$i]}} ${line_uris[$i]} ${line_suites[$i]}"
  lines_out+=("$entry${line_components[$i]:+ ${line_components[$i]}}")
done

if [ "$mode" = list ]; then
  [ ${#lines_out[@]} -eq 0 ] || printf '%s\n' "${lines_out[@]}"
else
  for i in "${!stanzas_out[@]}"; do
    [ "$i" = 0 ] || echo
    printf '%s' "${stanzas_out[$i]}"
  done
fi
