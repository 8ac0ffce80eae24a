# Sourced by the scripts that build a library from Debian's source package.
#
# fetch_debian_source PACKAGE APT_DIR WORK
#   Fetches PACKAGE's source package into WORK and unpacks it to WORK/source
#   with Debian's patches applied. apt runs with a source list, state and
#   cache of its own under APT_DIR, so the machine's apt configuration stays
#   as it is. Where the Debian part cannot be fetched (some mirrors lack it),
#   or TOVIMO_UPSTREAM_SOURCE=1 asks for that path, the upstream tarball apt
#   fetched is unpacked instead. Returns 1 when neither could be had.

# The archive this machine installs Debian from: the first URI of its deb822
# sources, else of its one-line sources. Nothing when it has none.
debian_mirror() {
  local file uri
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri="$(awk '/^Types:/ {deb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/)}
                /^URIs:/ && deb && $2 !~ /security/ {print $2; exit}' "$file")"
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri="$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) {
                 if ($i !~ /security/) print $i; break}}' "$file" | head -n1)"
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
}

fetch_debian_source() {
  local package="$1" apt_dir="$2" work="$3"
  rm -rf "$apt_dir" "$work"
  mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/state/lists/partial" \
    "$apt_dir/cache/archives/partial" "$work"

  local mirror codename
  mirror="$(debian_mirror)"
  if [ -z "$mirror" ]; then
    echo "$package: this machine's apt sources name no Debian archive to fetch the source from" >&2
    return 1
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

  echo "fetching the $package source package from the machine's Debian archive"
  apt-get "${apt_opts[@]}" -qq update || return 1
  local fetched=0
  (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$package") && fetched=1
  if [ "$fetched" = 1 ] && [ "${TOVIMO_UPSTREAM_SOURCE:-0}" != 1 ]; then
    local dsc
    dsc="$(ls "$work"/"${package}"_*.dsc | head -n1)"
    # Unpacked by dpkg-source, so Debian's patches are applied as in the Debian
    # build. apt has checked the files against the signed archive already.
    (cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" source >/dev/null) && return 0
  fi
  unpack_upstream_source "$package" "$work"
}

# The upstream tarball apt fetched (and checked against the signed archive),
# unpacked to WORK/source without Debian's changes.
unpack_upstream_source() {
  local package="$1" work="$2" orig
  orig="$(ls "$work"/"${package}"_*.orig.tar.* 2>/dev/null | head -n1)"
  [ -n "$orig" ] || { echo "$package: could not fetch the source" >&2; return 1; }
  echo "$package: building the upstream source, without Debian's changes" >&2
  rm -rf "$work/source"
  mkdir "$work/source"
  tar -xf "$orig" -C "$work/source" --strip-components=1
}
