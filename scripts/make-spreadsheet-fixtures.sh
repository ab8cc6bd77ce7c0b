#!/usr/bin/env bash
# Regenerates the spreadsheet fixtures in native/src/spreadsheet/testdata from
# their descriptions in native/src/testing/spreadsheet_fixtures.cpp. Run it
# after changing those descriptions or the workbook writers, and commit the
# result: the tests read the committed files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" wendrosil_make_spreadsheet_fixtures
"$build/wendrosil_make_spreadsheet_fixtures" native/src/spreadsheet/testdata
