#!/usr/bin/env bash
# scripts/bench-compare.sh: turns taken in alternating order, the median of
# the per-round ratios, digests compared, failures and bad usage reported;
# then one round of the real benchmark against itself, so a change of its
# output that the script cannot read fails here.
#   bench_compare_test.sh PATH/TO/bench-compare.sh PATH/TO/graincove_sim_bench
set -u
COMPARE="$1"
BENCH="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A stand-in bench: its n-th run prints the n-th line of NAME.runs
# ("ms cpu digest"), logs its name and options, and fails on a line "fail".
fake() {
    cat >"$WORK/$1" <<EOF
#!/usr/bin/env bash
n=\$(( \$(cat "$WORK/$1.count" 2>/dev/null || echo 0) + 1 ))
echo \$n > "$WORK/$1.count"
echo "$1 \$*" >> "$WORK/log"
read -r ms cpu digest < <(sed -n "\${n}p" "$WORK/$1.runs")
[[ \$ms == fail ]] && { echo "crashed"; exit 3; }
[[ -n \${digest:-} ]] && echo "digest \$digest"
echo "sim bench: fake 10 particles (10 at end), 1 steps: \$ms ms/step"
echo "cost: 1 ns per particle-step; processor time \$cpu ms/step"
EOF
    chmod +x "$WORK/$1"
    rm -f "$WORK/$1.count"
}
reset() {
    rm -f "$WORK/log"
    fake old
    fake new
}

# 1. Three rounds: wall ratios 2, 0.5, 2 (median 2); processor 1, 4, 0.25
# (median 1); turns old new, new old, old new; extra options per side.
reset
printf '%s\n' "10 10" "20 40" "30 5" >"$WORK/old.runs"
printf '%s\n' "5 10" "40 10" "15 20" >"$WORK/new.runs"
out="$(OLD_EXTRA="--x" NEW_EXTRA="--y --z" bash "$COMPARE" --rounds=3 "$WORK/old" "$WORK/new" -- --scene=a)" ||
    fail "three rounds: exit $?: $out"
echo "$out" | grep -q "median of 3 rounds, old/new: wall 2.000, processor 1.000" || fail "medians: $out"
echo "$out" | grep -q "round 2 (new first): ms/step old 20 new 40; ratio wall 0.500 processor 4.000" ||
    fail "round 2: $out"
[[ "$(cut -d' ' -f1 "$WORK/log" | tr '\n' ' ')" == "old new new old old new " ]] || fail "turns: $(cat "$WORK/log")"
grep -qx "old --scene=a --x" "$WORK/log" || fail "old options: $(cat "$WORK/log")"
grep -qx "new --scene=a --y --z" "$WORK/log" || fail "new options: $(cat "$WORK/log")"
echo "$out" | grep -q digest && fail "digests reported without any: $out"

# 2. An even number of rounds takes the mean of the middle two; digests
# that differ in one round are reported.
reset
printf '%s\n' "10 10 aa" "10 10 bb" >"$WORK/old.runs"
printf '%s\n' "10 10 aa" "5 20 cc" >"$WORK/new.runs"
out="$(bash "$COMPARE" --rounds=2 "$WORK/old" "$WORK/new" -- --digest)" || fail "two rounds: exit $?: $out"
echo "$out" | grep -q "old/new: wall 1.500, processor 0.750" || fail "even medians: $out"
echo "$out" | grep -q "round 1 .*digests same" || fail "same digests: $out"
echo "$out" | grep -q "round 2 .*digests differ (old bb, new cc)" || fail "differing digests: $out"
echo "$out" | grep -q "do not compute the same" || fail "summary of digests: $out"

# 3. A failed run stops the comparison with its output.
reset
printf '%s\n' "10 10" >"$WORK/old.runs"
printf '%s\n' "fail" >"$WORK/new.runs"
out="$(bash "$COMPARE" "$WORK/old" "$WORK/new" -- 2>&1)"
status=$?
[[ $status == 1 ]] || fail "failed run: exit $status: $out"
echo "$out" | grep -q "crashed" || fail "failed run's output: $out"

# 4. Bad usage: exit 2 and a message, no run.
reset
for args in "--rounds=0 $WORK/old $WORK/new --" "--rounds=x $WORK/old $WORK/new --" \
    "$WORK/old $WORK/missing --" "$WORK/old $WORK/new" "$WORK/old"; do
    # shellcheck disable=SC2086
    out="$(bash "$COMPARE" $args 2>&1)"
    status=$?
    [[ $status == 2 && -n $out ]] || fail "usage '$args': exit $status: $out"
done
[[ ! -e "$WORK/log" ]] || fail "bad usage ran a bench: $(cat "$WORK/log")"

# 5. The real benchmark against itself: one round, the same digest.
out="$(bash "$COMPARE" --rounds=1 "$BENCH" "$BENCH" -- --scene=mixed --particles=500 --warmup=1 --steps=2 --digest \
    --threads=1)" || fail "real bench: exit $?: $out"
echo "$out" | grep -q "round 1 (old first): ms/step old [0-9.]* new [0-9.]*; ratio wall [0-9.]* processor [0-9.]*; digests same" ||
    fail "real bench: $out"
echo "PASS"
