# Part of bench/run (sourced; sees its variables and functions): the exports
# stream. `tavorin --export-csv FILE` and `--export-anki FILE` into files in
# $data (removed after each run), each a fresh process, interleaved round by
# round with iconv's decode of the same table (the anchor, as above), at
# 0 (the memory base), 1,000, 8,000 and 32,767 records. Medians of $repeat.
# Targets: each within 1.2 x iconv's time over the same table, and peak RSS
# within 10 MiB of the same command on the empty table, at every size.

export_sizes=(0 1000 8000 32767)
export_target=$data/export-target
echo "exports: ${repeat} rounds of --export-csv, --export-anki and iconv on ${export_sizes[*]} records ..." >&2
for ((r = 1; r <= repeat; r++)); do
    for export_n in "${export_sizes[@]}"; do
        "$bin/bench_runner" --out /dev/null -- iconv -c -f CP932 -t UTF-16LE "$data/$export_n/esp_verb.dat" \
            | field wall_ms >>"$out/export_iconv_$export_n"
        for export_format in csv anki; do
            export_line=$("$bin/bench_runner" --cwd "$data/$export_n" --out /dev/null -- "$build/app/tavorin" \
                --export-$export_format "$export_target.$export_format" 2>/dev/null) || true
            rm -f "$export_target.$export_format"
            if [[ $(field status <<<"$export_line") != 0 ]]; then
                echo "tavorin --export-$export_format failed on $export_n records: $export_line" >&2
                exit 1
            fi
            field wall_ms <<<"$export_line" >>"$out/export_${export_format}_wall_$export_n"
            field maxrss_kib <<<"$export_line" >>"$out/export_${export_format}_rss_$export_n"
        done
    done
done

echo
echo "Exports, fresh process per run, beside iconv -c -f CP932 -t UTF-16LE of the same table (median of $repeat)"
printf "  %-36s %12s %18s %8s %5s\n" figure value target ratio met
for export_format in csv anki; do
    export_rss0=$(median <"$out/export_${export_format}_rss_0")
    printf "  %-36s %8.1f MiB %18s\n" "--export-$export_format, empty table, peak" "$(mib "$export_rss0")" "(memory base)"
    for export_n in "${export_sizes[@]:1}"; do
        export_wall=$(median <"$out/export_${export_format}_wall_$export_n")
        export_iconv=$(median <"$out/export_iconv_$export_n")
        export_rss=$(median <"$out/export_${export_format}_rss_$export_n")
        printf "  %-36s %9.1f ms %15.1f ms %8.2f %5s   (iconv %.1f ms)\n" "--export-$export_format, $export_n records" "$export_wall" \
            "$(awk -v i="$export_iconv" 'BEGIN { print 1.2 * i }')" "$(awk -v w="$export_wall" -v i="$export_iconv" 'BEGIN { print w / i }')" \
            "$(yesno "$(awk -v w="$export_wall" -v i="$export_iconv" 'BEGIN { print w <= 1.2 * i }')")" "$export_iconv"
        export_extra=$(awk -v a="$export_rss" -v b="$export_rss0" 'BEGIN { print (a - b) / 1024 }')
        printf "  %-36s %8.1f MiB %14.1f MiB %8s %5s   (peak %.1f MiB)\n" "  peak RSS above the empty table" "$export_extra" 10 "" \
            "$(yesno "$(awk -v e="$export_extra" 'BEGIN { print e <= 10 }')")" "$(mib "$export_rss")"
    done
done
