#!/usr/bin/env bash
# The Kodaris benchmark: the converter side by side with plain copy loops, a
# plain table loop, cp and the general tools (tr, iconv, uconv, recode) on the
# same corpus, to a file and to /dev/null; then start-up cost, runs over many
# small files against a minimal loop that does the same job, and a list of
# files converted by several worker threads (--jobs). Every ratio is of runs
# made in pairs (the row and what it is set against, in the same repetition):
# the median of the pairs' ratios, with their range beside it. Writes the
# results as Markdown into bench/RESULTS.md and prints them. It measures and
# reports; nothing here passes or fails on time.
#
#   bench/run.sh                       # 256 MiB per file, 11 repetitions
#   KODARIS_BENCH_MIB=16 KODARIS_BENCH_REPS=3 bench/run.sh
#   bench/run.sh --short               # every row on tiny inputs, a smoke run
#
# Settings (environment):
#   KODARIS_BENCH_MIB       size of each corpus file in MiB (256)
#   KODARIS_BENCH_REPS      repetitions per row; the median is reported (11)
#   KODARIS_BENCH_STARTS    starts in the start-up comparison (100)
#   KODARIS_BENCH_FILES     file counts of the wildcard runs ("2000 20000 100000")
#   KODARIS_BENCH_WILDCARD_REPS  repetitions of each wildcard run (3)
#   KODARIS_BENCH_ICONV_FILES    the most files the shell loop over iconv is
#                           run on; it takes minutes per 100 000 (20000)
#   KODARIS_BENCH_JOBS_FILES     files of the --jobs runs, in 100 folders (20000)
#   KODARIS_BENCH_JOBS      worker counts of the --jobs runs ("1 8 0")
#   KODARIS_BENCH_BUDGET    seconds one run of a long-run row may take; beyond
#                           it the row is measured on the start of its file (30)
#   KODARIS_BENCH_LIMIT     seconds after which any single run is stopped (1800)
#   KODARIS_BENCH_RESULTS   where the Markdown goes (bench/RESULTS.md; with
#                           --short, only to standard output)
#   KODARIS_BUILD           a build folder configured with -DKODARIS_BENCH=ON
#                           whose programs are used as they are; without it the
#                           script builds into build-bench/ beside bench/
#
# --short sets 1 MiB, 2 repetitions, 10 starts, 100, 200 and 500 files, one
# wildcard repetition and 500 files for --jobs, unless a setting is given.
#
# Needs bash, coreutils and the built programs; taskset, when present, pins
# every run but the --jobs runs to one CPU.

# Row labels hold Markdown code spans in single quotes, not commands.
# shellcheck disable=SC2016
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

die() {
    echo "run.sh: $*" >&2
    exit 1
}
note() {
    echo "== $*" >&2
}

short=
case ${1:-} in
    --short) short=1 ;;
    '') ;;
    *) die "usage: bench/run.sh [--short]" ;;
esac

if [[ -n $short ]]; then
    mib=${KODARIS_BENCH_MIB:-1}
    reps=${KODARIS_BENCH_REPS:-2}
    starts=${KODARIS_BENCH_STARTS:-10}
    file_counts=${KODARIS_BENCH_FILES:-100 200 500}
    wildcard_reps=${KODARIS_BENCH_WILDCARD_REPS:-1}
    jobs_files=${KODARIS_BENCH_JOBS_FILES:-500}
    results=${KODARIS_BENCH_RESULTS:-}
else
    mib=${KODARIS_BENCH_MIB:-256}
    reps=${KODARIS_BENCH_REPS:-11}
    starts=${KODARIS_BENCH_STARTS:-100}
    file_counts=${KODARIS_BENCH_FILES:-2000 20000 100000}
    wildcard_reps=${KODARIS_BENCH_WILDCARD_REPS:-3}
    jobs_files=${KODARIS_BENCH_JOBS_FILES:-20000}
    results=${KODARIS_BENCH_RESULTS:-$here/RESULTS.md}
fi
iconv_files=${KODARIS_BENCH_ICONV_FILES:-20000}
worker_counts=${KODARIS_BENCH_JOBS:-1 8 0}
budget=${KODARIS_BENCH_BUDGET:-30}
limit=${KODARIS_BENCH_LIMIT:-1800}

