#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over engine/, game/ and app/, using the
# compile commands of a configured build, one clang-tidy per core:
#   ./tools/tidy.sh [--report] [build_dir]   (default build/release; TIDY_JOBS=N sets the jobs)
# Exits non-zero on any finding or on a file clang-tidy cannot parse, or only lists them
# with --report. Each file takes seconds (the checks walk every header a file includes), so
# the files are spread over the cores, the ones with the longest include lists first: the
# last ones to start are short, and no core waits long for the others at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
report=false
[ "${1:-}" = "--report" ] && { report=true; shift; }
build="${1:-build/release}"
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json; configure first" >&2; exit 2; }
jobs="${TIDY_JOBS:-$(nproc)}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The sources, heaviest first by their object's header list in the build's dependency log
# (files not built yet count as light). A unity build (CMAKE_UNITY_BUILD, as on CI) compiles
# generated files that include several sources each: clang-tidy checks such a batch as one
# file, every source of it included (their findings are shown, as the header filter matches
# them), which reads each header once per batch instead of once per source: about a third of
# the work. TIDY_PER_SOURCE=1 checks each source on its own with its batch's command
# instead, which also finds an include that a source lacks and its batch hides.
mkdir -p "$out/db"
python3 - "$PWD" "$build" "$out/db/compile_commands.json" "${TIDY_PER_SOURCE:-0}" >"$out/files" <<'EOF'
import json, os, re, subprocess, sys
root, build, database, per_source = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
pattern = re.compile(re.escape(root) + r"/(engine|game|app)/.*\.cpp$")
entries = []
unity_of = {}
batches = set()
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    batch = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if "/Unity/unity_" not in batch:
        entries.append(e)
        continue
    members = re.findall(r'^#include "([^"]+)"', open(batch).read(), re.M)
    if not per_source:
        if any(pattern.match(os.path.normpath(m)) for m in members):
            entries.append(e)
            batches.add(batch)
        continue
    for source in members:
        entry = dict(e, file=source)
        if "command" in entry:
            entry["command"] = entry["command"].replace(batch, source)
        else:
            entry["arguments"] = [source if a == batch else a for a in entry["arguments"]]
        entries.append(entry)
        unity_of[os.path.normpath(source)] = batch
json.dump(entries, open(database, "w"), indent=1)
files = sorted({os.path.normpath(os.path.join(e["directory"], e["file"])) for e in entries})
files = [f for f in files if pattern.match(f) or f in batches]
weight = {}
try:
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    count = None
    for line in deps.splitlines():
        header = re.search(r"#deps (\d+)", line) if not line.startswith(" ") else None
        if header:
            count = int(header.group(1))
        elif count is not None and line.strip():
            weight[os.path.normpath(line.strip())] = count  # the first dependency is the source
            count = None
except OSError:
    pass
files.sort(key=lambda f: -weight.get(f, weight.get(unity_of.get(f), 0)))
print("\n".join(files))
EOF
[ -s "$out/files" ] || { echo "tidy: no engine/, game/ or app/ sources in $build/compile_commands.json" >&2; exit 2; }

# One output file per source, so that the findings of parallel runs do not interleave.
n=0
while IFS= read -r f; do
    n=$((n + 1))
    printf '%s\0%s\0' "$f" "$out/$n.txt"
done <"$out/files" |
    xargs -0 -n 2 -P "$jobs" sh -c 'clang-tidy -p "$0" --extra-arg=-Wno-unknown-warning-option -quiet "$1" >"$2" 2>&1 || true' "$out/db"

# A batch includes its sources: that one include per source is how a unity build is made.
if cat "$out"/*.txt | sed 's/\x1b\[[0-9;]*m//g' | grep -E "(warning|error): " |
    grep -vE '/Unity/unity_[0-9]+_cxx\.cxx:[0-9]+:[0-9]+: warning: suspicious #include of file with .\.cpp. extension \[bugprone-suspicious-include\]$' |
    sort -u | grep .; then
    $report && { echo "tidy: findings above (reported only)"; exit 0; }
    echo "tidy: findings above (.clang-tidy)" >&2
    exit 1
fi
echo "tidy: clean ($(wc -l <"$out/files") files or batches)"
