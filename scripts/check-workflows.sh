#!/usr/bin/env bash
# Checks the GitHub Actions workflows against the workflow schema with
# action-validator (from npm, pinned, installed into build/npm), since the
# hosted runners that run them (Windows with MSVC, macOS) are not here.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v npm >/dev/null || scripts/ensure-packages.sh npm
dir=build/npm
validator="$dir/node_modules/.bin/action-validator"
if [ ! -x "$validator" ]; then
  mkdir -p "$dir"
  npm install --prefix "$dir" --no-audit --no-fund --loglevel=error \
    @action-validator/cli@0.6.0 @action-validator/core@0.6.0 ||
    { echo "FAIL: npm could not install @action-validator/cli@0.6.0 (its error is above)" >&2; exit 1; }
fi
count=0
for workflow in .github/workflows/*.yml; do
  "$validator" "$workflow"
  count=$((count + 1))
done
echo "workflows valid against the schema: $count"
