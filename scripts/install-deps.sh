#!/usr/bin/env bash
# Installs every Debian 12 package the build, the program and the tests need.
# Idempotent: packages already present are skipped by apt-get.
set -euo pipefail

# clang with its sanitizer and libFuzzer run-times builds the fuzz targets (scripts/fuzz.sh).
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang lld libclang-rt-14-dev python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-serialport-dev libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libxml2-dev libxmlsec1-dev libssl-dev libcurl4-openssl-dev libqrencode-dev
  libcups2-dev libfreeimage-dev libjpeg-dev zlib1g-dev
  # the slip tests: a private spooler with a file queue, and a PDF rasteriser and barcode reader
  cups-daemon cups-client poppler-utils zbar-tools
  # the sale screen's receipt list: Liberation Mono, the metric twin of Courier New
  fonts-liberation2
  # the NF-e writer's decimals checked under pt_BR: the locale sources localedef builds from
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # The Firebird server asks for the SYSDBA password on first install; it is a local
  # test server bound to the loopback address only.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${PDV_FB_SYSDBA_PASSWORD:-masterkey}" \
    | $SUDO debconf-set-selections
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
