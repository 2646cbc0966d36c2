#!/usr/bin/env bash
# Checks the built executable's exports: StringDTOBuilder::BuildStringModel is
# exported, and the rest of the program's own code is not: no name of a class,
# free function or namespace that the program's headers declare.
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

# The program's own names, read from its headers beside this script (so that
# no name can go stale): the classes and structs they define, their free
# functions, and their namespaces. Nothing of these may be exported.
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
FOLDERS=(app acquisition generators spectrum drawing window contracts kelvaro)
headers=$(cd "$SOURCE" && find "${FOLDERS[@]}" -name '*.h' 2>/dev/null | sort)
[ -n "$headers" ] || { echo "no headers of the program under $SOURCE"; exit 2; }
classes=$(cd "$SOURCE" && grep -hE '^(class|struct) +([A-Z_]+_API +)?[A-Za-z_][A-Za-z0-9_]* *(final|:|\{|$)' $headers \
  | sed -E 's/^(class|struct) +([A-Z_]+_API +)?([A-Za-z_][A-Za-z0-9_]*).*/\3/' | grep -vx 'StringDTOBuilder' | sort -u)
functions=$(cd "$SOURCE" && grep -hE '^[A-Za-z_][A-Za-z0-9_:<>,* &]*[ *&][A-Z][A-Za-z0-9_]*\(' $headers \
  | grep -vE '^(class|struct|namespace|return|typedef|using) ' \
  | sed -E 's/^[A-Za-z_][A-Za-z0-9_:<>,* &]*[ *&]([A-Z][A-Za-z0-9_]*)\(.*/\1/' | sort -u)
# Enough of the program must be found, or the check would pass on anything.
for expected in WorkingFrame ChannelPlot SinusoidalSignalGenerator SpectrumFrame; do
  echo "$classes" | grep -qx "$expected" || { echo "the program's class $expected was not found in $SOURCE"; exit 2; }
done
echo "$functions" | grep -qx Initialize || { echo "the engine's functions were not found in $SOURCE"; exit 2; }
namespaces=$(cd "$SOURCE" && grep -hE '^namespace +[A-Za-z_][A-Za-z0-9_]* *\{' $headers \
  | sed -E 's/^namespace +([A-Za-z_][A-Za-z0-9_]*).*/\1/' | sort -u)
echo "$namespaces" | grep -qx kelvaro || { echo "the engine's namespace was not found in $SOURCE"; exit 2; }
alternatives() { echo "$1" | paste -sd '|' -; }
# A demangled name that mentions one of the classes or namespaces
# ("WorkingFrame::OnMainClose(...)", "vtable for ChannelPlot",
# "kelvaro::..."), or that is one of the free functions ("Initialize()").
OWN="(^|[^A-Za-z0-9_])(($(alternatives "$classes"))([^A-Za-z0-9_]|\$)|($(alternatives "$namespaces"))::)|^($(alternatives "$functions"))\("

if [ "$(head -c 2 "$EXE")" = "MZ" ]; then
  objdump="${OBJDUMP:-}"
  if [ -z "$objdump" ]; then
    objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
  fi
  cxxfilt=$(command -v x86_64-w64-mingw32-c++filt || command -v c++filt)
  # Names listed under the export table's name pointer table.
  exports=$("$objdump" -p "$EXE" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 { print $NF }')
  kind="export table"
else
  # Defined symbols of the dynamic symbol table, with their type letter.
  exports=$(nm -D --defined-only "$EXE" | awk '{ print $2, $3 }')
  kind="dynamic symbol table"
  cxxfilt=$(command -v c++filt)
fi
# One demangled name a line (an ELF symbol's version suffix dropped).
demangled=$(echo "$exports" | awk '{ print $NF }' | sed 's/@.*//' | "$cxxfilt")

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
if echo "$demangled" | grep -E "$OWN" | grep -q .; then
  echo "FAIL: other code of the program is exported:"
  echo "$demangled" | grep -E "$OWN" | head -n 5
  status=1
fi
exit $status
