#!/usr/bin/env bash
# list-packages.sh PROGRAM: the Debian packages a program needs at run time,
# one line: those of the libraries it links, and those JUCE opens while it
# runs (X11 and its extensions are loaded by name, so ldd never shows them).
set -euo pipefail
program="$1"
packages=(libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1)
while read -r library; do
  for candidate in "$library" "/usr$library" "$(readlink -f "$library")" "/usr$(readlink -f "$library")"; do
    if owner=$(dpkg -S "$candidate" 2>/dev/null); then
      packages+=("${owner%%:*}")
      break
    fi
  done
done < <(ldd "$program" | awk '/=>/ { print $3 }')
printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//'
echo
