#!/usr/bin/env bash
# Installs what is missing, builds in a fresh build folder and runs every test;
# the build is checked by AddressSanitizer and UndefinedBehaviorSanitizer.
# The server tests get a PostgreSQL cluster started for the run.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
rm -rf build-test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVAM_SANITIZE=ON
cmake --build build-test -j"$(nproc)"
# The server tests run against a private PostgreSQL cluster of their own.
cluster_env=$(tests/server/pg-cluster.sh start)
eval "$cluster_env"
cluster="$PWD/tests/server/pg-cluster.sh"
trap '"$cluster" stop "$KVAM_TEST_PGDIR"' EXIT
cd build-test
ctest --output-on-failure -j"$(nproc)"
