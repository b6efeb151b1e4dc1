#!/bin/sh
# Times isql-fb reading the orders list from the same filled database that
# bench_orders reads through a list dataset, and prints the ratio.
#
#   bench/orders_vs_isql.sh [build folder]      (default: build)
#
# bench_orders runs first: it fills and caches the database under
# <build>/bench/data/orders100k-*/ on its first run and reports its own rows/s.
# The two never run at the same time: the embedded engine holds the file.
set -eu

BUILD=${1:-build}
BENCH="$BUILD/bench/bench_orders"
RUNS=3
[ -x "$BENCH" ] || { echo "no $BENCH: build the bench_orders target first" >&2; exit 1; }

ours=$("$BENCH" --benchmark_filter=BM_OrdersOpen_ListDataset --benchmark_format=csv 2>/dev/null |
       awk -F, '/^"BM_OrdersOpen_ListDataset/ { print $7 }')
db=$(ls -t "$BUILD"/bench/data/orders100k-*/db/database.fdb | head -n 1)
echo "database: $db"

calc() { awk "BEGIN { print $1 }"; }

# The select the dataset runs; output is thrown away, only the rows are counted.
# Plain (not list) output: isql pads every column to its declared width, which is
# part of what a client pays for these wide text columns.
best_isql() {
    best=
    for _ in $(seq "$RUNS"); do
        start=$(date +%s.%N)
        printf 'CONNECT %s;\nSET HEADING OFF;\n%s\n' "'$db'" "$1" | isql-fb -q -ch UTF8 >/dev/null
        end=$(date +%s.%N)
        t=$(calc "$end - $start")
        if [ -z "$best" ] || [ "$(calc "$t < $best")" = 1 ]; then best=$t; fi
    done
    echo "$best"
}

rows=$(printf 'CONNECT %s;\nSET HEADING OFF;\nselect count(*) from spOrdersOpen;\n' "'$db'" |
       isql-fb -q -ch UTF8 | tr -d ' \n')
t_all=$(best_isql 'select * from spOrdersOpen;')
t_cnt=$(best_isql 'select count(*) from spOrdersOpen;')
t_nop=$(best_isql 'select 1 from rdb$database;')

isql_rate=$(calc "$rows / ($t_all - $t_nop)")
printf 'rows: %s\n' "$rows"
printf 'isql-fb select *        : %.3f s (start-up %.3f s excluded) -> %.0f rows/s\n' "$t_all" "$t_nop" "$isql_rate"
printf 'isql-fb select count(*) : %.3f s (engine and procedure only)\n' "$(calc "$t_cnt - $t_nop")"
printf 'list dataset            : %.0f rows/s\n' "$ours"
printf 'ratio dataset / isql-fb : %.2f\n' "$(calc "$ours / $isql_rate")"

echo
echo "plan of the procedure's select:"
printf 'CONNECT %s;\nSET PLANONLY ON;\n%s\n' "'$db'" \
  "SELECT O.ID FROM ORDERS O LEFT JOIN AUTO A ON A.ID = O.ID_AUTO LEFT JOIN MODAUTO M ON M.ID = A.ID_MODEL LEFT JOIN COLAUTO C ON C.ID = A.ID_COLOR LEFT JOIN CUST CU ON CU.ID = O.ID_CUST WHERE O.CLOSE_DATE IS NOT NULL OR EXISTS (SELECT 1 FROM ORDPAY P WHERE P.ID_ORD = O.ID);" |
  isql-fb -q -ch UTF8
