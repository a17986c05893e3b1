#!/usr/bin/env bash
# Installe ce qui manque, construit TIVOLAN et lance tous ses tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

installer_paquets
construire -DTIVOLAN_TESTS=ON
cd "$TIVOLAN_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
