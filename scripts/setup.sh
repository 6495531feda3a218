#!/usr/bin/env bash
# Installs what the console, its simulator and its tests need on Debian 12,
# and only what is missing, so a second run costs nothing.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev nlohmann-json3-dev fonts-dejavu-core
  fonts-liberation2 help2man man-db libpcap0.8-dev prometheus prometheus-pushgateway libxml2-utils
  bash-completion "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  # env inside sudo: sudo resets the environment, and apt must stay non-interactive.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo env DEBIAN_FRONTEND=noninteractive); fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
