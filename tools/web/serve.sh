#!/usr/bin/env bash
# serve.sh SITE_DIR: serves the page for a phone on the same network (HOST=0.0.0.0) or
# this machine (the default, 127.0.0.1). Service workers need localhost or https.
set -euo pipefail
host="${HOST:-127.0.0.1}"; port="${PORT:-8080}"
echo "Starward on http://$host:$port/ (Ctrl-C stops)"
exec python3 -m http.server --bind "$host" --directory "$1" "$port"
