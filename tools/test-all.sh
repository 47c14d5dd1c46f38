#!/usr/bin/env bash
# Builds everything and runs every test: the C++ sources' layout, the native suites, a
# smoke run of the benchmark, the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzz target, the web page's build and
# tests, and the Windows program's builds and tests under Wine. Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/packages.sh

ensure_packages "${NATIVE_BUILD_PACKAGES[@]}" googletest libgtest-dev libbenchmark-dev \
    libharfbuzz-bin fonts-noto-core \
    clang-14 libclang-rt-14-dev \
    libzip-dev libexpat1-dev pkg-config libreoffice-writer-nogui pandoc poppler-utils
jobs=$(nproc)
fuzz_seconds=${QANDOR_FUZZ_SECONDS:-30}

step() { printf '\n=== %s\n' "$*"; }

step "Layout of the C++ sources (clang-format)"
tools/check-format.sh

step "Native build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQANDOR_TESTS=ON -DQANDOR_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

step "Benchmark smoke run (1 MiB sources; the figures are not judged)"
QANDOR_BENCH_BUILD=build tools/benchmark.sh --smoke

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQANDOR_TESTS=ON -DQANDOR_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

step "Fuzz targets, ${fuzz_seconds} s each"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQANDOR_FUZZ=ON -DQANDOR_SANITIZE=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target format_mode_fuzzer char_range_fuzzer differential_fuzzer \
    document_parts_fuzzer
tools/run-fuzzers.sh "$fuzz_seconds"

step "Editable documents (.docx, .odt) in LibreOffice, pandoc and poppler"
QANDOR_DOCUMENT_BUILD=build tools/document-tests.sh

step "The engine as WebAssembly and the page qandor.html (Node and headless chromium)"
tools/web-tests.sh

step "Windows program: cross builds and tests under Wine"
tools/windows-tests.sh

step "Release packages: .deb, Windows zips, source archive; checked, and built again to compare"
packaging/make-release.sh build-release
packaging/test-release.sh build-release
packaging/test-reproducible.sh build-release

step "All tests passed"
