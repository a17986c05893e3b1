#!/usr/bin/env bash
# Construit le paquet Debian de TIVOLAN à la manière de Debian (debian/ :
# debhelper et CMake, « dpkg-buildpackage -us -uc -b », sans les tests, que
# scripts/tests.sh passe déjà) et vérifie :
# - lintian sans erreur ni avertissement (les étiquettes d'information
#   restantes sont affichées) ; les dépendances calculées, le paquet -dbgsym ;
# - la licence (copyright au format DEP-5), le journal changelog.gz et la page
#   de manuel ; l'entrée de menu (desktop-file-validate) et la description
#   AppStream (appstreamcli validate) ;
# - le paquet décompressé dans un dossier vide (dpkg-deb -x) : lancé avec un
#   dossier personnel vide (et ce dossier comme dossier courant), le programme
#   prépare ~/TIVOLAN avec ses sous-dossiers, la base d'exemple et les images,
#   qu'il prend dans les fichiers livrés près de lui (et non dans /usr), le
#   tout réservé à l'utilisateur (0700 / 0600), même un dossier trouvé ouvert ;
#   sans écran, il s'arrête avec le code 1 et un message en français ;
# - un premier démarrage dans un écran virtuel (Xvfb) montre la fenêtre
#   d'accueil et aucun message d'erreur (capture d'écran gardée dans
#   build/captures/) ; la base d'exemple choisie est réservée à l'utilisateur ;
# - en administrateur (ou avec sudo sans mot de passe), sur une machine où
#   TIVOLAN n'est pas déjà installé : « apt install ./tivolan_*.deb » donne un
#   programme qui marche et sa page de manuel, et « apt remove » (puis
#   « apt purge ») laissent intacts le dossier de l'utilisateur et ses données.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

PAQUETS_DEBIAN+=(dpkg-dev debhelper lintian file desktop-file-utils appstream man-db xdotool imagemagick)
installer_paquets

ID=org.example.tivolan
TRAVAIL="$(mktemp -d "${TMPDIR:-/tmp}/tivolan-paquet.XXXXXX")"
trap 'rm -rf "$TRAVAIL"' EXIT

echec() { echo "ÉCHEC : $*" >&2; exit 1; }

# La version du projet et celle du journal debian/changelog vont ensemble.
VERSION_PROJET="$(sed -n 's/^project(tivolan VERSION \([0-9.]*\).*/\1/p' "$TIVOLAN_SOURCES/CMakeLists.txt")"
VERSION_JOURNAL="$(cd "$TIVOLAN_SOURCES" && dpkg-parsechangelog -S Version)"
[ "$VERSION_PROJET" = "$VERSION_JOURNAL" ] \
  || echec "version $VERSION_PROJET dans CMakeLists.txt, $VERSION_JOURNAL dans debian/changelog"

# Les sources sont copiées dans le dossier de travail : dpkg-buildpackage
# dépose les paquets à côté du dossier des sources.
COPIE="$TRAVAIL/tivolan-$VERSION_PROJET"
mkdir -p "$COPIE"
if git -C "$TIVOLAN_SOURCES" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  (cd "$TIVOLAN_SOURCES" && git ls-files -z --cached --others --exclude-standard \
     | tar --null -T - --ignore-failed-read -cf - 2> /dev/null) | tar -xf - -C "$COPIE"
else
  (cd "$TIVOLAN_SOURCES" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -xf - -C "$COPIE"
fi
echo "== dpkg-buildpackage"
(cd "$COPIE" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) > "$TRAVAIL/construction.log" 2>&1 \
  || { tail -n 60 "$TRAVAIL/construction.log"; echec "dpkg-buildpackage"; }
PAQUET="$(ls "$TRAVAIL"/tivolan_*.deb)"
DBGSYM="$(ls "$TRAVAIL"/tivolan-dbgsym_*.deb)" || echec "pas de paquet -dbgsym"
CHANGES="$(ls "$TRAVAIL"/tivolan_*.changes)"
mkdir -p "$TIVOLAN_BUILD"
rm -f "$TIVOLAN_BUILD"/tivolan_*.deb "$TIVOLAN_BUILD"/tivolan-dbgsym_*.deb
cp "$PAQUET" "$DBGSYM" "$TIVOLAN_BUILD/"
VERSION="$(dpkg-deb -f "$PAQUET" Version)"
echo "Paquet : $PAQUET (version $VERSION)"
DEPENDS="$(dpkg-deb -f "$PAQUET" Depends)"
echo "Depends: $DEPENDS"
echo "Recommends: $(dpkg-deb -f "$PAQUET" Recommends)"
for d in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libsqlite3-0 fonts-liberation; do
  [[ "$DEPENDS" == *"$d"* ]] || echec "Depends sans $d"
done
[[ "$(dpkg-deb -f "$PAQUET" Recommends)" == *xdg-utils* ]] || echec "Recommends sans xdg-utils"

echo "== lintian"
lintian --fail-on error,warning --display-info "$CHANGES" || echec "lintian"

RACINE="$TRAVAIL/racine"
dpkg-deb -x "$PAQUET" "$RACINE"
LIVRE="$RACINE/usr/share/tivolan"
DOC="$RACINE/usr/share/doc/tivolan"

# Licence, journal, page de manuel.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$DOC/copyright" \
  || echec "copyright n'est pas au format DEP-5"
for l in GPL-3+ Apache-2.0; do
  grep -qx "License: $l" "$DOC/copyright" || echec "copyright sans la licence $l"
done
[ -f "$DOC/changelog.gz" ] || echec "changelog.gz absent"
zcat "$DOC/changelog.gz" | grep -q "^tivolan ($VERSION)" || echec "changelog.gz sans la version $VERSION"
PAGE="$RACINE/usr/share/man/man1/tivolan.1.gz"
[ -f "$PAGE" ] || echec "page de manuel absente"
avis="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$PAGE" 2>&1 > /dev/null)" || true
[ -z "$avis" ] || echec "page de manuel : $avis"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$PAGE" 2> /dev/null | grep -q "CODE DE RETOUR" || echec "page de manuel illisible"

