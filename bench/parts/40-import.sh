# The CSV import (sourced by bench/run): the table's CSV export
# (`tavorin --export-csv`) of 1,000, 8,000 and 32,767 generated records,
# imported into an empty table by bench_import (read, plan, the batch
# append with its journal and flushes, a fresh process each run), each run
# beside `sqlite3 :memory: ".import --csv FILE t"` of the same file in the
# same round. Target: the full table within 1.2 x sqlite3's time.
# Run alone: NO_BUILD=1 BUILD=$PWD/build-bench REPEAT=5 bench/run, or source
# it after setting bin, build, data, out, repeat, median, field and yesno.

import_sizes=(1000 8000 32767)
if ! command -v sqlite3 >/dev/null; then
    echo "import: sqlite3 is not installed; its anchor cannot be run" >&2
elif [[ ! -x $bin/bench_import || ! -x $build/app/tavorin ]]; then
    echo "import: bench_import or tavorin is not built" >&2
else
    import_dir=$data/import
    rm -rf "$import_dir"
    mkdir -p "$import_dir"
    for n in "${import_sizes[@]}"; do
        "$build/app/tavorin" --table "$data/$n" --export-csv "$import_dir/$n.csv" >/dev/null 2>&1 ||
            { echo "import: tavorin --export-csv failed on $n records" >&2; exit 1; }
    done
    echo "import: ${repeat} rounds of ${import_sizes[*]} records beside sqlite3 ..." >&2
    for ((r = 1; r <= repeat; r++)); do
        for n in "${import_sizes[@]}"; do
            rm -rf "$import_dir/table"
            mkdir -p "$import_dir/table"
            : >"$import_dir/table/esp_verb.dat"
            line=$("$bin/bench_runner" --out "$out/import_last" -- "$bin/bench_import" "$import_dir/$n.csv" "$import_dir/table")
            if [[ $(field status <<<"$line") != 0 ]]; then
                echo "bench_import failed on $n records: $line" >&2
                exit 1
            fi
            field wall_ms <<<"$line" >>"$out/import_$n"
            field maxrss_kib <<<"$line" >>"$out/import_rss_$n"
            field plan_ms <"$out/import_last" >>"$out/import_plan_$n"
            field append_ms <"$out/import_last" >>"$out/import_append_$n"
            "$bin/bench_runner" --out /dev/null -- sqlite3 :memory: ".import --csv $import_dir/$n.csv t" \
                | field wall_ms >>"$out/import_sqlite_$n"
        done
    done

    echo
    echo "The CSV import into an empty table (fresh process; wall, medians of $repeat; load $(cut -d' ' -f1-3 /proc/loadavg))"
    printf "  %-8s %10s %10s %10s %10s %12s %8s %5s\n" records "import ms" "plan ms" "append ms" "MiB" "sqlite3 ms" ratio met
    for n in "${import_sizes[@]}"; do
        import_ms=$(median <"$out/import_$n")
        sqlite_ms=$(median <"$out/import_sqlite_$n")
        import_met=""
        [[ $n == 32767 ]] && import_met=$(yesno "$(awk -v i="$import_ms" -v s="$sqlite_ms" 'BEGIN { print i <= 1.2 * s }')")
        printf "  %-8s %10.1f %10.1f %10.1f %10.1f %12.1f %8.2f %5s\n" "$n" "$import_ms" "$(median <"$out/import_plan_$n")" \
            "$(median <"$out/import_append_$n")" "$(mib "$(median <"$out/import_rss_$n")")" "$sqlite_ms" \
            "$(awk -v i="$import_ms" -v s="$sqlite_ms" 'BEGIN { print i / s }')" "$import_met"
    done
    echo "  target: 32,767 records within 1.2 x sqlite3 :memory: \".import --csv\" of the same file"
fi
