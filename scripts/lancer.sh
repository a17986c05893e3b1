#!/usr/bin/env bash
# Installe ce qui manque, construit TIVOLAN, prépare le dossier du programme
# et lance le programme dans ce dossier.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

DOSSIER="${TIVOLAN_DOSSIER:-$HOME/TIVOLAN}"

installer_paquets
construire -DTIVOLAN_TESTS=OFF -DTIVOLAN_BENCH=OFF

# Le dossier du programme : préparé une fois, jamais écrasé. Une base
# Mabase.mdb déjà présente n'est jamais touchée.
EXEMPLE="$TIVOLAN_BUILD/example"
mkdir -p "$DOSSIER/Database" "$DOSSIER/PHOTOS" "$DOSSIER/DOCUMENTS"
copier_si_absent() { [ -e "$2" ] || cp "$1" "$2"; }
if [ ! -e "$DOSSIER/Mabase.mdb" ]; then
  copier_si_absent "$EXEMPLE/Defbase.mdb" "$DOSSIER/Defbase.mdb"
fi
copier_si_absent "$EXEMPLE/Defbase.mdb" "$DOSSIER/Database/Defbase.mdb"
copier_si_absent "$EXEMPLE/GARCON.bmp" "$DOSSIER/GARCON.bmp"
copier_si_absent "$EXEMPLE/FILLE.bmp" "$DOSSIER/FILLE.bmp"

cd "$DOSSIER"
echo "Dossier du programme : $DOSSIER"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Aucun écran graphique n'est disponible (variable DISPLAY vide)."
  echo "Pour lancer TIVOLAN dans un écran virtuel :"
  echo "  cd \"$DOSSIER\" && xvfb-run -a -s \"-screen 0 1280x1024x24\" \"$TIVOLAN_BUILD/src/app/tivolan\""
  exit 1
fi
exec "$TIVOLAN_BUILD/src/app/tivolan"
