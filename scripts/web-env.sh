# Sourced by the scripts of the browser program: the node that emscripten and the tests use,
# and what it needs. Debian's node finds node-acorn (for emscripten's JS optimizer) in
# /usr/share/nodejs only through NODE_PATH; a newer node than Debian's needs
# --no-experimental-fetch to load a .wasm file from disk, and an older one does not know it.
NEJI_NODE=${NEJI_NODE:-$(command -v /usr/bin/node || command -v node || command -v nodejs)}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
NEJI_NODE_FLAGS=()
if "$NEJI_NODE" --no-experimental-fetch -e 0 >/dev/null 2>&1; then NEJI_NODE_FLAGS+=(--no-experimental-fetch); fi
export NEJI_NODE
