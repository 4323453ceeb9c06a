# Fetching and unpacking the libraries' Debian source packages (sourced by the scripts in scripts/deps).

# Downloads the source package once. Some packages are served without their Debian part, which makes
# apt-get fail after the upstream tarball arrived: the tarball alone is enough then.
fetch() {
  local pkg=$1
  local dir=$OLVIX_CACHE/src/$pkg
  [ -f "$dir/.fetched" ] && return 0
  mkdir -p "$dir"
  (cd "$dir" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1) || true
  compgen -G "$dir/${pkg}_*.orig.tar.*" >/dev/null || olvix_die "no source package for $pkg"
  touch "$dir/.fetched"
}

# Unpacks the source package into $2, with Debian's patches when its Debian part is there.
unpack() {
  local pkg=$1 into=$2 dir=$OLVIX_CACHE/src/$1
  rm -rf "$into" "$into.tmp"
  mkdir -p "$(dirname "$into")"
  if compgen -G "$dir/${pkg}_*.debian.tar.*" >/dev/null; then
    dpkg-source --no-check -x "$dir"/${pkg}_*.dsc "$into.tmp" >/dev/null
  else
    mkdir -p "$into.tmp"
    tar -xf "$dir"/${pkg}_*.orig.tar.* -C "$into.tmp" --strip-components=1
  fi
  mv "$into.tmp" "$into"
}
