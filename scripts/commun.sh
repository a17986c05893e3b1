# Shared by the scripts: the Debian packages the program and its tests need,
# installed when missing, and the build.

TIVOLAN_SOURCES="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TIVOLAN_BUILD="${TIVOLAN_BUILD:-$TIVOLAN_SOURCES/build}"

# Everything needed to build, run and test, from Debian 12.
PAQUETS_DEBIAN=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins libgl-dev
  libsqlite3-dev sqlite3
  poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig
  mdbtools-dev mdbtools
  xvfb xauth
  libxlsxwriter-dev
  qt6-translations-l10n
  libzip-dev unzip
  g++-mingw-w64-x86-64
)

# Installe les paquets de la liste ci-dessus, et ceux donnés en arguments.
installer_paquets() {
  local manquants=()
  for p in "${PAQUETS_DEBIAN[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      manquants+=("$p")
    fi
  done
  if [ ${#manquants[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installation des paquets manquants : ${manquants[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${manquants[@]}"
}

construire() {
  cmake -S "$TIVOLAN_SOURCES" -B "$TIVOLAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$TIVOLAN_BUILD" -j"$(nproc)"
}
