#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building, running and testing need and that are missing.
# With everything present it only asks dpkg and returns at once.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config zip p7zip-full
  qt6-base-dev qt6-qpa-plugins libqt6svg6 libpcre2-dev libarchive-dev libgtest-dev
  poppler-utils python3 parallel openssh-server ripgrep ghostscript
  libpoppler-glib-dev libgmime-3.0-dev zlib1g-dev python3-cairo
  libcurl4-openssl-dev libphonenumber-dev publicsuffix
  qt6-translations-l10n qt6-l10n-tools
  xvfb openbox xdotool xclip x11-utils
  clang clang-format libclang-rt-14-dev
  help2man dpkg-dev desktop-file-utils appstream lintian zsh
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
