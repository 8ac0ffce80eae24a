# Sourced by the scripts that build a library from Debian's source package.
#
# fetch_debian_source PACKAGE APT_DIR WORK
#   Fetches PACKAGE's source package into WORK and unpacks it to WORK/source
#   with Debian's patches applied. apt runs with a source list, state and
#   cache of its own under APT_DIR, so the machine's apt configuration stays
#   as it is. Returns 1 when the Debian part could not be fetched; the
#   upstream tarball, if apt fetched it, is then in WORK.

fetch_debian_source() {
  local package="$1" apt_dir="$2" work="$3"
  rm -rf "$apt_dir" "$work"
  mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/state/lists/partial" \
    "$apt_dir/cache/archives/partial" "$work"

  # The archive this machine installs from (first URIs of its deb822 sources),
  # for the same release; the stock mirror otherwise.
  local mirror=http://deb.debian.org/debian found codename
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    found="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
    [ -n "$found" ] && mirror="$found"
  fi
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] $mirror $codename main" >"$apt_dir/etc/sources.list"

  local apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::Cache=$apt_dir/cache"
  )
  # apt drops to the _apt user for downloads; it needs to write into our folders.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown -R _apt "$apt_dir/state/lists" "$apt_dir/cache"
    chmod -R a+rwX "$work"
  fi

  echo "fetching the $package source package from $mirror"
  apt-get "${apt_opts[@]}" -qq update
  (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$package") || return 1
  local dsc
  dsc="$(ls "$work"/"${package}"_*.dsc | head -n1)"
  # Unpacked by dpkg-source, so Debian's patches are applied as in the Debian
  # build. apt has checked the files against the signed archive already.
  (cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" source >/dev/null)
}
