#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset "fuzz", build-fuzz/) and runs each
# for a set time, starting from the seed corpus in fuzz/corpus/ and the inputs that
# once crashed (fuzz/regressions/). Prints, per target, the executions and what was
# found; exits non-zero on any finding (kept in build-fuzz/trouvailles/).
# Usage: bash tools/fuzz.sh [SECONDS_PER_TARGET (default 20) | long] [TARGET...]
#   long: 10 million executions or 20 minutes per target, whichever comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
duree=${1:-20}
shift || true
limite=(-max_total_time="$duree")
if [ "$duree" = long ]; then
  limite=(-runs=10000000 -max_total_time=1200)
fi
cibles=("$@")
((${#cibles[@]})) || cibles=(configuration passerelle enregistrement image base64 png jpeg verification commande resultat inflation)

if ! command -v clang++ >/dev/null || [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  echo "fuzz: SKIPPED — clang with libFuzzer is not installed (bash tools/setup.sh installs it)"
  exit 0
fi
cmake --preset fuzz -DQUELT_SANDBOX=OFF >/dev/null
cmake --build --preset fuzz --target fuzz >/dev/null

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp
printf '%-16s %12s %10s %8s  %s\n' cible executions "exec/s" corpus trouvailles
echec=0
for cible in "${cibles[@]}"; do
  programme=build-fuzz/bin/fuzz_$cible
  corpus=build-fuzz/corpus/$cible
  trouvailles=build-fuzz/trouvailles/$cible
  mkdir -p "$corpus" "$trouvailles"
  cp -n fuzz/corpus/"$cible"/* "$corpus"/ 2>/dev/null || true
  # Every input that once crashed must pass before anything new is tried.
  if [ -d "fuzz/regressions/$cible" ] && ! "$programme" fuzz/regressions/"$cible"/* >"$trouvailles/regressions.log" 2>&1; then
    echo "$cible: a regression input fails again, see $trouvailles/regressions.log"
    echec=1
    continue
  fi
  journal=$trouvailles/journal.log
  set +e
  "$programme" "$corpus" fuzz/corpus/"$cible" "${limite[@]}" -timeout=30 -rss_limit_mb=2048 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$trouvailles/" >"$journal" 2>&1
  code=$?
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal" | tail -n 1)
  parseconde=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$journal" | tail -n 1)
  trouve=$(find "$trouvailles" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-16s %12s %10s %8s  %s\n' "$cible" "${executions:-?}" "${parseconde:-?}" "$(ls "$corpus" | wc -l)" "$trouve"
  if [ "$code" != 0 ] || [ "$trouve" != 0 ]; then
    echec=1
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$journal" | head -n 5
  fi
done
exit $echec