# Entrée de menu et description AppStream.
avis="$(desktop-file-validate "$RACINE/usr/share/applications/$ID.desktop" 2>&1)" || true
[ -z "$avis" ] || echec "desktop-file-validate : $avis"
grep -qx 'StartupWMClass=TIVOLAN' "$RACINE/usr/share/applications/$ID.desktop" || echec "StartupWMClass"
appstreamcli validate --no-net "$RACINE/usr/share/metainfo/$ID.metainfo.xml" \
  || echec "appstreamcli validate"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$RACINE/usr/share/metainfo/$ID.metainfo.xml" \
  || echec "AppStream sans project_license"
for f in "$LIVRE/Defbase.mdb" "$LIVRE/GARCON.bmp" "$LIVRE/FILLE.bmp" \
         "$RACINE/usr/share/icons/hicolor/scalable/apps/$ID.svg" \
         "$RACINE/usr/share/icons/hicolor/48x48/apps/$ID.png"; do
  [ -f "$f" ] || echec "fichier absent du paquet : ${f#"$RACINE"}"
done

droits() { stat -c %a "$1"; }

# Vérifie que $1/TIVOLAN est préparé avec les fichiers livrés dans $2, et
# réservé à l'utilisateur.
verifier_dossier() {
  local dossier="$1/TIVOLAN" livre="$2"
  for d in Database PHOTOS DOCUMENTS; do
    [ -d "$dossier/$d" ] || echec "$dossier/$d manque"
  done
  cmp "$livre/Defbase.mdb" "$dossier/Defbase.mdb" || echec "$dossier/Defbase.mdb"
  cmp "$livre/Defbase.mdb" "$dossier/Database/Defbase.mdb" || echec "$dossier/Database/Defbase.mdb"
  cmp "$livre/GARCON.bmp" "$dossier/GARCON.bmp" || echec "$dossier/GARCON.bmp"
  cmp "$livre/FILLE.bmp" "$dossier/FILLE.bmp" || echec "$dossier/FILLE.bmp"
  verifier_prive "$dossier"
}

