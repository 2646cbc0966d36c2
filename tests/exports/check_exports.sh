#!/usr/bin/env bash
# Checks the built executable's exports: StringDTOBuilder::BuildStringModel is
# exported, and the rest of the program's own code is not.
#
#   check_exports.sh EXECUTABLE
#
# An ELF file (Linux) is read with `nm -D` (its dynamic symbol table), a PE file
# (Windows) with `objdump -p` (its export table); $OBJDUMP names the objdump
# that reads PE files (default x86_64-w64-mingw32-objdump, then objdump).
set -euo pipefail
EXE="$1"
[ -f "$EXE" ] || { echo "no file $EXE"; exit 2; }

# The builder's name as the Itanium ABI (GCC, Clang, MinGW) spells it.
BUILDER='_ZNK16StringDTOBuilder16BuildStringModel'
# Classes of the program that must not be exported.
OTHERS='WorkingFrame|BuiltFrame|MyApp|ChannelPlot|TraceRenderer|AcquisitionController|SpectrumPair|SpectrumFrame|SignalSourceFormLogic|SinusoidalGenerator'

if [ "$(head -c 2 "$EXE")" = "MZ" ]; then
  objdump="${OBJDUMP:-}"
  if [ -z "$objdump" ]; then
    objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
  fi
  # Names listed under the export table's name pointer table.
  exports=$("$objdump" -p "$EXE" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 { print $NF }')
  kind="export table"
else
  # Defined symbols of the dynamic symbol table, with their type letter.
  exports=$(nm -D --defined-only "$EXE" | awk '{ print $2, $3 }')
  kind="dynamic symbol table"
fi

echo "$kind of $(basename "$EXE"): $(echo "$exports" | grep -c . || true) names"
status=0
if echo "$exports" | grep -q "$BUILDER"; then
  echo "exported: $(echo "$exports" | grep "$BUILDER" | head -n1)"
  if [ "$kind" = "dynamic symbol table" ] && ! echo "$exports" | grep "$BUILDER" | grep -q '^T '; then
    echo "FAIL: the builder is not a defined function of the executable"; status=1
  fi
else
  echo "FAIL: StringDTOBuilder::BuildStringModel is not exported"; status=1
fi
if echo "$exports" | grep -E "$OTHERS" | grep -q .; then
  echo "FAIL: other code of the program is exported:"
  echo "$exports" | grep -E "$OTHERS" | head -n 5
  status=1
fi
exit $status
