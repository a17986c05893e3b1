#!/bin/sh
# tivolan started without a display: the French message, status 1, and
# nothing written; both with no display named and with one that does not answer.
# $1: the program; $2: a folder for the empty home.
programme="$1"; maison="$2"
rm -rf "$maison" && mkdir -p "$maison" || exit 1
cd "$maison" || exit 1
essai() {
  attendu="$1"; shift
  sortie="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TIVOLAN_DOSSIER "$@" HOME="$maison" "$programme" 2>&1)"
  statut=$?
  if [ "$statut" -ne 1 ] || ! printf '%s\n' "$sortie" | grep -q "$attendu"; then
    echo "ÉCHEC ($*) : statut $statut, attendu 1 et « $attendu » ; sortie :"
    printf '%s\n' "$sortie"
    exit 1
  fi
}
essai "aucun écran graphique n'est disponible" -u DISPLAY
essai "l'écran graphique « :987 » ne répond pas" DISPLAY=:987
if [ -n "$(ls -A "$maison")" ]; then
  echo "ÉCHEC : le programme a écrit sans écran :"; ls -A "$maison"; exit 1
fi
# The actions and the help need no display.
env -u DISPLAY -u QT_QPA_PLATFORM HOME="$maison" "$programme" --version > /dev/null || { echo "ÉCHEC : --version"; exit 1; }
echo "sans écran : message en français, statut 1"
