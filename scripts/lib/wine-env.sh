# shellcheck shell=bash
# The environment the project's Windows programs run in under Wine, sourced by
# scripts/test-windows.sh and scripts/wine-run.sh: Wine quiet, never offering to install Mono or
# Gecko, and a UTF-8 locale. Wine writes Windows file names as Unix names in the locale's
# character set, so in the C locale (a bare Debian's default: no LANG) a name such as
# "téléchargement.bin" cannot be made at all; C.UTF-8 is always there on Debian.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$(locale charmap 2>/dev/null || true)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
