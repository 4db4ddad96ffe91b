# 学習の記録 opened from the menu (bench_history_open), a fresh process a
# run, on the full table with histories of 1,000, 10,000 and 100,000 answers
# over 200 days: on one machine's file; split over two machines' files, the
# other's gathered at an earlier open; and split so, with the other's
# answers of the last day coming in at this open. The anchor, in the same
# rounds: the window opened with no history at all (its widgets, layout and
# paint alone). The clock runs from the menu's action to the chart's first
# paint, flushed.
history_sizes=(1000 10000 100000)
history_kinds=(one two incoming)
hdata=$data/history
mkdir -p "$hdata"
history_make() { # answers, kind
    local args=(--answers="$1")
    case $2 in
    two) args+=(--machines=2) ;;
    incoming) args+=(--machines=2 --incoming) ;;
    esac
    "$bin/bench_history_open" --make --dir="$hdata/$1-$2" --records="$full" "${args[@]}" >/dev/null 2>&1
}
echo "学習の記録: making histories ..." >&2
history_make 0 one
for n in "${history_sizes[@]}"; do
    for k in "${history_kinds[@]}"; do
        history_make "$n" "$k"
    done
done
history_run() { # answers, kind
    local line
    line=$("$bin/bench_history_open" --dir="$hdata/$1-$2" 2>/dev/null) || {
        echo "bench_history_open failed on $1 answers ($2)" >&2
        exit 1
    }
    if [[ $(field boxes <<<"$line") != 0 || $(field answers <<<"$line") != "$1" ]]; then
        echo "bench_history_open on $1 answers ($2): $line" >&2
        exit 1
    fi
    field opened_ms <<<"$line" >>"$out/history_$1_$2"
}
echo "学習の記録: ${repeat} rounds ..." >&2
for ((r = 1; r <= repeat; r++)); do
    history_run 0 one
    for n in "${history_sizes[@]}"; do
        for k in "${history_kinds[@]}"; do
            history_run "$n" "$k"
        done
    done
done
history_anchor=$(median <"$out/history_0_one")
declare -A history_ms
for n in "${history_sizes[@]}"; do
    for k in "${history_kinds[@]}"; do
        history_ms[$n-$k]=$(median <"$out/history_${n}_$k")
    done
done

echo
echo "学習の記録 from the menu to its first paint, $full records, fresh process, median of $repeat (ms)"
printf "  %-56s %10s %12s %8s %5s\n" figure value target ratio met
history_line() { # label, value, target (blank: information)
    local ratio met=""
    ratio=$(awk -v v="$2" -v a="$history_anchor" 'BEGIN { printf "%.2f", v / a }')
    [[ -n $3 ]] && met=$(yesno "$(awk -v v="$2" -v t="$3" 'BEGIN { print v <= t }')")
    printf "  %-56s %7.1f ms %12s %8s %5s\n" "$1" "$2" "${3:+<= $3 ms}" "$ratio" "$met"
}
history_line "100,000 answers, one machine's file" "${history_ms[100000-one]}" 20
history_line "100,000 answers over two machines' files" "${history_ms[100000-two]}" 20
history_line "  same, the other's last day coming in (gathered, flushed)" "${history_ms[100000-incoming]}" ""
history_line "anchor: no history at all" "$history_anchor" ""
echo "  (ratio: to the anchor)"
echo
echo "Growth of 学習の記録's opening with the answers (ms; extra over no history)"
printf "  %-10s %14s %14s %14s\n" answers "one file" "two files" "incoming"
for n in "${history_sizes[@]}"; do
    printf "  %-10s" "$n"
    for k in "${history_kinds[@]}"; do
        printf " %7.1f (+%4.1f)" "${history_ms[$n-$k]}" "$(awk -v v="${history_ms[$n-$k]}" -v a="$history_anchor" 'BEGIN { print v - a }')"
    done
    echo
done