for setting in MIB:mib REPS:reps STARTS:starts WILDCARD_REPS:wildcard_reps BUDGET:budget LIMIT:limit \
    JOBS_FILES:jobs_files ICONV_FILES:iconv_files; do
    variable=${setting#*:}
    value=${!variable}
    [[ $value =~ ^[1-9][0-9]*$ ]] || die "KODARIS_BENCH_${setting%%:*} must be a whole number above 0, not '$value'"
done
for count in $file_counts; do
    [[ $count =~ ^[1-9][0-9]*$ ]] || die "KODARIS_BENCH_FILES holds '$count', not a file count"
    ((count <= 999999)) || die "KODARIS_BENCH_FILES: at most 999999 files, not $count"
done
((jobs_files <= 999999)) || die "KODARIS_BENCH_JOBS_FILES: at most 999999 files, not $jobs_files"
for workers in $worker_counts; do
    [[ $workers =~ ^(0|[1-9][0-9]*)$ ]] || die "KODARIS_BENCH_JOBS holds '$workers', not a worker count"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kodaris-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT TERM

# --- the programs -----------------------------------------------------------

programs=(kodaris make_corpus copy_loop table_loop file_loop measure)
if [[ -n ${KODARIS_BUILD:-} ]]; then
    build=$(cd "$KODARIS_BUILD" && pwd)
else
    build=$root/build-bench
    command -v cmake >/dev/null || die "cmake is needed to build; or give KODARIS_BUILD"
    jobs=$(nproc)
    ((jobs > 8)) && jobs=8
    note "building in $build"
    if ! { cmake -S "$root" -B "$build" -DKODARIS_BENCH=ON -DKODARIS_TESTS=OFF &&
        cmake --build "$build" -j"$jobs" --target "${programs[@]}"; } >"$work/build.log" 2>&1; then
        cat "$work/build.log" >&2
        die "the build failed"
    fi
fi
for program in "${programs[@]}"; do
    [[ -x $build/bin/$program ]] || die "$build/bin/$program is missing (configure with -DKODARIS_BENCH=ON)"
done
measure=$build/bin/measure

# The converter runs from a copy with a user-defined table x.std beside it
# (user tables are read from beside the program); the table holds the Win 1250
# bytes, so the user-table row reads the same file as the Win EE row.
mkdir -p "$work/bin" "$work/out"
cp "$build/bin/kodaris" "$work/bin/kodaris"
kodaris=$work/bin/kodaris
printf '# user-defined table for the benchmark: the Win 1250 bytes\n\350\232\346\236\360\310\212\306\216\320\n' \
    >"$work/bin/x.std"

# The CPU to pin to, for taskset: of those this script may run on, the one
# that has served the fewest interrupts (the last of them on a tie). A CPU
# that takes the disk's interrupts charges their handling to whatever runs
# there, and the rows that write files would carry the writes of the rows
# before them.
pin=()
if command -v taskset >/dev/null; then
    allowed=
    while IFS=$'\t' read -r key value; do
        [[ $key == Cpus_allowed_list: ]] && allowed=$value
    done </proc/self/status
    usable_cpus=()
    IFS=, read -ra ranges <<<"$allowed"
    for range in "${ranges[@]}"; do
        if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
            for ((each = BASH_REMATCH[1]; each <= BASH_REMATCH[2]; each++)); do usable_cpus+=("$each"); done
        elif [[ $range =~ ^[0-9]+$ ]]; then
            usable_cpus+=("$range")
        fi
    done
    cpu=${usable_cpus[${#usable_cpus[@]} - 1]:-}
    if ((${#usable_cpus[@]})) && [[ -r /proc/interrupts ]]; then
        quietest=$(awk -v wanted="${usable_cpus[*]}" '
            NR == 1 { for (i = 1; i <= NF; i++) { name[i] = $i; sub(/^CPU/, "", name[i]) } columns = NF; next }
            { for (i = 1; i <= columns; i++) if ($(i + 1) ~ /^[0-9]+$/) served[name[i]] += $(i + 1) }
            END {
                count = split(wanted, cpu, " ")
                for (k = 1; k <= count; k++)
                    if (best == "" || served[cpu[k]] <= served[best]) best = cpu[k]
                print best
            }' /proc/interrupts)
        [[ $quietest =~ ^[0-9]+$ ]] && cpu=$quietest
    fi
    [[ $cpu =~ ^[0-9]+$ ]] && pin=(taskset -c "$cpu")
fi

# --- the corpus -------------------------------------------------------------

corpus=$work/corpus
mkdir -p "$corpus"
note "writing the corpus, $mib MiB per file"
"$build/bin/make_corpus" "$mib" "$corpus" >&2

# --- measuring --------------------------------------------------------------

# One run: removes the output first (unless it is "-"), then sets run_wall,
# run_cpu (µs), run_rss (KiB) and run_status. Pinned unless free_run is set.
free_run=
measure_once() {
    local output=$1
    shift
    [[ $output == - ]] || rm -f -- "$output"
    local line
    local -a pinning=("${pin[@]}")
    [[ -z $free_run ]] || pinning=()
    line=$("${pinning[@]}" "$measure" -t "$limit" "$@") || true
    run_wall='' run_cpu='' run_rss='' run_status=''
    read -r run_wall run_cpu run_rss run_status <<<"$line" || true
    [[ $run_status =~ ^[0-9]+$ ]] || run_status=127
}

# The median of a list of whole numbers given as one string.
median() {
    local -a values sorted
    read -r -a values <<<"$1"
    mapfile -t sorted < <(printf '%s\n' "${values[@]}" | sort -n)
    local n=${#sorted[@]}
    if ((n % 2)); then
        echo "${sorted[n / 2]}"
    else
        echo $(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
    fi
}

# value / 10^decimals, printed with that many decimals.
fixed() {
    local value=$1 decimals=$2
    local scale=$((10 ** decimals))
    if ((decimals == 0)); then
        echo "$value"
    else
        printf '%d.%0*d' $((value / scale)) "$decimals" $((value % scale))
    fi
}

declare -A label input expect status walls cpus rss cut_note
declare -A argv_of output_of group_of yard_of null_twin
row_order=()
group_order=()
declare -A group_rows cuttable

# add_row GROUP ID LABEL INPUT EXPECTED [measure options and command...]
# EXPECTED is a corpus file the output must equal, or "-".
add_row() {
    local group=$1 id=$2
    # Each group's first row is its yardstick: the 128 KiB copy loop on the
    # group's input, run in turn with the others.
    if [[ -z ${group_rows[$group]:-} && $id != "floor_$group" ]]; then
        add_row "$group" "floor_$group" "copy loop (read/write, 128 KiB blocks): the yardstick" "$4" "$4" \
            "$build/bin/copy_loop" -l "$4" "$work/out/floor_$group"
    fi
    group_of[$id]=$group
    yard_of[$id]=floor_$group
    label[$id]=$3
    input[$id]=$4
    expect[$id]=$5
    shift 5
    output_of[$id]=$work/out/$id
    local IFS=$'\x1f'
    argv_of[$id]="$*"
    row_order+=("$id")
    [[ -n ${group_rows[$group]:-} ]] || group_order+=("$group")
    group_rows[$group]+="$id "
}

# add_null ID [measure options and command...]: the same job as row ID with
# its output into /dev/null, run in the same turns; its yardstick is the
# 128 KiB copy loop into /dev/null. The report gives it beside row ID.
add_null() {
    local of=$1 id=${1}_null
    shift
    local group=${group_of[$of]}
    local yard=floor_${group}_null
    if [[ -z ${group_of[$yard]:-} ]]; then
        group_of[$yard]=$group
        yard_of[$yard]=$yard
        input[$yard]=${input[floor_$group]}
        expect[$yard]=-
        output_of[$yard]=-
        argv_of[$yard]=$build/bin/copy_loop$'\x1f'-l$'\x1f'${input[$yard]}$'\x1f'/dev/null
        group_rows[$group]+="$yard "
        null_twin[floor_$group]=$yard
    fi
    group_of[$id]=$group
    yard_of[$id]=$yard
    input[$id]=${input[$of]}
    expect[$id]=-
    output_of[$id]=-
    local IFS=$'\x1f'
    argv_of[$id]="$*"
    group_rows[$group]+="$id "
    null_twin[$of]=$id
}

# Runs every row of a group REPS times, the rows taking turns (ABAB...), so
# that a slow spell of the machine falls on all of them alike.
run_group() {
    local group=$1 rep id
    local -a ids argv
    read -r -a ids <<<"${group_rows[$group]}"
    for ((rep = 1; rep <= reps; rep++)); do
        note "$group: repetition $rep of $reps"
        for id in "${ids[@]}"; do
            [[ -z ${status[$id]:-} ]] || continue
            IFS=$'\x1f' read -r -a argv <<<"${argv_of[$id]}"
            measure_once "${output_of[$id]}" "${argv[@]}"
            if ((run_status != 0)); then
                status[$id]=$run_status
                continue
            fi
            walls[$id]+="$run_wall "
            cpus[$id]+="$run_cpu "
            ((run_rss > ${rss[$id]:-0})) && rss[$id]=$run_rss
            if ((rep == 1)) && [[ ${expect[$id]} != - ]]; then
                local got want
                read -r got _ < <(md5sum "${output_of[$id]}")
                read -r want _ < <(md5sum "${expect[$id]}")
                [[ $got == "$want" ]] || cut_note[$id]+=" (output differs from ${expect[$id]##*/})"
            fi
            [[ ${output_of[$id]} == - ]] || rm -f -- "${output_of[$id]}"
        done
    done
}

# For a row whose input may be shortened: one run on the first MiB; when the
# whole file would take longer than the budget, the group's rows read the
# largest whole number of MiB that fits it.
cut_to_budget() {
    local group=$1 id
    local -a ids argv
    read -r -a ids <<<"${group_rows[$group]}"
    ((mib > 1)) || return 0
    local slowest=0
    mkdir -p "$work/cut"
    for id in "${ids[@]}"; do
        local probe=$work/cut/probe-${input[$id]##*/}
        head -c 1048576 "${input[$id]}" >"$probe"
        IFS=$'\x1f' read -r -a argv <<<"${argv_of[$id]//"${input[$id]}"/"$probe"}"
        measure_once "${output_of[$id]}" "${argv[@]}"
        [[ ${output_of[$id]} == - ]] || rm -f -- "${output_of[$id]}"
        rm -f -- "$probe"
        ((run_status == 0 && run_wall > slowest)) && slowest=$run_wall
    done
    ((slowest * mib > budget * 1000000)) || return 0
    local keep=$((budget * 1000000 / slowest))
    ((keep >= 1)) || keep=1
    note "$group: one run of the whole file would take about $(((slowest * mib + 500000) / 1000000)) s;" \
        "measuring the first $keep MiB"
    for id in "${ids[@]}"; do
        local shortened=$work/cut/${input[$id]##*/}
        [[ -f $shortened ]] || head -c $((keep * 1048576)) "${input[$id]}" >"$shortened"
        argv_of[$id]=${argv_of[$id]//"${input[$id]}"/"$shortened"}
        input[$id]=$shortened
        cut_note[$id]+=" (first $keep MiB)"
    done
}

# --- the rows ---------------------------------------------------------------

c=$corpus
k=$kodaris
# The ten letters in each single-byte standard as octal bytes, for tr.
tr_latin2='\237\347\206\247\320\254\346\217\246\321'
tr_win='\350\232\346\236\360\310\212\306\216\320'
tr_iso='\350\271\346\276\360\310\251\306\256\320'
tr_dstd='\201\204\206\202\224\232\216\217\220\231'

o() { echo "$work/out/$1"; }

# k_row GROUP ID LABEL INPUT EXPECTED MATRIX [null]: kodaris converting INPUT
# into a fresh file; with "null", also into /dev/null.
k_row() {
    local group=$1 id=$2 text=$3 in=$4 want=$5 matrix=$6 null=${7:-}
    add_row "$group" "$id" "$text" "$in" "$want" -i /dev/null -o /dev/null "$k" "$matrix" /DA! "$in" "$(o "$id")"
    [[ $null != null ]] || add_null "$id" -i /dev/null -o /dev/null "$k" "$matrix" /DA! "$in" /dev/null
}
# loop_row GROUP ID LABEL INPUT EXPECTED PROGRAM [OPTION]: a program taking
# INPUT OUTPUT (the reference loops and cp), into a file and into /dev/null.
loop_row() {
    local group=$1 id=$2 text=$3 in=$4 want=$5
    shift 5
    add_row "$group" "$id" "$text" "$in" "$want" "$@" "$in" "$(o "$id")"
    add_null "$id" "$@" "$in" /dev/null
}
# tool_row GROUP ID LABEL INPUT EXPECTED null|- COMMAND...: a general tool
# reading INPUT on standard input and writing standard output. A tool that is
# missing gets a row that says so.
tool_row() {
    local group=$1 id=$2 text=$3 in=$4 want=$5 null=$6
    shift 6
    if command -v "$1" >/dev/null; then
        add_row "$group" "$id" "$text" "$in" "$want" -i "$in" -o "$(o "$id")" "$@"
        [[ $null != null ]] || add_null "$id" -i "$in" -o /dev/null "$@"
    else
        add_row "$group" "$id" "$text" "$in" - "$1"
        status[$id]=missing
    fi
}
# compare ROW OTHER...: ROW's CPU time set against each OTHER's, run in the
# same repetitions, into files and (where both have it) into /dev/null.
compare_pairs=()
compare() {
    local row=$1 other
    shift
    for other; do compare_pairs+=("$row:$other"); done
}

loop_row latin2 copy "copy loop (read/write, 16 KiB blocks)" "$c/latin2.txt" "$c/latin2.txt" "$build/bin/copy_loop"
loop_row latin2 table "table loop (Latin 2 → Win 1250, 256-byte table, 16 KiB blocks)" "$c/latin2.txt" "$c/win1250.txt" \
    "$build/bin/table_loop"
loop_row latin2 cp '`cp`' "$c/latin2.txt" "$c/latin2.txt" cp
k_row latin2 k_lw '`kodaris lw`: Latin 2 → Win EE' "$c/latin2.txt" "$c/win1250.txt" lw null
k_row latin2 k_la '`kodaris la`: Latin 2 → ASCII' "$c/latin2.txt" - la
k_row latin2 k_w '`kodaris w`: detected (Latin 2, at the first letter) → Win EE' "$c/latin2.txt" "$c/win1250.txt" w
tool_row latin2 tr '`tr`: the ten letters Latin 2 → Win 1250' "$c/latin2.txt" "$c/win1250.txt" null \
    tr "$tr_latin2" "$tr_win"
tool_row latin2 iconv '`iconv -f CP852 -t CP1250`' "$c/latin2.txt" "$c/win1250.txt" null iconv -f CP852 -t CP1250
tool_row latin2 uconv '`uconv -f ibm-852 -t windows-1250`' "$c/latin2.txt" "$c/win1250.txt" null \
    uconv -f ibm-852 -t windows-1250
# recode's IBM852 carries CR LF line ends as a surface: named on both sides
# or with a bare "/", it leaves them as they are.
tool_row latin2 recode '`recode IBM852..CP1250`' "$c/latin2.txt" "$c/win1250.txt" null recode IBM852..CP1250
compare k_lw tr iconv uconv recode

k_row win k_wl '`kodaris wl`: Win EE → Latin 2' "$c/win1250.txt" "$c/latin2.txt" wl null
k_row win k_wa '`kodaris wa`: Win EE → ASCII' "$c/win1250.txt" - wa
k_row win k_xl '`kodaris xl`: user table `x.std` (the Win 1250 bytes) → Latin 2' "$c/win1250.txt" "$c/latin2.txt" xl null
tool_row win tr_wl '`tr`: the ten letters Win 1250 → Latin 2' "$c/win1250.txt" "$c/latin2.txt" null \
    tr "$tr_win" "$tr_latin2"
tool_row win iconv_wl '`iconv -f CP1250 -t CP852`' "$c/win1250.txt" "$c/latin2.txt" null iconv -f CP1250 -t CP852
tool_row win uconv_wl '`uconv -f windows-1250 -t ibm-852`' "$c/win1250.txt" "$c/latin2.txt" null \
    uconv -f windows-1250 -t ibm-852
tool_row win recode_wl '`recode CP1250..IBM852`' "$c/win1250.txt" "$c/latin2.txt" null recode CP1250..IBM852
compare k_wl tr_wl iconv_wl uconv_wl recode_wl
compare k_xl tr_wl iconv_wl uconv_wl recode_wl

k_row iso k_il '`kodaris il`: ISO 8859-2 → Latin 2' "$c/iso8859-2.txt" "$c/latin2.txt" il null
k_row iso k_ia '`kodaris ia`: ISO 8859-2 → ASCII' "$c/iso8859-2.txt" - ia
tool_row iso tr_il '`tr`: the ten letters ISO 8859-2 → Latin 2' "$c/iso8859-2.txt" "$c/latin2.txt" null \
    tr "$tr_iso" "$tr_latin2"
tool_row iso iconv_il '`iconv -f ISO-8859-2 -t CP852`' "$c/iso8859-2.txt" "$c/latin2.txt" null \
    iconv -f ISO-8859-2 -t CP852
tool_row iso uconv_il '`uconv -f iso-8859-2 -t ibm-852`' "$c/iso8859-2.txt" "$c/latin2.txt" null \
    uconv -f iso-8859-2 -t ibm-852
tool_row iso recode_il '`recode ISO-8859-2..IBM852/`' "$c/iso8859-2.txt" "$c/latin2.txt" null recode ISO-8859-2..IBM852/
compare k_il tr_il iconv_il uconv_il recode_il

# The general tools do not know the D-standard; tr does the same job.
k_row dstd k_dl '`kodaris dl`: D-standard → Latin 2' "$c/dstandard.txt" "$c/latin2.txt" dl null
k_row dstd k_da '`kodaris da`: D-standard → ASCII' "$c/dstandard.txt" - da
tool_row dstd tr_dl '`tr`: the ten letters D-standard → Latin 2' "$c/dstandard.txt" "$c/latin2.txt" null \
    tr "$tr_dstd" "$tr_latin2"
compare k_dl tr_dl

k_row croscii k_cl '`kodaris cl`: CROSCII → Latin 2' "$c/croscii.txt" - cl
k_row croscii k_ca '`kodaris ca`: CROSCII → ASCII' "$c/croscii.txt" - ca

k_row mail k_mail '`kodaris cl`: CROSCII mail → Latin 2' "$c/mail.txt" - cl
add_row mail k_bbs '`kodaris l /BBS`: CROSCII mail read as CROSCII and Latin 2 → Latin 2' "$c/mail.txt" - \
    -i /dev/null -o /dev/null "$k" l /BBS /DA! "$c/mail.txt" "$(o k_bbs)"

k_row box k_box '`kodaris lw`: Latin 2 with code page 437 frames' "$c/box.txt" - lw

k_row ascii k_ascii '`kodaris lw`: plain ASCII, nothing to change' "$c/ascii.txt" "$c/ascii.txt" lw
tool_row ascii tr_ascii '`tr`: the ten letters Latin 2 → Win 1250, on plain ASCII' "$c/ascii.txt" "$c/ascii.txt" - \
    tr "$tr_latin2" "$tr_win"
tool_row ascii iconv_ascii '`iconv -f CP852 -t CP1250`, on plain ASCII' "$c/ascii.txt" "$c/ascii.txt" - \
    iconv -f CP852 -t CP1250
tool_row ascii uconv_ascii '`uconv -f ibm-852 -t windows-1250`, on plain ASCII' "$c/ascii.txt" "$c/ascii.txt" - \
    uconv -f ibm-852 -t windows-1250
tool_row ascii recode_ascii '`recode IBM852..CP1250`, on plain ASCII' "$c/ascii.txt" "$c/ascii.txt" - \
    recode IBM852..CP1250
compare k_ascii tr_ascii iconv_ascii uconv_ascii recode_ascii

k_row run-at k_at '`kodaris cl`: one run `a@a@a@...`' "$c/run-at.txt" - cl
cuttable[run-at]=1
k_row run-backslash k_bs '`kodaris cl`: one run `a\a\a\...`' "$c/run-backslash.txt" - cl
cuttable[run-backslash]=1

k_row detect k_det '`kodaris w`: detected, decided by the last-but-one byte' "$c/detect-last.txt" - w
k_row detect k_det_lw '`kodaris lw`: the same file, source given' "$c/detect-last.txt" - lw
compare k_det k_det_lw

k_row utf8 k_lu '`kodaris lu`: Latin 2 → UTF-8' "$c/latin2.txt" "$c/utf8.txt" lu
k_row utf8 k_u '`kodaris u`: detected (Latin 2) → UTF-8' "$c/latin2.txt" "$c/utf8.txt" u
tool_row utf8 iconv_lu '`iconv -f CP852 -t UTF-8`' "$c/latin2.txt" "$c/utf8.txt" - iconv -f CP852 -t UTF-8
tool_row utf8 uconv_lu '`uconv -f ibm-852 -t utf-8`' "$c/latin2.txt" "$c/utf8.txt" - uconv -f ibm-852 -t utf-8
tool_row utf8 recode_lu '`recode IBM852/..UTF-8`' "$c/latin2.txt" "$c/utf8.txt" - recode IBM852/..UTF-8
k_row utf8 k_cu '`kodaris cu`: CROSCII → UTF-8' "$c/croscii.txt" - cu
k_row utf8 k_ul '`kodaris ul`: UTF-8 → Latin 2' "$c/utf8.txt" "$c/latin2.txt" ul
k_row utf8 k_ua '`kodaris ua`: UTF-8 → ASCII' "$c/utf8.txt" - ua
tool_row utf8 iconv_ul '`iconv -f UTF-8 -t CP852`' "$c/utf8.txt" "$c/latin2.txt" - iconv -f UTF-8 -t CP852
tool_row utf8 uconv_ul '`uconv -f utf-8 -t ibm-852`' "$c/utf8.txt" "$c/latin2.txt" - uconv -f utf-8 -t ibm-852
tool_row utf8 recode_ul '`recode UTF-8..IBM852/`' "$c/utf8.txt" "$c/latin2.txt" - recode UTF-8..IBM852/
compare k_lu iconv_lu uconv_lu recode_lu
compare k_ul iconv_ul uconv_ul recode_ul

# Other work on the machine shows in the load average; the report gives it
# from the start and the end of the measuring.
read -r load_start _ </proc/loadavg

for group in "${group_order[@]}"; do
    [[ -z ${cuttable[$group]:-} ]] || cut_to_budget "$group"
    run_group "$group"
done

# --- start-up ---------------------------------------------------------------

# A 1 KiB file converted in place against /bin/true, the two taking turns;
# the file is put back before every start so each one converts the same bytes.
note "start-up: $starts starts of each"
mkdir -p "$work/start"
head -c 1024 "$c/latin2.txt" >"$work/start/original.txt"
start_kodaris=0 start_true=0 start_failed=
# The ratio of each ten pairs, for the median and range.
start_ratios='' chunk_kodaris=0 chunk_true=0
for ((i = 1; i <= starts; i++)); do
    cp "$work/start/original.txt" "$work/start/f.txt"
    measure_once "$work/start/unused" -i /dev/null -o /dev/null "$k" lw /DA! "$work/start/f.txt"
    ((run_status == 0)) || start_failed=$run_status
    start_kodaris=$((start_kodaris + run_wall))
    chunk_kodaris=$((chunk_kodaris + run_wall))
    measure_once "$work/start/unused" /bin/true
    start_true=$((start_true + run_wall))
    chunk_true=$((chunk_true + run_wall))
    if ((i % 10 == 0 || i == starts)); then
        ((chunk_true > 0)) || chunk_true=1
        start_ratios+="$((chunk_kodaris * 1000 / chunk_true)) "
        chunk_kodaris=0 chunk_true=0
    fi
done

# --- runs over many files ---------------------------------------------------

# COUNT fresh files of 1 to 4 KiB of Latin 2 text in DIR, spread over FOLDERS
# folders (none: all in DIR), with DIR/files.lst naming them; synced, so that
# no run pays for writing back the files made for it.
make_files() {
    local dir=$1 count=$2 folders=$3
    rm -rf -- "$dir"
    mkdir -p "$dir"
    "$build/bin/make_corpus" -f "$count" "$folders" "$dir"
    sync
}

# A shell loop converting each file with iconv into a temporary, then moving
# it over the original: what one would write without a converter that takes
# wildcards.
iconv_loop='for f in *.txt; do iconv -f CP852 -t CP1250 "$f" >"$f.tmp" && mv "$f.tmp" "$f" || exit 1; done'

# The checksum of every file the list in the working directory names, in
# its order.
files_sum() {
    local sum
    read -r sum _ < <(xargs -d '\n' cat <files.lst | md5sum)
    echo "$sum"
}

# Wildcard runs: kodaris, then in the same repetition the minimal loop as it
# is and syncing each replacement as kodaris does, then the iconv loop, each
# over fresh files; all in the one directory (kodaris expands the pattern).
# In the first repetition kodaris' files must come out as the loop's.
declare -A wild_kodaris wild_cpu wild_iconv wild_status wild_ratio wild_sync_ratio wild_rss wild_wall_ratio
declare -A wild_differs
for count in $file_counts; do
    dir=$work/files
    for ((rep = 1; rep <= wildcard_reps; rep++)); do
        note "wildcard run over $count files: repetition $rep of $wildcard_reps"
        make_files "$dir" "$count" 0
        cd "$dir"
        measure_once - -i /dev/null -o /dev/null "$k" lw /DA! '*.txt'
        ((run_status == 0)) || wild_status[$count]="kodaris exit $run_status"
        wild_kodaris[$count]+="$run_wall "
        wild_cpu[$count]+="$run_cpu "
        kodaris_cpu=$run_cpu kodaris_wall=$run_wall
        ((run_rss > ${wild_rss[$count]:-0})) && wild_rss[$count]=$run_rss
        ((rep > 1)) || kodaris_sum=$(files_sum)
        for loop in plain synced; do
            make_files "$dir" "$count" 0
            cd "$dir"
            if [[ $loop == plain ]]; then
                measure_once - "$build/bin/file_loop"
            else
                measure_once - "$build/bin/file_loop" -s
            fi
            ((run_status == 0)) || wild_status[$count]="file loop exit $run_status"
            ((run_cpu > 0)) || run_cpu=1
            if [[ $loop == plain ]]; then
                ((rep > 1)) || [[ $(files_sum) == "$kodaris_sum" ]] || wild_differs[$count]=1
                wild_ratio[$count]+="$((kodaris_cpu * 1000 / run_cpu)) "
            else
                wild_sync_ratio[$count]+="$((kodaris_cpu * 1000 / run_cpu)) "
            fi
        done
        if ((count <= iconv_files)); then
            make_files "$dir" "$count" 0
            cd "$dir"
            measure_once - bash -c "$iconv_loop"
            ((run_status == 0)) || wild_status[$count]="iconv loop exit $run_status"
            wild_iconv[$count]+="$run_wall "
            ((run_wall > 0)) || run_wall=1
            wild_wall_ratio[$count]+="$((kodaris_wall * 1000 / run_wall)) "
        fi
        cd "$work"
    done
    rm -rf -- "$dir"
done

# A list of files in 100 folders converted by several worker threads, when
# this kodaris has --jobs: not pinned, for the workers need the cores. Every
# worker count converts fresh files in each repetition; in the first, the
# files must come out as the minimal loop makes them.
jobs_known=
"$k" --help </dev/null 2>&1 | grep -q -- '--jobs' && jobs_known=1
declare -A jobs_wall jobs_cpu jobs_rss jobs_status jobs_speedup jobs_sum
if [[ -n $jobs_known ]]; then
    dir=$work/jobs
    make_files "$dir" "$jobs_files" 100
    (cd "$dir" && xargs -d '\n' "$build/bin/file_loop" <files.lst) || die "file_loop failed on the --jobs files"
    jobs_want=$(cd "$dir" && files_sum)
    for ((rep = 1; rep <= wildcard_reps; rep++)); do
        note "--jobs over $jobs_files files in 100 folders: repetition $rep of $wildcard_reps"
        one_wall=
        for workers in $worker_counts; do
            make_files "$dir" "$jobs_files" 100
            cd "$dir"
            free_run=1
            measure_once - -i /dev/null -o /dev/null "$k" lw /DA! --jobs "$workers" '!files.lst'
            free_run=
            ((run_status == 0)) || jobs_status[$workers]="exit $run_status"
            jobs_wall[$workers]+="$run_wall "
            jobs_cpu[$workers]+="$run_cpu "
            ((run_rss > ${jobs_rss[$workers]:-0})) && jobs_rss[$workers]=$run_rss
            ((run_wall > 0)) || run_wall=1
            [[ -n $one_wall ]] || one_wall=$run_wall
            jobs_speedup[$workers]+="$((one_wall * 1000 / run_wall)) "
            ((rep > 1)) || jobs_sum[$workers]=$(files_sum)
            cd "$work"
        done
    done
    rm -rf -- "$dir"
fi

# --- the report -------------------------------------------------------------

read -r load_end _ </proc/loadavg

cpu_model=unknown
while IFS= read -r line; do
    if [[ $line == "model name"* ]]; then
        cpu_model=${line#*: }
        break
    fi
done </proc/cpuinfo
build_type=unknown compiler=unknown
if [[ -f $build/CMakeCache.txt ]]; then
    while IFS= read -r line; do
        case $line in
            CMAKE_BUILD_TYPE:*=*) build_type=${line#*=} ;;
            CMAKE_CXX_COMPILER:*=*) compiler=${line#*=} ;;
        esac
    done <"$build/CMakeCache.txt"
    # An empty cache entry leaves the type to the top CMakeLists.txt.
    [[ -n $build_type ]] || build_type="RelWithDebInfo (the project's default)"
    [[ -x $compiler ]] && compiler=$("$compiler" --version | head -n 1)
fi
pinned="not pinned (taskset not found)"
((${#pin[@]})) && pinned="pinned to CPU $cpu with taskset"

# MB/s of BYTES in WALL µs: one decimal, three below 10 MB/s so that slow
# rows still show a figure.
rate() {
    local bytes=$1 wall=$2
    if ((bytes * 10 >= 100 * wall)); then
        fixed $(((bytes * 10 + wall / 2) / wall)) 1
    else
        fixed $(((bytes * 1000 + wall / 2) / wall)) 3
    fi
}

# Ratios given in thousandths, one to a pair: "median (lowest–highest)",
# with two decimals where three pairs or more agree to within 0.05 and one
# otherwise: no more than the runs support.
ratio_summary() {
    local -a values sorted
    read -r -a values <<<"$1"
    ((${#values[@]})) || return 0
    mapfile -t sorted < <(printf '%s\n' "${values[@]}" | sort -n)
    local lo=${sorted[0]} hi=${sorted[${#sorted[@]} - 1]} mid
    mid=$(median "$1")
    if ((${#sorted[@]} >= 3 && hi - lo < 50)); then
        echo "$(fixed $(((mid + 5) / 10)) 2) ($(fixed $(((lo + 5) / 10)) 2)–$(fixed $(((hi + 5) / 10)) 2))"
    else
        echo "$(fixed $(((mid + 50) / 100)) 1) ($(fixed $(((lo + 50) / 100)) 1)–$(fixed $(((hi + 50) / 100)) 1))"
    fi
}

# The ratio of a row's CPU time per input byte to OTHER's (its yardstick's
# unless given), run in the same repetitions, pair by pair, in thousandths.
pair_ratios() {
    local id=$1 other=${2:-${yard_of[$1]}}
    local -a mine theirs
    read -r -a mine <<<"${cpus[$id]:-}"
    read -r -a theirs <<<"${cpus[$other]:-}"
    local bytes other_bytes i out=''
    bytes=$(stat -c %s "${input[$id]}")
    other_bytes=$(stat -c %s "${input[$other]}")
    for ((i = 0; i < ${#mine[@]} && i < ${#theirs[@]}; i++)); do
        local t=${theirs[i]}
        ((t > 0)) || t=1
        # Thousandths first: the product of a long run's µs and a large
        # file's size would not fit in 64 bits.
        local per_mille=$((mine[i] * 1000 / t))
        out+="$((per_mille * other_bytes / bytes)) "
    done
    echo "$out"
}

# Whether a row has figures to report: run, and every run succeeded.
measured() {
    [[ -n ${1:-} && -n ${cpus[$1]:-} && -z ${status[$1]:-} ]]
}

# "exit N" or "stopped after ... s" for a failed row.
failure() {
    local why="exit $1"
    [[ $1 == 124 ]] && why="stopped after $limit s"
    echo "$why"
}

# Seconds with three decimals from µs.
seconds() {
    fixed $((($1 + 500) / 1000)) 3
}

# MiB with one decimal from KiB.
mebibytes() {
    fixed $((($1 * 10 + 512) / 1024)) 1
}

{
    echo "# Kodaris benchmark results"
    echo
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- Machine: $cpu_model, $(nproc --all) CPUs ($(nproc) usable), $(uname -srm)"
    echo "- Build: $build_type, $compiler"
    echo "- Corpus: $mib MiB per file; $reps repetitions per row, rows of a group taking turns;" \
        "medians; every run but the --jobs runs $pinned"
    echo "- Load average (1 minute) when the measuring started and ended: $load_start, $load_end"
    [[ -z $short ]] || echo "- A short run (\`bench/run.sh --short\`): a check that every row runs, not a measurement"
    echo
    echo "## Throughput"
    echo
    echo "MB/s is input bytes (10^6) per wall second, writing a fresh file. CPU × yardstick is the row's" \
        "user + system time per input byte over that of its group's yardstick (the 128 KiB copy loop on" \
        "the group's input) in the same repetition: the median of those pairs' ratios, their range in" \
        "brackets. The /dev/null columns are the same job with its output into /dev/null, set against the" \
        "copy loop into /dev/null. Peak RSS is the largest over the repetitions, writing a file." \
        "n/a: the command failed (exit code given); a blank: the row is not run that way."
    echo
    echo "| Row | Input | MB/s | Wall s | CPU s | CPU × yardstick | CPU s, /dev/null | CPU × yardstick, /dev/null | Peak RSS MiB |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
    for id in "${row_order[@]}"; do
        name=${input[$id]##*/}
        size=$(stat -c %s "${input[$id]}")
        in_text="$name, $(((size + 524288) / 1048576)) MiB"
        if [[ ${status[$id]:-} == missing ]]; then
            echo "| ${label[$id]} | $in_text | not installed | | | | | | |"
            continue
        fi
        if [[ -n ${status[$id]:-} ]]; then
            echo "| ${label[$id]} | $in_text | n/a ($(failure "${status[$id]}")) | | | | | | |"
            continue
        fi
        wall=$(median "${walls[$id]}")
        cpu_time=$(median "${cpus[$id]}")
        ((wall > 0)) || wall=1
        ratio=—
        [[ $id == floor_* ]] || ratio=$(ratio_summary "$(pair_ratios "$id")")
        null_cpu='' null_ratio=''
        twin=${null_twin[$id]:-}
        if [[ -z $twin ]]; then
            :
        elif [[ -n ${status[$twin]:-} ]]; then
            null_cpu="n/a ($(failure "${status[$twin]}"))"
        elif measured "$twin"; then
            null_cpu=$(seconds "$(median "${cpus[$twin]}")")
            null_ratio=—
            [[ $id == floor_* ]] || null_ratio=$(ratio_summary "$(pair_ratios "$twin")")
        fi
        echo "| ${label[$id]}${cut_note[$id]:-} | $in_text | $(rate "$size" "$wall")" \
            "| $(seconds "$wall") | $(seconds "$cpu_time") | $ratio | $null_cpu | $null_ratio | $(mebibytes "${rss[$id]}") |"
    done
    echo
    echo "## Side by side"
    echo
    echo "The CPU time of a \`kodaris\` row over that of another row doing the same job on the same input," \
        "in the same repetitions: below 1, kodaris took less. The median of the pairs, their range in" \
        "brackets; into a fresh file and, where both rows have it, into /dev/null."
    echo
    echo "| kodaris row | against | CPU × the other | CPU × the other, /dev/null |"
    echo "|---|---|---:|---:|"
    for pair in "${compare_pairs[@]}"; do
        row=${pair%%:*} against=${pair#*:}
        if [[ ${status[$against]:-} == missing ]]; then
            echo "| ${label[$row]} | ${label[$against]} | not installed | |"
            continue
        fi
        if ! measured "$row" || ! measured "$against"; then
            echo "| ${label[$row]} | ${label[$against]} | n/a (a row failed) | |"
            continue
        fi
        to_null=
        if measured "${null_twin[$row]:-}" && measured "${null_twin[$against]:-}"; then
            to_null=$(ratio_summary "$(pair_ratios "${null_twin[$row]}" "${null_twin[$against]}")")
        fi
        echo "| ${label[$row]} | ${label[$against]} | $(ratio_summary "$(pair_ratios "$row" "$against")") | $to_null |"
    done
    echo
    echo "## Start-up"
    echo
    echo "$starts starts of \`kodaris lw /DA! f.txt </dev/null\` (1 KiB, converted in place) and of" \
        "\`/bin/true\`, taking turns; wall time from fork to exit. The ratio is of each ten pairs:" \
        "their median, and their range in brackets."
    echo
    echo "| Command | Mean per start ms | Ratio to /bin/true |"
    echo "|---|---:|---:|"
    if [[ -n $start_failed ]]; then
        echo "| kodaris lw /DA! f.txt | n/a (exit $start_failed) | |"
    else
        echo "| kodaris lw /DA! f.txt | $(fixed $((start_kodaris / starts)) 3) | $(ratio_summary "$start_ratios") |"
    fi
    echo "| /bin/true | $(fixed $((start_true / starts)) 3) | 1 |"
    echo
    echo "## Many files"
    echo
    echo "\`kodaris lw /DA! '*.txt'\` over N files of 1 to 4 KiB in one directory, fresh and synced to disk" \
        "before every run, $wildcard_reps run(s) of each, medians. kodaris syncs each replacement to disk" \
        "before its rename and the directory after it. CPU × file loop: kodaris' CPU time over that of" \
        "\`file_loop\` (read, map, write a temporary, rename; nothing more) over the same number of fresh" \
        "files in the same repetition; with syncs: over \`file_loop -s\`, which also syncs as kodaris does." \
        "The median of the pairs, the range in brackets. The shell loop of" \
        "\`iconv -f CP852 -t CP1250\` into a temporary file and \`mv\` runs up to $iconv_files files."
    echo
    echo "| Files | kodaris wall s | kodaris CPU µs per file | CPU × file loop | CPU × file loop with syncs | kodaris peak RSS MiB | iconv loop wall s | Wall × iconv loop |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
    for count in $file_counts; do
        if [[ -n ${wild_status[$count]:-} ]]; then
            echo "| $count | n/a (${wild_status[$count]}) | | | | | | |"
            continue
        fi
        kw=$(median "${wild_kodaris[$count]}")
        kc=$(median "${wild_cpu[$count]}")
        iconv_wall='not run' iconv_ratio=''
        if [[ -n ${wild_iconv[$count]:-} ]]; then
            iconv_wall=$(seconds "$(median "${wild_iconv[$count]}")")
            iconv_ratio=$(ratio_summary "${wild_wall_ratio[$count]}")
        fi
        differs=
        [[ -z ${wild_differs[$count]:-} ]] || differs=" (kodaris' files differ from file_loop's)"
        echo "| $count$differs | $(seconds "$kw") | $(((kc + count / 2) / count)) | $(ratio_summary "${wild_ratio[$count]}")" \
            "| $(ratio_summary "${wild_sync_ratio[$count]}") | $(mebibytes "${wild_rss[$count]}")" \
            "| $iconv_wall | $iconv_ratio |"
    done
    echo
    echo "## Worker threads"
    echo
    if [[ -z $jobs_known ]]; then
        echo "Not run: this \`kodaris\` does not know \`--jobs\` (its \`--help\` does not name it)."
    else
        first_workers=${worker_counts%% *}
        echo "\`kodaris lw /DA! --jobs N '!files.lst'\` over $jobs_files files of 1 to 4 KiB in 100 folders," \
            "the list naming every file; fresh files synced to disk before every run, the worker counts" \
            "taking turns, $wildcard_reps repetition(s), not pinned ($(nproc) CPUs usable; 0 is one worker per core)." \
            "Speed-up: the wall time of \`--jobs $first_workers\` over that of the row in the same repetition;" \
            "the median of the pairs, the range in brackets. Files right: whether the converted files of the" \
            "first repetition equal those \`file_loop\` makes of the same files."
        echo
        echo "| --jobs | Wall s | CPU s | Speed-up over --jobs $first_workers | Peak RSS MiB | Files right |"
        echo "|---:|---:|---:|---:|---:|---|"
        for workers in $worker_counts; do
            if [[ -n ${jobs_status[$workers]:-} ]]; then
                echo "| $workers | n/a (${jobs_status[$workers]}) | | | | |"
                continue
            fi
            same=yes
            [[ ${jobs_sum[$workers]} == "$jobs_want" ]] || same=no
            echo "| $workers | $(seconds "$(median "${jobs_wall[$workers]}")") | $(seconds "$(median "${jobs_cpu[$workers]}")")" \
                "| $(ratio_summary "${jobs_speedup[$workers]}") | $(mebibytes "${jobs_rss[$workers]}") | $same |"
        done
    fi
} >"$work/results.md"

if [[ -n $results ]]; then
    cp "$work/results.md" "$results"
else
    note "a short run: the results go to standard output only (KODARIS_BENCH_RESULTS keeps them)"
fi
cat "$work/results.md"
