#!/usr/bin/env bash
# Installs what is missing, builds the programs, creates the sample database
# on the first run and starts the program (under a virtual display when there
# is no display, as on a server).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target programs -j"$(nproc)"
app=build/app
if [ ! -f "$app/data/kvam.mdb" ]; then
  "$app/kvam-cli" --dir "$app" init --applicants 200
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: starting the program under a virtual display (xvfb-run)" >&2
  exec xvfb-run -a "$app/kvam" "$@"
fi
exec "$app/kvam" "$@"
