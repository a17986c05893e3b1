#!/usr/bin/env bash
# Installe ce qui manque, construit TIVOLAN, l'installe dans l'arbre de
# construction (comme le ferait le paquet, sous un autre préfixe) et le lance
# sur son dossier du programme, que le programme prépare lui-même.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

DOSSIER="${TIVOLAN_DOSSIER:-$HOME/TIVOLAN}"

installer_paquets
construire -DTIVOLAN_TESTS=OFF -DTIVOLAN_BENCH=OFF
INSTALLATION="$TIVOLAN_BUILD/installation"
cmake --install "$TIVOLAN_BUILD" --prefix "$INSTALLATION" > /dev/null
PROGRAMME="$INSTALLATION/bin/tivolan"

# Le programme crée le dossier et ses sous-dossiers, y copie la base
# d'exemple et les images quand elles manquent, et n'écrase jamais rien :
# une base Mabase.mdb déjà présente n'est jamais touchée.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  "$PROGRAMME" --dossier "$DOSSIER" --preparer-seulement
  echo "Aucun écran graphique n'est disponible (variable DISPLAY vide)."
  echo "Pour lancer TIVOLAN dans un écran virtuel :"
  echo "  xvfb-run -a -s \"-screen 0 1280x1024x24\" \"$PROGRAMME\" --dossier \"$DOSSIER\""
  exit 1
fi
echo "Dossier du programme : $DOSSIER"
exec "$PROGRAMME" --dossier "$DOSSIER"
