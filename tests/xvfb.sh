#!/usr/bin/env bash
# Runs a test on a virtual display of its own: tests/xvfb.sh SCREEN COMMAND...
# (SCREEN as Xvfb's -screen 0 takes it, e.g. 1600x1000x24). The server picks
# a free display number itself, so tests can run side by side (ctest -j).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=../scripts/lib.sh
source "$ROOT/scripts/lib.sh"
with_xvfb "$@"
