#!/usr/bin/env bash
# The performance table, measured side by side in one run on this machine (loopback
# only, every wait bounded), as medians of several runs:
#   - an order run and a check run, whole process, against their 1.5 s timer floor
#     (500 ms on the launcher, 1000 ms in the dialog);
#   - the "Récupérer le devis" press (key press to process end: both requests, JSON,
#     Base64, picture decoded, bitmap and result document written) without a picture,
#     with a realistic 1200 x 900 JPEG, a 4000 x 3000 PNG of random pixels and a
#     4000 x 3000 JPEG, against ImageMagick turning the same Base64 into a bitmap
#     (base64 -d, then convert to BMP3), and the big PNG against its floor: the
#     minimal pipeline (Base64 decoded, inflated, rows copied, written, synced) in a
#     few lines of C++ (bench/plancher.cpp);
#   - the big PNG's press again behind a sandbox that compresses its answers (--gzip),
#     after the other cases (the build's sandbox port is a constant), with its floor;
#   - the peak memory of each process (GNU time);
#   - then the micro-benchmarks (Google Benchmark).
# Not part of the test command. Usage: bash bench/bench.sh [RUNS (default 5)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
port=${QUELT_BENCH_PORT:-18632}
bash tools/setup.sh
# A build of its own: Release, and its own sandbox port (a build constant).
bash tools/build.sh --preset bench -DPORT_SANDBOX="$port" >/dev/null
exec bash tools/lib/xvfb.sh bash bench/mesurer.sh "$runs" "$port"