# Rien dans le dossier $1 n'est ouvert au groupe ni aux autres comptes.
verifier_prive() {
  local ouverts
  ouverts="$(find "$1" \( -type d -o -type f \) -perm /077 -printf '%m %p\n')"
  [ -z "$ouverts" ] || echec "ouvert aux autres comptes : $ouverts"
  [ "$(droits "$1")" = 700 ] || echec "$1 : droits $(droits "$1") au lieu de 700"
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
# la fenêtre d'accueil. Il doit préparer son dossier et être encore en marche
# quelques secondes plus tard ; il est ensuite arrêté.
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

# Sans écran : code 1, message en français, rien d'écrit.
sans_ecran() {
  local programme="$1" maison sortie statut=0
  maison="$(maison_vide)"
  sortie="$(cd "$maison" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u TIVOLAN_DOSSIER \
              HOME="$maison" "$programme" 2>&1)" || statut=$?
  [ "$statut" -eq 1 ] || echec "sans écran, $programme finit avec le code $statut au lieu de 1"
  grep -q "aucun écran graphique" <<< "$sortie" || echec "sans écran, message inattendu : $sortie"
  grep -q "xvfb-run" <<< "$sortie" || echec "sans écran, pas d'indication de xvfb-run : $sortie"
  [ -z "$(ls -A "$maison")" ] || echec "sans écran, $programme a écrit dans $maison"
}

# Le programme décompressé : version, préparation seule, puis vrai démarrage.
PROGRAMME="$RACINE/usr/bin/tivolan"
[ "$("$PROGRAMME" --version)" = "TIVOLAN version $VERSION" ] || echec "tivolan --version"
"$PROGRAMME" --help | grep -q -- "--preparer-seulement" || echec "tivolan --help"
sans_ecran "$PROGRAMME"

maison="$(maison_vide)"
lancer_dans "$maison" "$PROGRAMME" --preparer-seulement || echec "tivolan --preparer-seulement"
verifier_dossier "$maison" "$LIVRE"
# Un dossier et un registre trouvés ouverts aux autres sont restreints au démarrage.
cp "$maison/TIVOLAN/Defbase.mdb" "$maison/TIVOLAN/Mabase.mdb"
chmod 755 "$maison/TIVOLAN" "$maison/TIVOLAN/Database"
chmod 644 "$maison/TIVOLAN/Mabase.mdb" "$maison/TIVOLAN/Database/Defbase.mdb"
lancer_dans "$maison" "$PROGRAMME" --preparer-seulement > /dev/null || echec "tivolan --preparer-seulement"
verifier_prive "$maison/TIVOLAN"
# Copie et récupération par la ligne de commande, quand le programme les a.
if "$PROGRAMME" --help | grep -q -- "--sauvegarder"; then
  lancer_dans "$maison" "$PROGRAMME" --sauvegarder > "$TRAVAIL/copie.txt" || echec "tivolan --sauvegarder"
  verifier_prive "$maison/TIVOLAN"
  if "$PROGRAMME" --help | grep -q -- "--recuperer"; then
    copie="$(ls -t "$maison/TIVOLAN/Database/"*.mdb | grep -v '/Defbase.mdb$' | head -n 1)"
    lancer_dans "$maison" "$PROGRAMME" --recuperer "$copie" > /dev/null || echec "tivolan --recuperer $copie"
    verifier_prive "$maison/TIVOLAN"
  fi
fi

maison="$(maison_vide)"
demarrer_dans "$maison" "$PROGRAMME"
verifier_dossier "$maison" "$LIVRE"
echo "Paquet décompressé : dossier du programme préparé, réservé à l'utilisateur."

# Premier démarrage dans un écran virtuel : la fenêtre d'accueil, aucune
# boîte d'erreur ; Entrée y choisit la base d'exemple.
premier_demarrage() {
  local maison="$1" programme="$2" captures="$TIVOLAN_BUILD/captures" pid fenetre titres
  mkdir -p "$captures"
  (cd "$maison" && exec env -u TIVOLAN_DOSSIER -u QT_QPA_PLATFORM HOME="$maison" "$programme") &
  pid=$!
  fenetre="$(timeout 60 xdotool search --sync --name '^Bienvenue dans TIVOLAN$' | head -n 1)" \
    || echec "pas de fenêtre d'accueil au premier démarrage"
  sleep 1
  import -window root "$captures/premier-demarrage.png"
  # StartupWMClass de l'entrée de menu : la classe des fenêtres du programme.
  xdotool search --class '^TIVOLAN$' > /dev/null || echec "aucune fenêtre de classe TIVOLAN (StartupWMClass)"
  titres="$(xdotool search --name '.' getwindowname %@ 2>/dev/null || true)"
  if grep -q "Absence de données\|Nécessité de créer\|Opération impossible" <<< "$titres"; then
    echec "message d'erreur au premier démarrage : $titres"
  fi
  xdotool windowfocus --sync "$fenetre" key Return
  local attente=0
  until [ -e "$maison/TIVOLAN/Mabase.mdb" ] || [ "$attente" -ge 60 ]; do
    sleep 0.5; attente=$((attente + 1))
  done
  [ -e "$maison/TIVOLAN/Mabase.mdb" ] || echec "Entrée dans la fenêtre d'accueil n'a pas mis la base d'exemple en service"
  sleep 1
  import -window root "$captures/base-exemple.png"
  kill "$pid"
  wait "$pid" || true
  verifier_prive "$maison/TIVOLAN"
  [ "$(droits "$maison/TIVOLAN/Mabase.mdb")" = 600 ] || echec "Mabase.mdb : droits $(droits "$maison/TIVOLAN/Mabase.mdb")"
  echo "Premier démarrage : fenêtre d'accueil, sans message d'erreur ($captures/premier-demarrage.png)."
}
export TIVOLAN_BUILD
maison="$(maison_vide)"
# xvfb-run est un script sh, qui ne transmet pas les fonctions exportées : elles sont recopiées.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
  "$(declare -f premier_demarrage verifier_prive droits echec); premier_demarrage \"\$0\" \"\$1\"" "$maison" "$PROGRAMME"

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
MANWIDTH=80 man tivolan 2> /dev/null | grep -q "gestion des élèves de l'école primaire" || echec "man tivolan"
sans_ecran tivolan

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
