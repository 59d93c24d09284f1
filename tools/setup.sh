#!/usr/bin/env bash
# Prepares this machine to build and test velmic, and prints the path of a CPython 3.14
# interpreter (with headers, pytest and NumPy) on its last line of standard output.
#
#   1. Build tools from the machine's own apt sources, installed only when missing.
#   2. CPython 3.14: an existing one is reused when it has headers, pytest and NumPy.
#      Otherwise Debian's unstable suite provides binary packages through the mirror that the
#      machine already uses; they are downloaded (not installed) with a private apt
#      configuration, unpacked into a cache folder and pointed at their own loader, since they
#      need a newer glibc than the machine's. A second run reuses the cache and takes seconds.
set -euo pipefail

log() { echo "setup: $*" >&2; }
die() { echo "setup: error: $*" >&2; exit 1; }

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/velmic"
prefix="$cache_root/python3.14"
apt_dir="$cache_root/apt-sid"

# clang++ and its sanitizer and libFuzzer runtimes (libclang-rt-14-dev) build the sanitizer suite
# and the fuzz targets.
build_packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
                patchelf dpkg-dev)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

install_build_tools() {
  local missing=()
  for p in "${build_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  as_root apt-get update -qq >&2 || die "apt-get update failed"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2 \
    || die "could not install ${missing[*]}"
}

# A usable interpreter: CPython 3.14 with Python.h, pytest and NumPy.
usable_python() {
  local py="$1"
  [ -x "$py" ] || return 1
  "$py" - <<'PY' >/dev/null 2>&1 || return 1
import sys, sysconfig, os, pytest, numpy
assert sys.version_info[:2] == (3, 14)
PY
  return 0
}

python_from_path() {
  local py
  py=$(command -v python3.14 2>/dev/null) || return 1
  usable_python "$py" || return 1
  local inc
  inc=$("$py" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')
  [ -f "$inc/Python.h" ] || return 1
  echo "$py"
}

mirror_uri() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || die "no Debian mirror found in the machine's apt sources"
  echo "$uri"
}

sid_packages=(
  python3.14-minimal libpython3.14-minimal libpython3.14-stdlib libpython3.14 libpython3.14-dev
  python3.14-dev libc6 libgcc-s1 libstdc++6 libexpat1 zlib1g libssl3t64 libbz2-1.0 libffi8
  liblzma5 libzstd1 libuuid1 libsqlite3-0 libncursesw6 libtinfo6 libreadline8t64
  python3-pytest python3-pluggy python3-iniconfig python3-packaging python3-pygments
  python3-numpy libblas3 liblapack3 libgfortran5 libquadmath0
)

provide_python() {
  local py="$prefix/usr/bin/python3.14"
  if usable_python "$py" && [ -f "$prefix/usr/include/python3.14/Python.h" ]; then
    echo "$py"; return 0
  fi
  log "providing CPython 3.14 in $prefix"
  local mirror; mirror=$(mirror_uri)
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/debs"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || die "missing $keyring (package debian-archive-keyring)"
  echo "deb [signed-by=$keyring] $mirror sid main" > "$apt_dir/sources.list"
  local apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
                  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                  -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq >&2 || die "could not read the unstable suite's package lists"
  (cd "$apt_dir/debs" && rm -f ./*.deb && apt-get "${apt_opts[@]}" download "${sid_packages[@]}" >&2) \
    || die "could not download the CPython 3.14 packages"
  rm -rf "$prefix.new"; mkdir -p "$prefix.new"
  for deb in "$apt_dir"/debs/*.deb; do dpkg-deb -x "$deb" "$prefix.new"; done
  local libdir="$prefix.new/usr/lib/x86_64-linux-gnu"
  # The loader lives in /usr/lib in current Debian packages; keep both layouts working.
  [ -e "$libdir/ld-linux-x86-64.so.2" ] || die "the unpacked libc has no loader"
  rm -rf "$prefix"; mv "$prefix.new" "$prefix"
  libdir="$prefix/usr/lib/x86_64-linux-gnu"
  patchelf --set-interpreter "$libdir/ld-linux-x86-64.so.2" --force-rpath --set-rpath "$libdir" \
    "$prefix/usr/bin/python3.14" || die "patchelf failed"
  usable_python "$py" || die "the provided CPython 3.14 does not run with pytest and NumPy"
  rm -rf "$apt_dir/debs"
  echo "$py"
}

install_build_tools
python=$(python_from_path || provide_python)
log "CPython 3.14: $python"
echo "$python"
