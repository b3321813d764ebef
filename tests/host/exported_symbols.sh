#!/bin/bash
# Fails unless the shared library exports exactly the given names (its defined dynamic symbols).
#   exported_symbols.sh <library> <name>...
set -eu
library=$1
shift
actual=$(nm -D --defined-only "$library" | awk '{ print $NF }' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "$library exports:"
  echo "$actual"
  echo "expected exactly:"
  echo "$expected"
  exit 1
fi
echo "$library exports only: $(echo $actual)"
