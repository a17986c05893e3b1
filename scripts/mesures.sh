#!/usr/bin/env bash
# Installe ce qui manque, construit TIVOLAN et ses mesures, puis mesure le
# démarrage, chaque document et le recompactage à côté de leurs pairs
# (fenêtre Qt nue, shell sqlite3, INSERT … SELECT). Les options sont celles
# de tivolan_mesures (voir bench/README.md), par exemple :
#   bash scripts/mesures.sh --eleves 2000 --repetitions 1
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

installer_paquets
construire -DTIVOLAN_BENCH=ON
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
"$TIVOLAN_BUILD/bench/tivolan_mesures" "$@"
