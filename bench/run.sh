#!/usr/bin/env bash
# The Kodaris benchmark: the converter side by side with plain copy loops, a
# plain table loop, cp and the general tools (tr, iconv, uconv, recode) on the
# same corpus, then start-up cost and wildcard runs over many small files
# against a minimal loop that does the same job. Every ratio is of runs made
# in pairs (the row and its yardstick one after the other): the median of the
# pairs' ratios, with their range beside it. Writes
# the results as Markdown into bench/RESULTS.md and prints them. It measures
# and reports; nothing here passes or fails on time.
#
#   bench/run.sh                       # 256 MiB per file, 11 repetitions
#   KODARIS_BENCH_MIB=16 KODARIS_BENCH_REPS=3 bench/run.sh
#
# Settings (environment):
#   KODARIS_BENCH_MIB       size of each corpus file in MiB (256)
#   KODARIS_BENCH_REPS      repetitions per row; the median is reported (11)
#   KODARIS_BENCH_STARTS    starts in the start-up comparison (100)
#   KODARIS_BENCH_FILES     file counts of the wildcard runs ("2000 20000")
#   KODARIS_BENCH_WILDCARD_REPS  repetitions of each wildcard run (3)
#   KODARIS_BENCH_BUDGET    seconds one run of a long-run row may take; beyond
#                           it the row is measured on the start of its file (30)
#   KODARIS_BENCH_LIMIT     seconds after which any single run is stopped (1800)
#   KODARIS_BENCH_RESULTS   where the Markdown goes (bench/RESULTS.md)
#   KODARIS_BUILD           a build folder configured with -DKODARIS_BENCH=ON
#                           whose programs are used as they are; without it the
#                           script builds into build-bench/ beside bench/
#
# Needs bash, coreutils and the built programs; taskset, when present, pins
# every run to one CPU.

# Row labels hold Markdown code spans in single quotes, not commands.
# shellcheck disable=SC2016
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")

mib=${KODARIS_BENCH_MIB:-256}
reps=${KODARIS_BENCH_REPS:-11}
starts=${KODARIS_BENCH_STARTS:-100}
file_counts=${KODARIS_BENCH_FILES:-2000 20000}
wildcard_reps=${KODARIS_BENCH_WILDCARD_REPS:-3}
budget=${KODARIS_BENCH_BUDGET:-30}
limit=${KODARIS_BENCH_LIMIT:-1800}
results=${KODARIS_BENCH_RESULTS:-$here/RESULTS.md}

die() {
    echo "run.sh: $*" >&2
    exit 1
}
note() {
    echo "== $*" >&2
}

