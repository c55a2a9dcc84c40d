#!/bin/sh
# Fails when core code (kvamcore: every folder but platform/, outside gui/)
# reports an error itself with LogError or talks to the user through ui(),
# showMessage or askYesNo:
# the core returns its failure, and the gui/ and cli/ callers report it.
# untGlobal.cpp defines the LogError family, which the callers use, on
# showMessage.
src=${1:?source folder}
hits=$(cd "$src" && grep -rnE '(^|[^A-Za-z0-9_])(LogError|ui|showMessage|askYesNo)\(' app data browse edit exchange jet reports server \
         --include='*.cpp' --include='*.h' \
       | grep -v '^[^:]*/gui/' \
       | grep -v '^app/main\.cpp:' \
       | grep -vE '^[^:]*:[0-9]+:[[:space:]]*//' \
       | grep -vE '^app/untGlobal\.(cpp|h):[0-9]+:.*(LogError|showMessage)\(' \
       | grep -E '(^|[^A-Za-z0-9_])(LogError|showMessage|askYesNo)\(|(^|[^A-Za-z0-9_])ui\(\)')
if [ -n "$hits" ]; then
  echo "core code that reports by itself (return the failure; let the gui/ or cli/ caller report it):"
  printf "%s\n" "$hits"
  exit 1
fi
exit 0
