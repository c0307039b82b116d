#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 120]
# Needs clang-14 and libclang-rt-14-dev (installed by scripts/setup.sh). Crashes, leaks and
# sanitizer reports stop the run and leave the input that caused them in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
out=build-fuzz
mkdir -p "$out/datafile-corpus" "$out/sheet-corpus"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)

clang++-14 "${flags[@]}" fuzz/DataFileFuzz.cpp platform/core/TypeRegistry.cpp framework/data/KNetData.cpp \
  framework/data/KBinaryFormatter.cpp framework/data/KSerialization.cpp \
  framework/data/Vector2SerializationSurrogate.cpp framework/data/Vector3SerializationSurrogate.cpp \
  framework/data/QuaternionSerializationSurrogate.cpp framework/data/ColorSerializationSurrogate.cpp \
  framework/data/Color32SerializationSurrogate.cpp -o "$out/datafile_fuzz"

clang++-14 "${flags[@]}" fuzz/SheetReaderFuzz.cpp platform/io/XlsxWorkbook.cpp platform/io/XlsxRow.cpp \
  platform/core/TypeRegistry.cpp platform/core/Log.cpp framework/data/KNetData.cpp \
  framework/data/KDataInfo.cpp framework/data/KDataSheetReader.cpp framework/util/KFormat.cpp \
  framework/util/KLogger.cpp $(pkg-config --cflags --libs libzip) -lpugixml -o "$out/sheet_fuzz"

"$out/datafile_fuzz" -write_seeds="$out/datafile-corpus" >/dev/null 2>&1 || true
cp tests/fixtures/xlsx/*.xlsx assets/Resources/DataInfo/*.xlsx tests/data/fixtures/*.xlsx "$out/sheet-corpus/"

cd "$out"
./datafile_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=5 -rss_limit_mb=2048 datafile-corpus
./sheet_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 sheet-corpus
echo "fuzzing finished: no crash in ${seconds} s per target"
