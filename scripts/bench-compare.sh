#!/usr/bin/env bash
# Times two builds of graincove_sim_bench against each other on a shared,
# noisy machine: both run in every round, taking turns at going first
# (round 1 old first, round 2 new first, ...), so a slow spell of the
# machine falls on both. Each round gives the ratios old/new of ms/step
# (wall clock) and of processor time; the medians of those ratios are the
# result. Above 1 means the new build is faster.
#
#   bench-compare.sh [--rounds=N] OLD_BENCH NEW_BENCH -- BENCH_OPTIONS...
#
# OLD_EXTRA / NEW_EXTRA (environment): options for one build only, e.g.
# NEW_EXTRA=--threads=1 when the old build knows no --threads.
# With --digest among the options, each round also says whether the two
# builds ended on the same digest (a change meant to compute the same must).
# Exit 0 when every run succeeded; 1 when a run failed or printed no timing;
# 2 on bad usage.
set -u

usage() {
    echo "usage: $0 [--rounds=N] OLD_BENCH NEW_BENCH -- BENCH_OPTIONS..." >&2
    exit 2
}

rounds=5
if [[ $# -gt 0 && $1 == --rounds=* ]]; then
    rounds="${1#--rounds=}"
    shift
fi
[[ $rounds =~ ^[0-9]+$ ]] && ((10#$rounds >= 1 && 10#$rounds <= 1000)) || {
    echo "$0: --rounds takes a whole number from 1 to 1000, not '$rounds'" >&2
    exit 2
}
rounds=$((10#$rounds))
[[ $# -ge 3 && $3 == -- ]] || usage
old="$1"
new="$2"
shift 3
for bin in "$old" "$new"; do
    [[ -f $bin && -x $bin ]] || {
        echo "$0: '$bin' is not an executable file" >&2
        exit 2
    }
done
read -r -a old_extra <<<"${OLD_EXTRA:-}"
read -r -a new_extra <<<"${NEW_EXTRA:-}"

# run BIN ARGUMENTS...: one run; sets ms, cpu and digest (empty without one).
run() {
    local bin="$1" out
    shift
    if ! out="$("$bin" "$@" 2>&1)"; then
        echo "$0: '$bin' failed:" >&2
        echo "$out" | tail -5 >&2
        exit 1
    fi
    ms="$(echo "$out" | grep -o '[0-9.]* ms/step' | head -1 | cut -d' ' -f1)"
    cpu="$(echo "$out" | grep -o 'processor time [0-9.]*' | head -1 | cut -d' ' -f3)"
    digest="$(echo "$out" | grep -o '^digest [0-9a-f]*' | head -1 | cut -d' ' -f2)"
    [[ -n $ms && -n $cpu ]] || {
        echo "$0: no timing in the output of '$bin':" >&2
        echo "$out" | tail -5 >&2
        exit 1
    }
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "inf" }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : sprintf("%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

walls=()
cpus=()
digests_differ=0
for ((k = 0; k < rounds; k++)); do
    order=(old new)
    ((k % 2 == 1)) && order=(new old)
    for side in "${order[@]}"; do
        if [[ $side == old ]]; then
            run "$old" "$@" "${old_extra[@]}"
        else
            run "$new" "$@" "${new_extra[@]}"
        fi
        printf -v "${side}_ms" '%s' "$ms"
        printf -v "${side}_cpu" '%s' "$cpu"
        printf -v "${side}_digest" '%s' "$digest"
    done
    wall="$(ratio "$old_ms" "$new_ms")"
    proc="$(ratio "$old_cpu" "$new_cpu")"
    walls+=("$wall")
    cpus+=("$proc")
    line="round $((k + 1)) (${order[0]} first): ms/step old $old_ms new $new_ms; ratio wall $wall processor $proc"
    if [[ -n $old_digest || -n $new_digest ]]; then
        if [[ $old_digest == "$new_digest" ]]; then
            line+="; digests same"
        else
            line+="; digests differ (old ${old_digest:-none}, new ${new_digest:-none})"
            digests_differ=1
        fi
    fi
    echo "$line"
done
echo "median of $rounds rounds, old/new: wall $(median "${walls[@]}"), processor $(median "${cpus[@]}")"
((digests_differ)) && echo "the digests differ: the builds do not compute the same"
exit 0
