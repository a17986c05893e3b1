#!/usr/bin/env bash
# Redessine les icônes PNG à partir de l'icône SVG (paquet Debian librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for taille in 48 64 128 256; do
  rsvg-convert -w "$taille" -h "$taille" org.example.tivolan.svg -o "icones/org.example.tivolan-$taille.png"
done
