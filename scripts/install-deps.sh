#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine, as root.
# Safe to run again: it returns quickly when everything is already present.
set -euo pipefail
cd "$(dirname "$0")/.."

backports_pkgs=(libsqlcipher-dev)
main_pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev xvfb xauth
  libsodium-dev libssl-dev libcpp-httplib-dev libcurl4-openssl-dev nlohmann-json3-dev
  libpoppler-cpp-dev libpoppler-glib-dev libtesseract-dev tesseract-ocr-eng libheif-dev libexif-dev
  libzip-dev libpugixml-dev libicu-dev libfreexl-dev libargon2-dev libasio-dev
  libsecret-1-dev gnome-keyring dbus dbus-x11 xdg-utils
  chromium chromium-headless-shell libgtest-dev libgmock-dev libbrotli-dev imagemagick poppler-utils
  clang libclang-rt-14-dev lld libxtst6
  postgresql libpq-dev libsqlite3-dev
)

# The packages of the list that are not installed, from one query of the
# package database (one query per package took seconds on every `make run`).
missing() {
  local -A installed=()
  local pkg
  while read -r pkg; do installed[$pkg]=1; done < <(
    dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/ install ok installed$/ { print $1 }')
  for pkg in "$@"; do
    [ -n "${installed[$pkg]:-}" ] || echo "$pkg"
  done
}

add_backports_source() {
  local list=/etc/apt/sources.list.d/bookworm-backports.sources
  [ -f "$list" ] && return 0
  # Reuse the mirror this machine already uses for Debian itself.
  local uri
  uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" >"$list"
}

need_backports=$(missing "${backports_pkgs[@]}")
need_main=$(missing "${main_pkgs[@]}")
if [ -n "$need_backports$need_main" ]; then
  export DEBIAN_FRONTEND=noninteractive
  add_backports_source
  # A third-party source that cannot be reached must not stop the install.
  apt-get update -o APT::Update::Error-Mode=any >/dev/null 2>&1 || apt-get update >/dev/null 2>&1 || true
  if [ -n "$need_backports" ]; then
    # SQLCipher is the only package taken from backports, on a line of its own.
    apt-get install -y --no-install-recommends -t bookworm-backports $need_backports
  fi
  if [ -n "$need_main" ]; then
    apt-get install -y --no-install-recommends $need_main
  fi
fi

if [ -f package-lock.json ]; then
  stamp=node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    npm ci --no-audit --no-fund
  fi
fi
