#!/usr/bin/env bash
# Fails when a file of the container engine includes a header of a layer
# above its own: volume <- store <- stream <- facade (src/container/*.h).
# Each layer's folder is read with its subfolders (tests/support/
# layer_check_lib.sh); a missing or empty one fails.
# Usage: layer_check.sh <repository root>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/layer_check_lib.sh"
src="$1/src/container"
facade='container/[a-z_]+\.h'
check_layer "$src/volume" "container/store/|container/stream/|$facade" "a layer above it"
check_layer "$src/store" "container/stream/|$facade" "a layer above it"
check_layer "$src/stream" "$facade" "a layer above it"
[ "$status" -eq 0 ] && echo "every include of the container layers points down ($checked files)"
exit "$status"