for setting in MIB:mib REPS:reps STARTS:starts WILDCARD_REPS:wildcard_reps BUDGET:budget LIMIT:limit; do
    variable=${setting#*:}
    value=${!variable}
    [[ $value =~ ^[1-9][0-9]*$ ]] || die "KODARIS_BENCH_${setting%%:*} must be a whole number above 0, not '$value'"
done
for count in $file_counts; do
    [[ $count =~ ^[1-9][0-9]*$ ]] || die "KODARIS_BENCH_FILES holds '$count', not a file count"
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

# The last CPU this script may run on, for taskset.
pin=()
if command -v taskset >/dev/null; then
    allowed=
    while IFS=$'\t' read -r key value; do
        [[ $key == Cpus_allowed_list: ]] && allowed=$value
    done </proc/self/status
    cpu=${allowed##*[,-]}
    [[ $cpu =~ ^[0-9]+$ ]] && pin=(taskset -c "$cpu")
fi

# --- the corpus -------------------------------------------------------------

corpus=$work/corpus
mkdir -p "$corpus"
note "writing the corpus, $mib MiB per file"
"$build/bin/make_corpus" "$mib" "$corpus" >&2

# --- measuring --------------------------------------------------------------

# One run: removes the output first, then sets run_wall, run_cpu (µs),
# run_rss (KiB) and run_status.
measure_once() {
    local output=$1
    shift
    rm -f -- "$output"
    local line
    line=$("${pin[@]}" "$measure" -t "$limit" "$@") || true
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
declare -A argv_of output_of group_of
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
            rm -f -- "${output_of[$id]}"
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
        rm -f -- "${output_of[$id]}" "$probe"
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
# Latin 2 → Win 1250: the ten letters for tr, as octal bytes.
tr_from='\237\347\206\247\320\254\346\217\246\321'
tr_to='\350\232\346\236\360\310\212\306\216\320'

o() { echo "$work/out/$1"; }

add_row latin2 copy "copy loop (read/write, 16 KiB blocks)" "$c/latin2.txt" "$c/latin2.txt" \
    "$build/bin/copy_loop" "$c/latin2.txt" "$(o copy)"
add_row latin2 table "table loop (Latin 2 → Win 1250, 256-byte table)" "$c/latin2.txt" "$c/win1250.txt" \
    "$build/bin/table_loop" "$c/latin2.txt" "$(o table)"
add_row latin2 cp '`cp`' "$c/latin2.txt" "$c/latin2.txt" cp "$c/latin2.txt" "$(o cp)"
add_row latin2 k_lw '`kodaris lw`: Latin 2 → Win EE' "$c/latin2.txt" "$c/win1250.txt" \
    -i /dev/null -o /dev/null "$k" lw /DA! "$c/latin2.txt" "$(o k_lw)"
add_row latin2 k_la '`kodaris la`: Latin 2 → ASCII' "$c/latin2.txt" - \
    -i /dev/null -o /dev/null "$k" la /DA! "$c/latin2.txt" "$(o k_la)"
add_row latin2 k_w '`kodaris w`: detected (Latin 2, at the first letter) → Win EE' "$c/latin2.txt" "$c/win1250.txt" \
    -i /dev/null -o /dev/null "$k" w /DA! "$c/latin2.txt" "$(o k_w)"
add_row latin2 tr '`tr`: the ten letters Latin 2 → Win 1250' "$c/latin2.txt" "$c/win1250.txt" \
    -i "$c/latin2.txt" -o "$(o tr)" tr "$tr_from" "$tr_to"
add_row latin2 iconv '`iconv -f CP852 -t CP1250`' "$c/latin2.txt" "$c/win1250.txt" \
    -o "$(o iconv)" iconv -f CP852 -t CP1250 "$c/latin2.txt"
# A tool that is missing gets a row that says so.
optional_row() {
    local group=$1 id=$2 label_text=$3 in=$4 want=$5 tool=$6
    shift 6
    if command -v "$tool" >/dev/null; then
        add_row "$group" "$id" "$label_text" "$in" "$want" "$@"
    else
        add_row "$group" "$id" "$label_text" "$in" - "$tool"
        status[$id]=missing
    fi
}
optional_row latin2 uconv '`uconv -f ibm-852 -t windows-1250`' "$c/latin2.txt" "$c/win1250.txt" uconv \
    -o "$(o uconv)" uconv -f ibm-852 -t windows-1250 "$c/latin2.txt"
if command -v recode >/dev/null; then
    add_row latin2 recode '`recode IBM852..CP1250`' "$c/latin2.txt" "$c/win1250.txt" \
        -i "$c/latin2.txt" -o "$(o recode)" recode IBM852..CP1250
else
    add_row latin2 recode '`recode IBM852..CP1250`' "$c/latin2.txt" - recode
    status[recode]=missing
fi

add_row win k_wl '`kodaris wl`: Win EE → Latin 2' "$c/win1250.txt" "$c/latin2.txt" \
    -i /dev/null -o /dev/null "$k" wl /DA! "$c/win1250.txt" "$(o k_wl)"
add_row win k_wa '`kodaris wa`: Win EE → ASCII' "$c/win1250.txt" - \
    -i /dev/null -o /dev/null "$k" wa /DA! "$c/win1250.txt" "$(o k_wa)"
add_row win k_xl '`kodaris xl`: user table `x.std` (the Win 1250 bytes) → Latin 2' "$c/win1250.txt" "$c/latin2.txt" \
    -i /dev/null -o /dev/null "$k" xl /DA! "$c/win1250.txt" "$(o k_xl)"

add_row iso k_il '`kodaris il`: ISO 8859-2 → Latin 2' "$c/iso8859-2.txt" "$c/latin2.txt" \
    -i /dev/null -o /dev/null "$k" il /DA! "$c/iso8859-2.txt" "$(o k_il)"
add_row iso k_ia '`kodaris ia`: ISO 8859-2 → ASCII' "$c/iso8859-2.txt" - \
    -i /dev/null -o /dev/null "$k" ia /DA! "$c/iso8859-2.txt" "$(o k_ia)"

add_row dstd k_dl '`kodaris dl`: D-standard → Latin 2' "$c/dstandard.txt" "$c/latin2.txt" \
    -i /dev/null -o /dev/null "$k" dl /DA! "$c/dstandard.txt" "$(o k_dl)"
add_row dstd k_da '`kodaris da`: D-standard → ASCII' "$c/dstandard.txt" - \
    -i /dev/null -o /dev/null "$k" da /DA! "$c/dstandard.txt" "$(o k_da)"

add_row croscii k_cl '`kodaris cl`: CROSCII → Latin 2' "$c/croscii.txt" - \
    -i /dev/null -o /dev/null "$k" cl /DA! "$c/croscii.txt" "$(o k_cl)"
add_row croscii k_ca '`kodaris ca`: CROSCII → ASCII' "$c/croscii.txt" - \
    -i /dev/null -o /dev/null "$k" ca /DA! "$c/croscii.txt" "$(o k_ca)"

add_row mail k_mail '`kodaris cl`: CROSCII mail → Latin 2' "$c/mail.txt" - \
    -i /dev/null -o /dev/null "$k" cl /DA! "$c/mail.txt" "$(o k_mail)"
add_row mail k_bbs '`kodaris l /BBS`: CROSCII mail read as CROSCII and Latin 2 → Latin 2' "$c/mail.txt" - \
    -i /dev/null -o /dev/null "$k" l /BBS /DA! "$c/mail.txt" "$(o k_bbs)"

add_row box k_box '`kodaris lw`: Latin 2 with code page 437 frames' "$c/box.txt" - \
    -i /dev/null -o /dev/null "$k" lw /DA! "$c/box.txt" "$(o k_box)"

add_row ascii k_ascii '`kodaris lw`: plain ASCII, nothing to change' "$c/ascii.txt" "$c/ascii.txt" \
    -i /dev/null -o /dev/null "$k" lw /DA! "$c/ascii.txt" "$(o k_ascii)"

add_row run-at k_at '`kodaris cl`: one run `a@a@a@...`' "$c/run-at.txt" - \
    -i /dev/null -o /dev/null "$k" cl /DA! "$c/run-at.txt" "$(o k_at)"
cuttable[run-at]=1
add_row run-backslash k_bs '`kodaris cl`: one run `a\a\a\...`' "$c/run-backslash.txt" - \
    -i /dev/null -o /dev/null "$k" cl /DA! "$c/run-backslash.txt" "$(o k_bs)"
cuttable[run-backslash]=1

add_row detect k_det '`kodaris w`: detected, decided by the last-but-one byte' "$c/detect-last.txt" - \
    -i /dev/null -o /dev/null "$k" w /DA! "$c/detect-last.txt" "$(o k_det)"
add_row detect k_det_lw '`kodaris lw`: the same file, source given' "$c/detect-last.txt" - \
    -i /dev/null -o /dev/null "$k" lw /DA! "$c/detect-last.txt" "$(o k_det_lw)"

add_row utf8 k_lu '`kodaris lu`: Latin 2 → UTF-8' "$c/latin2.txt" "$c/utf8.txt" \
    -i /dev/null -o /dev/null "$k" lu /DA! "$c/latin2.txt" "$(o k_lu)"
add_row utf8 k_u '`kodaris u`: detected (Latin 2) → UTF-8' "$c/latin2.txt" "$c/utf8.txt" \
    -i /dev/null -o /dev/null "$k" u /DA! "$c/latin2.txt" "$(o k_u)"
add_row utf8 iconv_lu '`iconv -f CP852 -t UTF-8`' "$c/latin2.txt" "$c/utf8.txt" \
    -o "$(o iconv_lu)" iconv -f CP852 -t UTF-8 "$c/latin2.txt"
optional_row utf8 uconv_lu '`uconv -f ibm-852 -t utf-8`' "$c/latin2.txt" "$c/utf8.txt" uconv \
    -o "$(o uconv_lu)" uconv -f ibm-852 -t utf-8 "$c/latin2.txt"
add_row utf8 k_cu '`kodaris cu`: CROSCII → UTF-8' "$c/croscii.txt" - \
    -i /dev/null -o /dev/null "$k" cu /DA! "$c/croscii.txt" "$(o k_cu)"
add_row utf8 k_ul '`kodaris ul`: UTF-8 → Latin 2' "$c/utf8.txt" "$c/latin2.txt" \
    -i /dev/null -o /dev/null "$k" ul /DA! "$c/utf8.txt" "$(o k_ul)"
add_row utf8 k_ua '`kodaris ua`: UTF-8 → ASCII' "$c/utf8.txt" - \
    -i /dev/null -o /dev/null "$k" ua /DA! "$c/utf8.txt" "$(o k_ua)"
add_row utf8 iconv_ul '`iconv -f UTF-8 -t CP852`' "$c/utf8.txt" "$c/latin2.txt" \
    -o "$(o iconv_ul)" iconv -f UTF-8 -t CP852 "$c/utf8.txt"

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

# --- wildcard runs ----------------------------------------------------------

# N files of 1 KiB of Latin 2 text in one directory, fresh for every run.
make_files() {
    local dir=$1 count=$2
    rm -rf -- "$dir"
    mkdir -p "$dir"
    head -c $((count * 1024)) "$c/latin2.txt" | (cd "$dir" && split -b 1024 -a 6 -d --additional-suffix=.txt - f)
}

# A shell loop converting each file with iconv into a temporary, then moving
# it over the original: what one would write without a converter that takes
# wildcards.
iconv_loop='for f in *.txt; do iconv -f CP852 -t CP1250 "$f" >"$f.tmp" && mv "$f.tmp" "$f" || exit 1; done'

declare -A wild_kodaris wild_iconv wild_status wild_ratio wild_rss wild_wall_ratio
for count in $file_counts; do
    dir=$work/files
    for ((rep = 1; rep <= wildcard_reps; rep++)); do
        note "wildcard run over $count files: repetition $rep of $wildcard_reps"
        # Both run inside the directory: kodaris expands the pattern there.
        make_files "$dir" "$count"
        cd "$dir"
        measure_once "$work/unused" -i /dev/null -o /dev/null "$k" lw /DA! '*.txt'
        ((run_status == 0)) || wild_status[$count]="kodaris exit $run_status"
        wild_kodaris[$count]+="$run_wall "
        kodaris_cpu=$run_cpu kodaris_wall=$run_wall
        ((run_rss > ${wild_rss[$count]:-0})) && wild_rss[$count]=$run_rss
        # Its pair: the minimal loop over the same fresh files.
        make_files "$dir" "$count"
        cd "$dir"
        measure_once "$work/unused" "$build/bin/file_loop"
        ((run_status == 0)) || wild_status[$count]="file loop exit $run_status"
        ((run_cpu > 0)) || run_cpu=1
        wild_ratio[$count]+="$((kodaris_cpu * 1000 / run_cpu)) "
        make_files "$dir" "$count"
        cd "$dir"
        measure_once "$work/unused" bash -c "$iconv_loop"
        ((run_status == 0)) || wild_status[$count]="iconv loop exit $run_status"
        wild_iconv[$count]+="$run_wall "
        ((run_wall > 0)) || run_wall=1
        wild_wall_ratio[$count]+="$((kodaris_wall * 1000 / run_wall)) "
        cd "$work"
    done
    rm -rf -- "$dir"
done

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
# with two decimals where the pairs agree to within 0.05 and one otherwise:
# no more than the runs support.
ratio_summary() {
    local -a values sorted
    read -r -a values <<<"$1"
    ((${#values[@]})) || return 0
    mapfile -t sorted < <(printf '%s\n' "${values[@]}" | sort -n)
    local lo=${sorted[0]} hi=${sorted[${#sorted[@]} - 1]} mid
    mid=$(median "$1")
    if ((hi - lo < 50)); then
        echo "$(fixed $(((mid + 5) / 10)) 2) ($(fixed $(((lo + 5) / 10)) 2)–$(fixed $(((hi + 5) / 10)) 2))"
    else
        echo "$(fixed $(((mid + 50) / 100)) 1) ($(fixed $(((lo + 50) / 100)) 1)–$(fixed $(((hi + 50) / 100)) 1))"
    fi
}

# The ratio of a row's CPU time per input byte to its group's yardstick's,
# pair by pair.
pair_ratios() {
    local id=$1
    local floor=floor_${group_of[$id]}
    local -a mine theirs
    read -r -a mine <<<"${cpus[$id]:-}"
    read -r -a theirs <<<"${cpus[$floor]:-}"
    local bytes floor_bytes i out=''
    bytes=$(stat -c %s "${input[$id]}")
    floor_bytes=$(stat -c %s "${input[$floor]}")
    for ((i = 0; i < ${#mine[@]} && i < ${#theirs[@]}; i++)); do
        local t=${theirs[i]}
        ((t > 0)) || t=1
        out+="$((mine[i] * floor_bytes * 1000 / (t * bytes))) "
    done
    echo "$out"
}

{
    echo "# Kodaris benchmark results"
    echo
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- Machine: $cpu_model, $(nproc --all) CPUs ($(nproc) usable), $(uname -srm)"
    echo "- Build: $build_type, $compiler"
    echo "- Corpus: $mib MiB per file; $reps repetitions per row, rows of a group taking turns;" \
        "medians; every run $pinned"
    echo "- Load average (1 minute) when the measuring started and ended: $load_start, $load_end"
    echo
    echo "MB/s is input bytes (10^6) per wall second. CPU × yardstick is the row's user + system time per" \
        "input byte over that of its group's yardstick (the 128 KiB copy loop on the group's input), run" \
        "right before it in each repetition: the median of those pairs' ratios, their range in brackets." \
        "Peak RSS is the largest over the repetitions. n/a: the command failed (exit code given)."
    echo
    echo "| Row | Input | MB/s | Wall s | CPU s | CPU × yardstick | Peak RSS MiB |"
    echo "|---|---|---:|---:|---:|---:|---:|"
    for id in "${row_order[@]}"; do
        name=${input[$id]##*/}
        size=$(stat -c %s "${input[$id]}")
        in_text="$name, $(((size + 524288) / 1048576)) MiB"
        if [[ ${status[$id]:-} == missing ]]; then
            echo "| ${label[$id]} | $in_text | not installed | | | | |"
            continue
        fi
        if [[ -n ${status[$id]:-} ]]; then
            why="exit ${status[$id]}"
            [[ ${status[$id]} == 124 ]] && why="stopped after $limit s"
            echo "| ${label[$id]} | $in_text | n/a ($why) | | | | |"
            continue
        fi
        wall=$(median "${walls[$id]}")
        cpu_time=$(median "${cpus[$id]}")
        ((wall > 0)) || wall=1
        ratio=—
        [[ $id == floor_* ]] || ratio=$(ratio_summary "$(pair_ratios "$id")")
        echo "| ${label[$id]}${cut_note[$id]:-} | $in_text | $(rate "$size" "$wall")" \
            "| $(fixed $(((wall + 500) / 1000)) 3) | $(fixed $(((cpu_time + 500) / 1000)) 3)" \
            "| $ratio | $(fixed $(((rss[$id] * 10 + 512) / 1024)) 1) |"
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
    echo "## Wildcard runs"
    echo
    echo "\`kodaris lw /DA! '*.txt'\` over N files of 1 KiB in one directory against a shell loop of" \
        "\`iconv -f CP852 -t CP1250\` into a temporary file and \`mv\` over each; fresh files for every run," \
        "$wildcard_reps run(s) of each, medians of the wall time. CPU × file loop: kodaris' CPU time over" \
        "that of \`file_loop\` (read, map, write a temporary, rename; nothing more) over the same files," \
        "run right after it: the median of the pairs, the range in brackets."
    echo
    echo "| Files | kodaris s | iconv loop s | Wall kodaris / iconv loop | CPU × file loop | kodaris peak RSS MiB |"
    echo "|---:|---:|---:|---:|---:|---:|"
    for count in $file_counts; do
        if [[ -n ${wild_status[$count]:-} ]]; then
            echo "| $count | n/a (${wild_status[$count]}) | | | | |"
            continue
        fi
        kw=$(median "${wild_kodaris[$count]}")
        iw=$(median "${wild_iconv[$count]}")
        ((iw > 0)) || iw=1
        echo "| $count | $(fixed $(((kw + 500) / 1000)) 3) | $(fixed $(((iw + 500) / 1000)) 3) |" \
            "$(ratio_summary "${wild_wall_ratio[$count]}") | $(ratio_summary "${wild_ratio[$count]}") |" \
            "$(fixed $(((wild_rss[$count] * 10 + 512) / 1024)) 1) |"
    done
} >"$results"

cat "$results"
