#!/usr/bin/env bash
# Makes a PDF printer the default CUPS destination, so that printing can be
# tried for real without paper: starts cupsd when it is not running, adds a
# cups-pdf queue, makes it the default and sends its files to one known folder.
# Safe to run again and again. Runs as root or through sudo.
#
# A helper for users who want a PDF printer; it changes the machine's printer
# settings, so no test runs it (the printing tests start a scheduler of their
# own: tests/platform/print_scheduler.sh).
#
#   TOVIMO_PRINTER      queue name          (default: tovimo-pdf)
#   TOVIMO_PDF_FOLDER   where the PDFs land (default: /var/spool/cups-pdf/tovimo)
set -euo pipefail

queue="${TOVIMO_PRINTER:-tovimo-pdf}"
pdf_folder="${TOVIMO_PDF_FOLDER:-/var/spool/cups-pdf/tovimo}"
conf=/etc/cups/cups-pdf.conf

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=TOVIMO_PRINTER,TOVIMO_PDF_FOLDER bash "$0" "$@"
fi

scheduler_running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }

# Installing the packages does not start services here, and there may be no
# init system at all: start the scheduler directly when it is not answering.
if ! scheduler_running; then
  mkdir -p /run/cups
  cupsd
  for _ in $(seq 1 100); do
    scheduler_running && break
    sleep 0.1
  done
  scheduler_running || { echo "setup-printer: cupsd did not start" >&2; exit 1; }
fi

# cups-pdf: one known output folder, and every file labelled with its job id so
# that printing the same workbook twice gives two files.
[ -f "$conf" ] || { echo "setup-printer: $conf missing (printer-driver-cups-pdf)" >&2; exit 1; }
set_key() {
  local key="$1" value="$2"
  if grep -qE "^${key}[[:space:]]" "$conf"; then
    sed -i -E "s|^${key}[[:space:]].*|${key} ${value}|" "$conf"
  else
    printf '%s %s\n' "$key" "$value" >>"$conf"
  fi
}
set_key Out "$pdf_folder"
set_key Label 1
mkdir -p "$pdf_folder"
chmod 1777 "$pdf_folder"

# The cups-pdf PPD, as the scheduler names it (lpinfo) or straight from disk.
ppd_args=()
model="$(lpinfo -m 2>/dev/null | awk 'tolower($1) ~ /cups-pdf.*\.ppd$/ {print $1}' | grep -i '_opt' | head -n1 || true)"
[ -n "$model" ] || model="$(lpinfo -m 2>/dev/null | awk 'tolower($1) ~ /cups-pdf.*\.ppd$/ {print $1; exit}' || true)"
if [ -n "$model" ]; then
  ppd_args=(-m "$model")
else
  ppd_file="$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n1 || true)"
  [ -n "$ppd_file" ] || { echo "setup-printer: no cups-pdf PPD found" >&2; exit 1; }
  ppd_args=(-P "$ppd_file")
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  lpadmin -p "$queue" -v cups-pdf:/ "${ppd_args[@]}" -E
fi
# Also undoes a queue left disabled or rejecting jobs.
cupsenable "$queue"
cupsaccept "$queue"
lpadmin -d "$queue"

echo "setup-printer: default printer $queue, PDFs in $pdf_folder"
