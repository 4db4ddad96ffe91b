# `tavorin --find` beside `grep -ci` over the CSV export of the same table:
# each query kind at 1,000, 8,000 and 32,767 records, a fresh process each
# time, the two interleaved in every round so that both see the same load;
# medians of $repeat rounds, against <= 3 x grep. Sourced by bench/run, which
# sets $build, $bin, $data, $out, $repeat and the functions median, field
# and yesno.

find_sizes=(1000 8000 32767)
# Found nowhere, common, one letter, a kanji the generated glosses hold
# (話す) and one they do not, an exact match.
find_names=(nowhere common letter kanji kanji_nowhere exact)
find_queries=(zzzq hablar a 話 活用 hablamos)
find_options=("" "" "" "" "" --exact)
find_program=$build/app/tavorin

echo "tavorin --find beside grep -ci: ${repeat} rounds of ${#find_queries[@]} queries at ${find_sizes[*]} records ..." >&2
for n in "${find_sizes[@]}"; do
    "$find_program" --table "$data/$n" --export-csv "$data/find-$n.csv" 2>/dev/null
done
for ((r = 1; r <= repeat; r++)); do
    for n in "${find_sizes[@]}"; do
        for i in "${!find_queries[@]}"; do
            q=${find_queries[$i]}
            # Status 1 is "found nothing", as grep's.
            # shellcheck disable=SC2086
            line=$("$bin/bench_runner" --cwd "$data/$n" --out /dev/null -- "$find_program" --find "$q" ${find_options[$i]} 2>/dev/null) || true
            if [[ ! $(field status <<<"$line") =~ ^[01]$ ]]; then
                echo "tavorin --find $q failed on $n records: $line" >&2
                exit 1
            fi
            field wall_ms <<<"$line" >>"$out/find_${n}_$i"
            line=$(LC_ALL=C.UTF-8 "$bin/bench_runner" --out /dev/null -- grep -ci "$q" "$data/find-$n.csv") || true
            field wall_ms <<<"$line" >>"$out/grep_${n}_$i"
        done
    done
done

echo
echo "tavorin --find Q beside grep -ci Q over the CSV export (wall, fresh process, median of $repeat; load $(cut -d' ' -f1-3 /proc/loadavg))"
printf "  %-36s %10s %12s %10s %8s %5s\n" figure "find ms" "grep ms" "<= 3 x" ratio met
for n in "${find_sizes[@]}"; do
    for i in "${!find_queries[@]}"; do
        f=$(median <"$out/find_${n}_$i")
        g=$(median <"$out/grep_${n}_$i")
        label="$n ${find_names[$i]} (${find_queries[$i]}${find_options[$i]:+ ${find_options[$i]}})"
        printf "  %-36s %10.1f %12.1f %10.1f %8.2f %5s\n" "$label" "$f" "$g" \
            "$(awk -v g="$g" 'BEGIN { print 3 * g }')" "$(awk -v f="$f" -v g="$g" 'BEGIN { print f / g }')" \
            "$(yesno "$(awk -v f="$f" -v g="$g" 'BEGIN { print f <= 3 * g }')")"
    done
done
