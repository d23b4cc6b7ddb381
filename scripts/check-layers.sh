#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it. The order is the one the
# libraries are linked in (CMakeLists.txt); src/corvane, the programs' wiring, may include any.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
order=(platform database memory_image communication application engine views setup corvane)
status=0
for ((i = 0; i < ${#order[@]}; ++i)); do
    folder="${order[$i]}"
    [ -d "$root/src/$folder" ] || continue
    above=("${order[@]:$((i + 1))}")
    [ ${#above[@]} -gt 0 ] || continue
    pattern="#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${above[*]}"))/"
    if grep -rnE "$pattern" "$root/src/$folder" --include='*.h' --include='*.cpp'; then
        echo "src/$folder includes a folder above it (order: ${order[*]})" >&2
        status=1
    fi
done
exit $status
