#!/bin/sh
# The Linux figures that bench/README.md gives beside their anchors, counted
# by callgrind, each benchmark in a process of its own:
#   the query in process (BM_Query) beside libxml2's SAX2 parse of the same
#   text with no callbacks (BM_Sax2Floor) and with empty ones in the
#   reader's places (BM_Sax2EmptyCalls), N rows, M = 200;
#   one more sub-application, the whole portalver process at M = 10 and
#   M = 5,000 (N rows), beside one pass over the table's keys (BM_KeyScan).
# Usage: bench/figures.sh [BUILD_DIR [N [SET ...]]]
#   defaults: build/default, 50000, installation random numbered.
# Environment: KEEP=DIR keeps the callgrind files there (for
# callgrind_annotate --inclusive=yes DIR/query.SET.out, say).
set -eu

build=${1:-build/default}
n=${2:-50000}
[ $# -gt 2 ] && shift 2 || set -- installation random numbered
bin=$build/bin
work=${KEEP:-$(mktemp -d)}
mkdir -p "$work"

# Instructions of the process as callgrind counted them.
total() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

# Instructions a call of the function whose name holds $2, inclusive, in
# callgrind file $1: callgrind_annotate's inclusive count over the calls
# that the file records (names are written once and then by number).
per_call() {
    ir=$(callgrind_annotate --inclusive=yes --threshold=100 "$1" |
         awk -v pat="$2" 'index($0, pat) && !/=>/ { gsub(",", "", $1); print $1; exit }')
    calls=$(awk -v pat="$2" '
        /^c?fn=/ {
            id = $0; sub(/^c?fn=/, "", id); name = id
            sub(/ .*/, "", id); sub(/^\([0-9]+\) ?/, "", name)
            if (name != "") names[id] = name
            if ($0 ~ /^cfn=/) callee = names[id]
            next
        }
        /^calls=/ { if (index(callee, pat)) { c = $0; sub(/^calls=/, "", c); sub(/ .*/, "", c); sum += c } }
        { if ($0 !~ /^calls=/) callee = "" }
        END { print sum + 0 }' "$1")
    awk -v ir="$ir" -v calls="$calls" 'BEGIN { if (calls > 0) printf "%.0f\n", ir / calls; else print "?" }'
}

grind() {
    out=$1; shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
}

bench() {
    grind "$work/$1.$2.out" "$bin/kxmorvver_bench" --benchmark_filter="^$3\$" --benchmark_min_time=0.2
}

printf '%-13s %12s %12s %12s %12s %12s | %9s %9s %13s\n' set query sax2_floor query/floor empty_calls query/empty \
    one_more key_pass one_more/pass
for set in "$@"; do
    bench query "$set" "BM_Query/$set/$n/200"
    bench floor "$set" "BM_Sax2Floor/$set/$n/200"
    bench empty "$set" "BM_Sax2EmptyCalls/$set/$n/200"
    bench keyscan "$set" "BM_KeyScan/$set/$n/200"
    query=$(per_call "$work/query.$set.out" 'namespace)::Query(')
    floor=$(per_call "$work/floor.$set.out" 'namespace)::Sax2Floor(')
    empty=$(per_call "$work/empty.$set.out" 'namespace)::Sax2Floor(')
    pass=$(per_call "$work/keyscan.$set.out" 'namespace)::KeyScan(')
    for m in 10 5000; do
        "$bin/kxmorvver_install" "$work/i$m.$set" "$n" "$m" "$set" >/dev/null
        grind "$work/portalver.$m.$set.out" "$bin/portalver" "$work/i$m.$set"
    done
    small=$(total "$work/portalver.10.$set.out")
    large=$(total "$work/portalver.5000.$set.out")
    awk -v s="$set" -v q="$query" -v f="$floor" -v e="$empty" -v p="$pass" -v a="$small" -v b="$large" 'BEGIN {
        more = (b - a) / 4990
        printf "%-13s %10.2f M %10.2f M %12.4f %10.2f M %12.4f | %7.2f k %7.2f k %13.4f\n",
               s, q / 1e6, f / 1e6, q / f, e / 1e6, q / e, more / 1e3, p / 1e3, more / p }'
    [ -n "${KEEP:-}" ] || rm -rf "$work/i10.$set" "$work/i5000.$set"
done
[ -n "${KEEP:-}" ] || rm -rf "$work"
