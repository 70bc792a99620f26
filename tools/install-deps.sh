#!/usr/bin/env bash
# Installs every Debian package the project needs, non-interactively. Safe to run again.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache mold clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-ibase libqt6sql6-odbc
  qt6-charts-dev qt6-declarative-dev qt6-tools-dev qt6-l10n-tools libgl-dev
  zlib1g-dev libjpeg62-turbo-dev libsqlite3-dev
  firebird3.0-server firebird3.0-utils firebird-dev
  libldap-dev slapd ldap-utils
  libcurl4-openssl-dev libssl-dev libxlsxwriter-dev libqpdf-dev libpam0g-dev
  xvfb xauth gettext liblua5.4-dev qt6-translations-l10n
  fonts-dejavu-core fonts-liberation poppler-utils tzdata
  systemd  # systemd-analyze checks the service unit; its scripts start nothing unless systemd is the init
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

# Package scripts must not start system services (a Firebird server would take port 3050).
OWN_POLICY=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod 755 /usr/sbin/policy-rc.d
  OWN_POLICY=1
fi
cleanup() { [ "$OWN_POLICY" = 1 ] && rm -f /usr/sbin/policy-rc.d; true; }
trap cleanup EXIT

debconf-set-selections <<'SEL'
firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey
slapd slapd/no_configuration boolean true
SEL

apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
