#!/usr/bin/env bash
# Construit le paquet Debian de TIVOLAN (cpack -G DEB) et vérifie :
# - l'entrée de menu (desktop-file-validate) et la description AppStream
#   (appstreamcli validate) ;
# - le paquet décompressé dans un dossier vide (dpkg-deb -x) : lancé avec un
#   dossier personnel vide (et ce dossier comme dossier courant), le programme
#   prépare ~/TIVOLAN avec ses sous-dossiers, la base d'exemple et les images,
#   qu'il prend dans les fichiers livrés près de lui (et non dans /usr) ;
# - en administrateur (ou avec sudo sans mot de passe), sur une machine où
#   TIVOLAN n'est pas déjà installé : « apt install ./tivolan_*.deb » donne un
#   programme qui marche, et « apt remove » (puis « apt purge ») laissent
#   intacts le dossier de l'utilisateur et ses données.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

PAQUETS_DEBIAN+=(dpkg-dev file desktop-file-utils appstream)
installer_paquets
construire

ID=org.example.tivolan
TRAVAIL="$(mktemp -d)"
trap 'rm -rf "$TRAVAIL"' EXIT

echec() { echo "ÉCHEC : $*" >&2; exit 1; }

cd "$TIVOLAN_BUILD"
rm -f tivolan_*.deb
cpack -G DEB
PAQUET="$(ls "$TIVOLAN_BUILD"/tivolan_*.deb)"
VERSION="$(dpkg-deb -f "$PAQUET" Version)"
echo "Paquet : $PAQUET (version $VERSION)"
dpkg-deb -f "$PAQUET" Depends

RACINE="$TRAVAIL/racine"
dpkg-deb -x "$PAQUET" "$RACINE"
LIVRE="$RACINE/usr/share/tivolan"

# Entrée de menu et description AppStream.
avis="$(desktop-file-validate "$RACINE/usr/share/applications/$ID.desktop" 2>&1)" || true
[ -z "$avis" ] || echec "desktop-file-validate : $avis"
appstreamcli validate --no-net "$RACINE/usr/share/metainfo/$ID.metainfo.xml" \
  || echec "appstreamcli validate"
for f in "$LIVRE/Defbase.mdb" "$LIVRE/GARCON.bmp" "$LIVRE/FILLE.bmp" \
         "$RACINE/usr/share/icons/hicolor/scalable/apps/$ID.svg" \
         "$RACINE/usr/share/icons/hicolor/48x48/apps/$ID.png"; do
  [ -f "$f" ] || echec "fichier absent du paquet : ${f#"$RACINE"}"
done

# Vérifie que $1/TIVOLAN est préparé avec les fichiers livrés dans $2.
verifier_dossier() {
  local dossier="$1/TIVOLAN" livre="$2"
  for d in Database PHOTOS DOCUMENTS; do
    [ -d "$dossier/$d" ] || echec "$dossier/$d manque"
  done
  cmp "$livre/Defbase.mdb" "$dossier/Defbase.mdb" || echec "$dossier/Defbase.mdb"
  cmp "$livre/Defbase.mdb" "$dossier/Database/Defbase.mdb" || echec "$dossier/Database/Defbase.mdb"
  cmp "$livre/GARCON.bmp" "$dossier/GARCON.bmp" || echec "$dossier/GARCON.bmp"
  cmp "$livre/FILLE.bmp" "$dossier/FILLE.bmp" || echec "$dossier/FILLE.bmp"
}

# Lance le programme $1 (arguments suivants) avec un dossier personnel vide
# neuf, qui est aussi le dossier courant ; affiche ce dossier.
maison_vide() { mktemp -d "$TRAVAIL/maison.XXXXXX"; }
lancer_dans() {
  local maison="$1"; shift
  (cd "$maison" && exec env -u TIVOLAN_DOSSIER HOME="$maison" QT_QPA_PLATFORM=offscreen "$@")
}

# Démarrage complet sans écran du programme $2 dans la maison vide $1 : la
# fenêtre s'ouvre et, faute de base, le programme attend l'utilisateur devant
# le message d'absence de données. Il doit préparer son dossier et être encore
# en marche quelques secondes plus tard ; il est ensuite arrêté.
demarrer_dans() {
  local maison="$1" programme="$2" pid attente=0
  # Le sous-shell devient le programme (exec) : $! est bien son numéro.
  (cd "$maison" && exec env -u TIVOLAN_DOSSIER HOME="$maison" QT_QPA_PLATFORM=offscreen "$programme") &
  pid=$!
  until [ -e "$maison/TIVOLAN/FILLE.bmp" ] || [ "$attente" -ge 60 ]; do
    sleep 0.5; attente=$((attente + 1))
  done
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echec "$programme s'est arrêté au démarrage"
  fi
  kill "$pid"
  wait "$pid" || true
}

# Le programme décompressé : version, préparation seule, puis vrai démarrage.
PROGRAMME="$RACINE/usr/bin/tivolan"
[ "$("$PROGRAMME" --version)" = "TIVOLAN version $VERSION" ] || echec "tivolan --version"
"$PROGRAMME" --help | grep -q -- "--preparer-seulement" || echec "tivolan --help"

maison="$(maison_vide)"
lancer_dans "$maison" "$PROGRAMME" --preparer-seulement || echec "tivolan --preparer-seulement"
verifier_dossier "$maison" "$LIVRE"

maison="$(maison_vide)"
demarrer_dans "$maison" "$PROGRAMME"
verifier_dossier "$maison" "$LIVRE"
echo "Paquet décompressé : dossier du programme préparé."

# Installation et désinstallation par apt (machine d'intégration continue).
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "Pas administrateur : l'installation par apt n'est pas essayée."
    exit 0
  fi
fi
if dpkg-query -W -f='${Status}' tivolan 2>/dev/null | grep -q "install ok installed"; then
  echo "TIVOLAN est déjà installé sur cette machine : l'essai par apt n'est pas fait."
  exit 0
fi
(cd "$TIVOLAN_BUILD" && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$(basename "$PAQUET")")
[ "$(command -v tivolan)" = /usr/bin/tivolan ] || echec "tivolan n'est pas installé dans /usr/bin"
[ "$(tivolan --version)" = "TIVOLAN version $VERSION" ] || echec "tivolan --version après installation"

maison="$(maison_vide)"
demarrer_dans "$maison" /usr/bin/tivolan
verifier_dossier "$maison" /usr/share/tivolan
# Les données de l'utilisateur : une base en service, une photo, un document.
cp "$maison/TIVOLAN/Defbase.mdb" "$maison/TIVOLAN/Mabase.mdb"
echo "photo" > "$maison/TIVOLAN/PHOTOS/1.bmp"
echo "document" > "$maison/TIVOLAN/DOCUMENTS/Document 1.rtf"
empreintes() { (cd "$maison" && find TIVOLAN | sort && find TIVOLAN -type f -print0 | sort -z | xargs -0 sha256sum); }
avant="$(empreintes)"

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y tivolan
[ ! -e /usr/bin/tivolan ] || echec "/usr/bin/tivolan est resté après apt remove"
[ "$(empreintes)" = "$avant" ] || echec "apt remove a touché le dossier de l'utilisateur"
# Sans fichier de configuration, apt remove a déjà tout effacé ; sinon, purge.
if dpkg-query -W tivolan >/dev/null 2>&1; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y tivolan
  [ "$(empreintes)" = "$avant" ] || echec "apt purge a touché le dossier de l'utilisateur"
fi
echo "Installation et désinstallation par apt : dossier de l'utilisateur intact."
