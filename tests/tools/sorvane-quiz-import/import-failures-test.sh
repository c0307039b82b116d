#!/usr/bin/env bash
# Checks sorvane-quiz-import's failures: a missing or broken spreadsheet, a workbook without the
# grade sheets, and (with --strict) a rejected row or a repeated question exit non-zero with a
# message naming the file, and leave the previous data file as it was, with no temporary file.
# A dump that cannot be written fails the run the same way: neither the data file nor the
# earlier dump is replaced.
#   import-failures-test.sh <sorvane-quiz-import> <quiz-sheet-from-tsv> <QuizTable.xlsx> <workbook without grade sheets>
set -euo pipefail
import="$1"
sheet_from_tsv="$2"
table="$3"
no_grades="$4"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/out/QuizTable.bytes"

"$import" --strict "$table" "$data" --dump "$work/dump.tsv" >"$work/first.txt"
cp "$data" "$work/previous.bytes"
cp "$work/dump.tsv" "$work/previous.tsv"
quizzes=$(sed -n 's/.*(\([0-9]*\) quizzes, .*/\1/p' "$work/first.txt")
[ "$(wc -l <"$work/dump.tsv")" -eq $((quizzes + 1)) ] || { echo "FAIL: the dump is not one line per quiz"; exit 1; }

expect_failure() {
  local what="$1" fragment="$2"
  shift 2
  if "$import" "$@" >"$work/stdout" 2>"$work/stderr"; then
    echo "FAIL: $what: exit status 0"
    exit 1
  fi
  grep -qF -- "$fragment" "$work/stderr" || { echo "FAIL: $what: no '$fragment' in:"; cat "$work/stderr"; exit 1; }
  cmp -s "$data" "$work/previous.bytes" || { echo "FAIL: $what: the previous data file changed"; exit 1; }
  cmp -s "$work/dump.tsv" "$work/previous.tsv" || { echo "FAIL: $what: the previous dump changed"; exit 1; }
  if ls "$work" "$work/out" | grep -q '\.\(tmp\|old\)-'; then echo "FAIL: $what: a temporary file was left"; exit 1; fi
  echo "ok: $what"
}

header='Key\tQuizType\tGrade\tStage\tSubStage\tRewardGold\tRewardScore\tQuestion\tAnswer\tCustomParam1\tCustomParam2\tCustomParam3\tCustomParam4\n'
printf "$header"'1\tPICK\t3\t1\t1\t10\t100\tq1\ta\ta\tb\tc\td\n2\tOX\t3\t1\t1\t10\t100\tq2\tc\tO\tX\t\t\n' >"$work/invalid.tsv"
printf "$header"'1\tOX\t4\t1\t1\t10\t100\tsame\tO\tO\tX\t\t\n2\tOX\t4\t2\t1\t10\t100\tsame\tX\tO\tX\t\t\n' >"$work/repeated.tsv"
"$sheet_from_tsv" "$work/invalid.xlsx" "$work/invalid.tsv" >/dev/null
"$sheet_from_tsv" "$work/repeated.xlsx" "$work/repeated.tsv" >/dev/null
head -c 4000 "$table" >"$work/truncated.xlsx"
printf 'not a spreadsheet' >"$work/text.xlsx"

expect_failure "missing spreadsheet" "$work/none.xlsx: cannot open" --strict "$work/none.xlsx" "$data"
expect_failure "truncated spreadsheet" "$work/truncated.xlsx: " --strict "$work/truncated.xlsx" "$data"
expect_failure "not a spreadsheet" "$work/text.xlsx: not a spreadsheet" --strict "$work/text.xlsx" "$data"
expect_failure "no grade sheets" "no sheet named 'Grade3'" --strict "$no_grades" "$data"
expect_failure "rejected row, strict" "1 row(s) rejected as \"Not Valid Data\"" --strict "$work/invalid.xlsx" "$data"
expect_failure "repeated question, strict" "1 repeated question(s)" --strict "$work/repeated.xlsx" "$data"
expect_failure "usage" "usage:" "$table"
# The lenient import of invalid.xlsx makes a different data file, so a replaced one would show.
mkdir "$work/dump-folder"
expect_failure "dump under a file" "previous.bytes" "$work/invalid.xlsx" "$data" --dump "$work/previous.bytes/dump.tsv"
expect_failure "dump is a folder" "dump-folder" "$work/invalid.xlsx" "$data" --dump "$work/dump-folder"
expect_failure "data file is a folder" "$work/out" "$work/invalid.xlsx" "$work/out" --dump "$work/dump.tsv"

"$import" "$work/invalid.xlsx" "$work/lenient.bytes" >/dev/null || { echo "FAIL: without --strict a rejected row is only logged"; exit 1; }
echo "ok: without --strict"
