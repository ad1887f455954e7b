#!/bin/sh
# Makes the sample captures of this folder from the clean log of a firmware download
# (../console-firmware-download.log), each as a service engineer's tools would have
# recorded the same download, and beside each the records that bootrom-classify must
# give for it (NAME.records: the clean log's records, with the line numbers of the
# capture and, where the capture has them, the time stamps of its lines).
#
#   examples/captures/make-terminal-captures.sh [BOOTROM-CLASSIFY]
#
# BOOTROM-CLASSIFY (default build/default/bin/bootrom-classify) gives the clean log's
# records. Needs iconv. The output is the same on every run.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
clean="$here/../console-firmware-download.log"
classify=${1:-$here/../../build/default/bin/bootrom-classify}
records=$("$classify" "$clean")

# The clean log's records with each line number moved on by $1 lines (text format:
# "LINE: TYPE ..."); with $2 = stamps, each record gets the time of its line after
# "LINE: ".
shifted_records() {
  printf '%s\n' "$records" | awk -v shift="$1" -v stamps="${2:-}" '
    {
      colon = index($0, ":")
      line = substr($0, 1, colon - 1)
      time = stamps == "" ? "" : " " stamp(line)
      print (line + shift) ":" time substr($0, colon + 1)
    }
    function stamp(n) { return time_of(n) }
    '"$stamp_awk"
}

# The time that the terminal program gives to line n of the clean log: 37 ms apart,
# from 10:44:59.984.
stamp_awk='
    function time_of(n,    ms) {
      ms = 59984 + 37 * (n - 1)
      return sprintf("2026-12-23T10:%02d:%06.3f", 44 + int(ms / 60000), (ms % 60000) / 1000)
    }'

# (a) A typescript, as `script -c "tio --timestamp --timestamp-format iso8601
# /dev/ttyUSB0"` records it: script's header and footer lines, the window title that
# the terminal program sets, its banner and "Connected"/"Disconnected" lines, and each
# console line after a bold time stamp, with CRLF as the terminal received it.
{
  printf 'Script started on 2026-12-23 10:44:58+00:00 [COMMAND="tio --timestamp --timestamp-format iso8601 /dev/ttyUSB0" TERM="xterm-256color" TTY="/dev/pts/3" COLUMNS="120" LINES="40"]\n'
  printf '\033]0;tio /dev/ttyUSB0\007'
  for own in 'tio v2.5' 'Press ctrl-t q to quit' 'Connected'; do
    printf '\033[1m[2026-12-23T10:44:58.912] \033[0m\033[1;33m%s\033[0m\r\n' "$own"
  done
  awk '{ printf "\033[1m[%s] \033[0m%s\r\n", time_of(NR), $0 }'"$stamp_awk" "$clean"
  printf '\033[1m[2026-12-23T10:45:03.118] \033[0m\033[1;33mDisconnected\033[0m\r\n'
  printf '\nScript done on 2026-12-23 10:45:03+00:00 [COMMAND_EXIT_CODE="0"]\n'
} >"$here/tio-typescript.log"
shifted_records 4 stamps >"$here/tio-typescript.records"

# (b) Saved by a Windows shell: UTF-16LE with a byte-order mark, CRLF.
{
  printf '\377\376'
  sed 's/$/\r/' "$clean" | iconv -f UTF-8 -t UTF-16LE
} >"$here/windows-utf16le.log"
shifted_records 0 >"$here/windows-utf16le.records"

# (c) The same as UTF-8 with a byte-order mark, CRLF.
{
  printf '\357\273\277'
  sed 's/$/\r/' "$clean"
} >"$here/windows-utf8-mark.log"
shifted_records 0 >"$here/windows-utf8-mark.records"

# (d) One line typed wrongly on the console and corrected: the terminal echoes each
# backspace as BS, blank, BS; the wrong "O°" ends in a two-byte UTF-8 character.
awk '$0 == "EXT,+++ REBOOT +++" {
       $0 = "EXT,+++ REBOTO\302\260\010 \010\010 \010\010 \010OT +++"
     }
     { print }' "$clean" >"$here/backspace-corrected.log"
shifted_records 0 >"$here/backspace-corrected.records"
