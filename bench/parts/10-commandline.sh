# The command line's start, a fresh process a run: `tavorin --version`
# (start, one line, exit) and `tavorin --conjugate hablar` beside the anchor
# bench_plain, a plain C++ program that prints one line, in the same
# rounds. And what a start of the windows pays for tavorin becoming the
# windows program: `tavorin` against `tavorin-windows` started directly,
# both without a display, so that each ends at the windows' first step
# (after every Qt library is loaded) with the same line.
cli_run() { # name, folder, program and arguments
    local name=$1 dir=$2 line
    shift 2
    line=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "$bin/bench_runner" --cwd "$dir" --out /dev/null -- "$@" 2>/dev/null) || true
    field wall_ms <<<"$line" >>"$out/cli_$name"
    field maxrss_kib <<<"$line" >>"$out/cli_rss_$name"
    field status <<<"$line" >>"$out/cli_status_$name"
}
echo "the command line's start: ${repeat} rounds ..." >&2
for ((r = 1; r <= repeat; r++)); do
    cli_run plain "$data/0" "$bin/bench_plain"
    cli_run version "$data/0" "$build/app/tavorin" --version
    cli_run conjugate "$data/0" "$build/app/tavorin" --conjugate hablar
    cli_run windows "$data/0" "$build/app/tavorin"
    cli_run windows_direct "$data/0" "$build/app/tavorin-windows"
done
for name in plain version conjugate; do
    if sort -u "$out/cli_status_$name" | grep -qv '^0$'; then
        echo "$name: a run ended with status $(sort -u "$out/cli_status_$name" | tr '\n' ' ')" >&2
        exit 1
    fi
done
for name in windows windows_direct; do
    if sort -u "$out/cli_status_$name" | grep -qv '^1$'; then
        echo "$name: the windows' start without a display did not end with status 1" >&2
        exit 1
    fi
done
declare -A cli_ms cli_rss
for name in plain version conjugate windows windows_direct; do
    cli_ms[$name]=$(median <"$out/cli_$name")
    cli_rss[$name]=$(median <"$out/cli_rss_$name")
done

echo
echo "The command line's start, fresh process, median of $repeat (ms; wall, fork to exit)"
printf "  %-56s %10s %14s %8s %5s\n" figure value target ratio met
cli_line() { # label, name, factor of the anchor (blank: information)
    local v=${cli_ms[$2]} a=${cli_ms[plain]} ratio met="" target=""
    ratio=$(awk -v v="$v" -v a="$a" 'BEGIN { printf "%.2f", v / a }')
    if [[ -n $3 ]]; then
        target=$(awk -v a="$a" -v f="$3" 'BEGIN { printf "<= %.1f ms", f * a }')
        met=$(yesno "$(awk -v v="$v" -v a="$a" -v f="$3" 'BEGIN { print v <= f * a }')")
    fi
    printf "  %-56s %7.2f ms %14s %8s %5s   (%s MiB)\n" "$1" "$v" "$target" "$ratio" "$met" "$(mib "${cli_rss[$2]}")"
}
cli_line "tavorin --version (<= 2 x a plain C++ program)" version 2
cli_line "tavorin --conjugate hablar (<= 2 x a plain C++ program)" conjugate 2
cli_line "anchor: a plain C++ program printing a line" plain ""
cli_line "the windows through tavorin, to the no-display line" windows ""
cli_line "  same, tavorin-windows started directly" windows_direct ""
printf "  %-56s %7.2f ms   (the cost of starting through tavorin)\n" "  extra of the start through tavorin" \
    "$(awk -v a="${cli_ms[windows]}" -v b="${cli_ms[windows_direct]}" 'BEGIN { print a - b }')"
echo "  (ratio: to the anchor)"
