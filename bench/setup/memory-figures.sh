#!/bin/bash
# Peak resident memory of a real setup run on large inputs, each as a ratio to
# a run on small inputs measured the same way in the same invocation:
#   - a 100 MB stored script (700,000 "Set Variable" commands, mostly short
#     lines: the shape where per-line overhead weighs most),
#   - a 1 GB setup database beside the program (a sparse file; only copied),
#   - a 500 MB registry store read by ten "Check Registry" commands.
# The inputs are made under WORK (default /tmp/zelvo-memory-figures) and
# removed at the end; nothing is written elsewhere.
#
# usage: bench/setup/memory-figures.sh BUILD_FOLDER [WORK [CASES]]
# CASES: any of "script database registry" (default all three).
set -euo pipefail

build=${1:?usage: memory-figures.sh BUILD_FOLDER [WORK]}
work=${2:-/tmp/zelvo-memory-figures}
cases=${3:-script database registry}
bin="$build/setup-bin"
compiler="$build/tools/zelvosetup-compile"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# A setup folder: engine + stored script, oqa.lib, a small resource archive
# and a setup database of the given size.
make_setup() { # folder stored-script database-bytes
    mkdir -p "$1"
    cat "$bin/ZelvoMapSetup" "$2" > "$1/setup"
    chmod 755 "$1/setup"
    cp "$bin/oqa.lib" "$1/oqa.lib"
    echo resources > "$work/readme.txt"
    (cd "$work" && 7z a -bd -bso0 -bsp0 "$1/setup.res" readme.txt)
    truncate -s "$3" "$1/setup.msi"
}

# Peak resident set in KiB and seconds of a silent run in its own sandbox.
measure() { # folder sandbox
    mkdir -p "$2"
    local report="$work/time.txt"
    env DISPLAY= OSTREL_SANDBOX="$2" /usr/bin/time -v -o "$report" "$1/setup" /s >/dev/null 2>"$work/err.txt" || {
        echo "run of $1 failed:" >&2
        cat "$work/err.txt" >&2
        exit 1
    }
    local kib seconds
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$report")
    echo "$kib $seconds"
}

printf '@title Memory\nCheck Registry | R | 2 | SOFTWARE\\Bench | Value\n' > "$work/small.src"
"$compiler" "$work/small.src" "$work/small.stored"
python3 - "$work/small.src" 10 > "$work/reads.src" <<'EOF'
import sys
print("@title Memory")
for i in range(int(sys.argv[2])):
    print("Check Registry | R | 2 | SOFTWARE\\Bench | Value")
EOF
"$compiler" "$work/reads.src" "$work/reads.stored"

# The stored form of 700,000 commands, written directly (the compiler is not
# what is measured).
python3 - "$work/big.stored" <<'EOF'
import sys
n = 700000
key = lambda i: "{0C5E7A00-0000-4000-8000-%012X}" % i
value = "1"
with open(sys.argv[1], "w", newline="") as f:
    w = lambda s: f.write(s + "\r\n")
    for i in range(n): w("Set Variable")
    w("$")
    for i in range(n): w(key(i))
    w("$")
    for i in range(n):
        w(key(i)); w("V%d" % (i % 100)); w(value)
        for k in range(20): w("")
    w("$")
    for i in range(n): w("")
    w("$")
    for line in ["{00000000-0000-0000-0000-000000000000}", "Memory"]: w(line)
    w("$")
    for i in range(6): w("")
    w("$")
    for i in range(n): w("")
    w("$")
    w("1"); w("$"); w("{00000000-0000-0000-0000-000000000000}"); w("$"); w("FALSE"); w("English"); w("$"); w("$")
EOF

# A registry store of the machine root in the store's own format.
python3 - "$work/reg-sandbox/var/lib/ostrel/registry/local-machine.reg" <<'EOF'
import os, sys
path = sys.argv[1]
os.makedirs(os.path.dirname(path), exist_ok=True)
lines = 0
with open(path, "w", newline="") as f:
    f.write("OSTREL-REGISTRY\t1\n")
    f.write("KEY\tSOFTWARE\\Bench\n"); lines += 1
    f.write("SOFTWARE\\Bench\tValue\tSZ\tfound\n"); lines += 1
    size = 0
    i = 0
    while size < 500 * 1000 * 1000:
        row = "SOFTWARE\\Bench\\Key%d\tName%d\tSZ\t%s\n" % (i // 16, i, "v" * 80)
        f.write(row)
        size += len(row)
        lines += 1
        i += 1
    f.write("END\t%d\n" % lines)
EOF
mkdir -p "$work/small-sandbox/var/lib/ostrel/registry"
printf 'OSTREL-REGISTRY\t1\nKEY\tSOFTWARE\\Bench\nSOFTWARE\\Bench\tValue\tSZ\tfound\nEND\t2\n' \
    > "$work/small-sandbox/var/lib/ostrel/registry/local-machine.reg"

make_setup "$work/small" "$work/small.stored" 16384
make_setup "$work/script" "$work/big.stored" 16384
make_setup "$work/database" "$work/small.stored" 1G
make_setup "$work/registry" "$work/reads.stored" 16384

read -r base_kib base_s < <(measure "$work/small" "$work/small-sandbox")
echo "baseline (small script, database and store): peak $((base_kib / 1024)) MiB, $base_s"
for run in "script:100 MB stored script" "database:1 GB setup database" "registry:500 MB registry store, 10 reads"; do
    name=${run%%:*}
    [[ " $cases " == *" $name "* ]] || continue
    sandbox="$work/$name-sandbox"
    [ "$name" = registry ] && sandbox="$work/reg-sandbox"
    read -r kib s < <(measure "$work/$name" "$sandbox")
    awk -v what="${run#*:}" -v k="$kib" -v b="$base_kib" -v s="$s" \
        'BEGIN { printf "%-40s peak %6d MiB  (%.1f x baseline)  %s\n", what, k / 1024, k / b, s }'
done
