#!/usr/bin/env bash
# Vérifications approfondies, lancées par l'intégration continue après les
# tests : toute la suite de tests compilée avec AddressSanitizer et
# UndefinedBehaviorSanitizer, puis les cibles de fuzzing (libFuzzer, clang)
# pendant un temps borné, à partir de leurs corpus de départ.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

installer_paquets clang libclang-rt-14-dev
SECONDES_FUZZ="${TIVOLAN_FUZZ_SECONDES:-60}"
# Les fuites de mémoire des bibliothèques du système (Qt, fontconfig) ne sont
# pas les nôtres : seules les lectures et écritures invalides comptent ici.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== Suite de tests avec AddressSanitizer et UndefinedBehaviorSanitizer"
ASAN_BUILD="$TIVOLAN_SOURCES/build-asan"
cmake -S "$TIVOLAN_SOURCES" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DTIVOLAN_TESTS=ON -DTIVOLAN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake --build "$ASAN_BUILD" -j"$(nproc)"
(cd "$ASAN_BUILD" && TIVOLAN_CRASH_POINTS=8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

echo "== Fuzzing (${SECONDES_FUZZ} s par cible)"
FUZZ_BUILD="$TIVOLAN_SOURCES/build-fuzz"
CC=clang CXX=clang++ cmake -S "$TIVOLAN_SOURCES" -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIVOLAN_TESTS=OFF -DTIVOLAN_BENCH=OFF -DTIVOLAN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake --build "$FUZZ_BUILD" -j"$(nproc)" --target fuzz_anciens fuzz_notes fuzz_base fuzz_access
for cible in anciens notes base; do
  corpus="$FUZZ_BUILD/corpus-$cible"
  mkdir -p "$corpus"
  cp -n "$TIVOLAN_SOURCES/fuzz/corpus/$cible/"* "$corpus/"
  (cd "$FUZZ_BUILD" && QT_QPA_PLATFORM=offscreen "./fuzz/fuzz_$cible" -max_total_time="$SECONDES_FUZZ" \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12)
done

# Le registre Access de l'ancien logiciel Windows, lu avec libmdb : graines
# prises dans les fichiers Access des tests. La bibliothèque elle-même plante
# ou tourne sans fin sur certains fichiers endommagés ; le programme la fait
# donc travailler dans un processus fils. Le fuzzing continue après ces
# fichiers ; ensuite :
# - un plantage trouvé dont le rapport désigne notre code (src/) est une faute ;
# - chaque fichier trouvé (quelques-uns) et un fichier connu pour faire boucler
#   libmdb sont donnés au programme, qui doit les convertir ou les refuser par
#   un message en français (code 1, rien laissé), jamais planter ni bloquer.
corpus="$FUZZ_BUILD/corpus-access"
trouves="$FUZZ_BUILD/trouves-access"
mkdir -p "$corpus" "$trouves"
cp -n "$TIVOLAN_SOURCES"/tests/formats/data/jet/*.mdb "$TIVOLAN_SOURCES"/tests/formats/data/jet/etrangers/*.mdb "$corpus/"
(cd "$FUZZ_BUILD" && "./fuzz/fuzz_access" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
   -max_total_time="$SECONDES_FUZZ" -timeout=10 -rss_limit_mb=2048 -max_len=400000 -print_final_stats=1 \
   -artifact_prefix="$trouves/" "$corpus" 2>&1 | { grep -v "^mdb_\|^Unable\|^Warning\|^Error" || true; } | tail -n 12)
for fichier in "$trouves"/crash-*; do
  [ -f "$fichier" ] || continue
  rapport="$(timeout 60 "$FUZZ_BUILD/fuzz/fuzz_access" "$fichier" 2>&1 | grep "^SUMMARY" || true)"
  if printf '%s' "$rapport" | grep -q "/src/\|tivolan::"; then
    echo "Faute dans la lecture Access du programme : $fichier" >&2
    echo "$rapport" >&2
    exit 1
  fi
  if [ -n "$rapport" ]; then
    echo "Faute de libmdb, contenue par le processus fils : $rapport"
  fi
done
essais="$(mktemp -d)"
for fichier in $(ls "$trouves" | head -n 2) "$TIVOLAN_SOURCES/tests/formats/data/jet/endommages/boucle.mdb"; do
  [ -f "$fichier" ] || fichier="$trouves/$fichier"
  rm -f "$essais/Nouveau.mdb"
  rc=0
  timeout 300 "$ASAN_BUILD/src/app/tivolan" --convertir-access "$fichier" "$essais/Nouveau.mdb" \
    >/dev/null 2>"$essais/erreur.txt" || rc=$?
  if [ "$rc" -eq 0 ] && [ -f "$essais/Nouveau.mdb" ]; then
    echo "Converti : $(basename "$fichier")"
    continue
  fi
  if [ "$rc" -ne 1 ] || ! grep -q "^Conversion impossible de" "$essais/erreur.txt" || [ -e "$essais/Nouveau.mdb" ]; then
    echo "Fichier Access endommagé mal refusé (code $rc) : $fichier" >&2
    cat "$essais/erreur.txt" >&2
    exit 1
  fi
  echo "Refusé comme il faut : $(basename "$fichier") — $(head -n 1 "$essais/erreur.txt")"
done
rm -rf "$essais"
