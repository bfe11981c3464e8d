#!/usr/bin/env bash
# Checks that programs built for Windows need no DLL that Windows lacks (they are linked statically:
# no libgcc, libstdc++ or winpthread DLL beside them): each DLL a program imports must be one of
# Windows' own, as the system folder of a Wine prefix holds them (Wine provides Windows' system DLLs).
#   tools/windows_imports.sh WINE_PREFIX PROGRAM.exe...
# Status 0 when every import is a system DLL, 1 naming each program and DLL otherwise.
set -euo pipefail
prefix=$1
shift
system=$prefix/drive_c/windows/system32
[ -d "$system" ] || { echo "windows_imports: no Wine prefix at $prefix" >&2; exit 2; }
status=0
for exe in "$@"; do
  while read -r dll; do
    # An API set (api-ms-win-..., ext-ms-win-...: WaitOnAddress's api-ms-win-core-synch-l1-2-0, for
    # one) is a name that Windows' loader resolves to its own DLL (Windows 8 and later); it is no file.
    if [[ ${dll,,} == api-ms-win-* || ${dll,,} == ext-ms-win-* ]]; then
      continue
    fi
    # Windows names files without case.
    if [ -z "$(find "$system" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "windows_imports: $exe needs $dll, which Windows does not have"
      status=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
exit $status
