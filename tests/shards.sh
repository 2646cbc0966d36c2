#!/usr/bin/env bash
# Runs a GoogleTest program as N shards at once, one process each
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): tests/shards.sh N PROGRAM [ARGS...].
# For a CPU-bound suite that may use every core (its CTest PROCESSORS says
# so). Each shard's output follows the other's, whole; the exit status is 0
# only when every shard passed.
set -uo pipefail
n="$1"; shift
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
pids=()
for ((i = 0; i < n; i++)); do
  GTEST_TOTAL_SHARDS="$n" GTEST_SHARD_INDEX="$i" "$@" >"$dir/$i.out" 2>&1 &
  pids+=("$!")
done
status=0
for ((i = 0; i < n; i++)); do
  code=0
  wait "${pids[i]}" || code=$?
  echo "=== shard $((i + 1)) of $n: exit status $code"
  cat "$dir/$i.out"
  [ "$code" -eq 0 ] || status=1
done
exit "$status"
