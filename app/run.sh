#!/usr/bin/env bash
# `make run`: opens the game. When the settings name no game server, starts the reference server
# on loopback first and points the game at it (its address and its own certificate).
set -euo pipefail
build=${1:-build}
shift || true
data=${SQUADSTRIKE_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/squadstrike}
settings="$data/settings.json"
mkdir -p "$data"

server_base=""
if [ -f "$settings" ]; then
    server_base=$(grep -o '"server_base"[[:space:]]*:[[:space:]]*"[^"]*"' "$settings" |
        sed 's/.*:[[:space:]]*"\(.*\)"/\1/' || true)
fi

args=(--data-dir "$data")
if [ -z "$server_base" ]; then
    server_dir="$data/server"
    mkdir -p "$server_dir"
    ready="$server_dir/ready.json"
    : >"$ready"
    # The web build, when `make web` has made one, is served at /play on the same server.
    server_args=(--address 127.0.0.1 --port 0 --data-dir "$server_dir")
    play=${SQUADSTRIKE_PLAY_DIR:-build-web}
    if [ -f "$play/index.html" ]; then
        play=$(cd "$play" && pwd)
        printf '{"play_dir": "%s"}\n' "$(printf '%s' "$play" | sed 's/[\\"]/\\&/g')" >"$server_dir/web.json"
        server_args+=(--config "$server_dir/web.json")
    fi
    "$build/backend/gameserver" "${server_args[@]}" >"$ready" &
    server_pid=$!
    trap 'kill -TERM $server_pid 2>/dev/null || true; wait $server_pid 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do
        grep -q '"listening"' "$ready" && break
        kill -0 $server_pid 2>/dev/null || { echo "the reference server did not start" >&2; exit 1; }
        sleep 0.1
    done
    line=$(grep -m1 '"listening"' "$ready") || { echo "the reference server did not report its address" >&2; exit 1; }
    base=$(printf '%s' "$line" | sed 's/.*"base":[[:space:]]*"\([^"]*\)".*/\1/')
    cert=$(printf '%s' "$line" | sed 's/.*"cert":[[:space:]]*"\([^"]*\)".*/\1/')
    echo "reference server at $base (certificate $cert)"
    if grep -q '"play":' <<<"$line"; then
        echo "the game in a browser at $(printf '%s' "$line" | sed 's/.*"play":[[:space:]]*"\([^"]*\)".*/\1/')"
    fi
    args+=(--server-base "$base" --ca-file "$cert")
fi

"$build/app/game" "${args[@]}" "$@"
