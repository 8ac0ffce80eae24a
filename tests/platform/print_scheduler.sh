#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests, so that they never touch the
# machine's own printers:
#
#   print_scheduler.sh start LINK    start it; LINK becomes a link to its folder
#   print_scheduler.sh queue LINK    (re)add its PDF queue and make it the default
#   print_scheduler.sh stop LINK     stop it and remove its folder and LINK
#
# Clients reach it with CUPS_SERVER=LINK/cups.sock. Its folder is a fresh one
# in the system's temporary folder: configuration, spool, logs, and out/, where
# every job's document lands as job_<id>.pdf once CUPS has run it through its
# filters. The one queue, tovimo-pdf, is a generic PDF printer whose device is a
# small backend that copies the job into out/.
#
# The scheduler needs no root: started as root, it runs as nobody.
set -euo pipefail

action=${1:-}
link=${2:-}
[ -n "$action" ] && [ -n "$link" ] || {
  echo "usage: print_scheduler.sh start|queue|stop LINK" >&2
  exit 2
}

queue=tovimo-pdf
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
socket="$link/cups.sock"
export CUPS_SERVER="$socket"

# lpstat's words are matched: in English, whatever the caller's locale.
answering() { LC_ALL=C lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }

add_queue() {
  local dir
  dir=$(readlink -f "$link")
  # lpadmin warns that PPD files are deprecated; the queue needs one all the same.
  if ! lpadmin -p "$queue" -v "tovimo-capture:$dir/out" -P "$ppd" -E 2>"$dir/log/lpadmin.err"; then
    cat "$dir/log/lpadmin.err" >&2
    return 1
  fi
  lpadmin -d "$queue" && cupsenable "$queue" && cupsaccept "$queue"
}

# Every process of the scheduler's session: cupsd and the filters and backends
# it runs.
session_processes() {
  local sid=$1
  ps -e -o pid=,sid= | awk -v sid="$sid" '$2 == sid {print $1}'
}

stop() {
  [ -L "$link" ] || return 0
  local dir pid
  dir=$(readlink "$link")
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    for p in $(session_processes "$pid"); do kill -KILL "$p" 2>/dev/null || true; done
  fi
  rm -rf "$dir"
  rm -f "$link"
}

start() {
  stop  # a scheduler left over from an interrupted run
  command -v cupsd >/dev/null || { echo "print_scheduler: cupsd missing (package cups-daemon)" >&2; exit 1; }
  [ -f "$ppd" ] || { echo "print_scheduler: $ppd missing (package cups-filters)" >&2; exit 1; }
  if [ ${#socket} -ge 100 ]; then
    echo "print_scheduler: $socket is too long for a socket path" >&2
    exit 1
  fi

  local dir user group run_as=()
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tovimo-cups.XXXXXX")
  mkdir -p "$(dirname "$link")"
  ln -sfn "$dir" "$link"
  mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,state,cache,log,out,bin/backend}

  user=$(id -un)
  group=$(id -gn)
  if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    group=$(id -gn nobody)
    run_as=(setpriv --reuid="$user" --regid="$group" --clear-groups)
  fi

  # Filters and helpers are the system's; the one backend is our own.
  for part in daemon filter cgi-bin monitor notifier driver; do
    [ -e "/usr/lib/cups/$part" ] && ln -s "/usr/lib/cups/$part" "$dir/bin/$part"
  done
  cat >"$dir/bin/backend/tovimo-capture" <<'EOF'
#!/bin/sh
# Device URI tovimo-capture:FOLDER; writes the job's document to FOLDER/job_<id>.pdf.
if [ $# -eq 0 ]; then
  echo 'file tovimo-capture "Unknown" "Captures jobs into a folder"'
  exit 0
fi
folder=${DEVICE_URI#tovimo-capture:}
part="$folder/.job_$1.part"
if [ -n "${6:-}" ]; then cat "$6" >"$part"; else cat >"$part"; fi || exit 1
mv "$part" "$folder/job_$1.pdf"
EOF
  chmod 755 "$dir/bin/backend/tovimo-capture"

  cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
ServerBin $dir/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
StateDir $dir/state
CacheDir $dir/cache
ServerKeychain $dir/etc/ssl
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
FileDevice No
User $user
Group $group
SystemGroup $group
EOF
  cat >"$dir/etc/cupsd.conf" <<EOF
Listen $dir/cups.sock
Browsing No
WebInterface No
LogLevel info
PreserveJobHistory Yes
PreserveJobFiles No
DefaultAuthType None
DefaultPolicy open
<Policy open>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  [ ${#run_as[@]} -eq 0 ] || chown -R "$user:$group" "$dir"

  # Its own session, so that stop finds every process it started.
  setsid "${run_as[@]}" cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"

  for _ in $(seq 1 100); do
    answering && break
    sleep 0.1
  done
  if ! answering; then
    echo "print_scheduler: cupsd did not start" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
  fi
  add_queue || { stop; exit 1; }
  echo "print_scheduler: $queue on $socket, as $user, jobs in $dir/out"
}

case "$action" in
  start) start ;;
  queue) add_queue ;;
  stop) stop ;;
  *) echo "print_scheduler: unknown action $action" >&2; exit 2 ;;
esac
