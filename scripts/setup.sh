#!/bin/sh
# Installs the Debian 12 packages the build, the tests and the desktop run need. Safe to run again.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev clang-format-14
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev libbox2d-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libimgui-dev
  libcli11-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei imagemagick sox xvfb xauth openssl"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq $missing
