#!/usr/bin/env python3
"""The process state one batch flight touches, and the program's namespace-scope mutable variables.

    tools/state_census.py [--work DIR] [--keep] [--flight NAME] [--list] TARGET

TARGET is a commit (anything `git rev-parse` takes: main, HEAD, a779287) or a build folder configured
with --coverage (in its CMakeCache.txt) whose source tree is there, e.g. one configured as below.

For a commit, the script checks the commit out into a detached worktree (WORK/src, WORK defaulting to
/tmp/state_census-<commit>), configures a coverage build beside it (WORK/build-cov: gcc --coverage,
RelWithDebInfo, no tests and no benchmarks) and builds only `rangeguard` and `rgdemo` with -j2. The
worktree is removed at the end unless --keep is given (the build folder stays, for the next run of the
same commit).

It then measures, the same way each time:

 1. The state one batch flight touches. rgdemo writes the demo; every coverage counter is cleared; the
    program checks one demo flight in a batch run, as ./demo.sh runs it (behind_the_ridge.igc unless
    --flight names another of the demo's flights); gcov says which functions ran. The state names a
    function's body names are counted, over every function that ran and over those of check/*.cpp:
    the shared records (the `inline` variables of shared/*_records.hpp) and the other namespace-scope
    mutable variables ("file-level state"). A name counts where it is visible: a variable defined in
    a .cpp file only in the functions of that file, one declared in a header everywhere; a member
    access (`x.name`, `p->name`) is not the variable.
 2. The namespace-scope mutable variables of the product code (the folders the program is built from;
    not tests/, bench/, tools/, fuzz/), found by clang-query in the compile commands: variables of
    static storage at namespace scope that are neither const nor constexpr. Counted as variables, and
    as pieces of state in two ways: the log's and the stopwatches' members each (the variables of
    foundation/logfile.cpp and foundation/timers.cpp count each of their data members, any other
    variable one), and every struct's members each (a shared record stays one piece, any other
    variable of a class type of the program counts each of its data members). Function-local statics
    and static data members are listed beside them, not counted (with the function-local statics of
    the functions the batch flight ran).

Needs: git, cmake, gcc/gcov, clang-query (Debian's clang-tools package), python3.
Prints a table, then (with --list) the names found in each count.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

PRODUCT_FOLDERS = ("shared", "foundation", "settings", "tasks", "records", "terrain", "airspace", "reach",
                   "check", "setup_programs", "mapwindow", "app")
RECORD_HEADER = re.compile(r"^shared/[^/]*_records\.hpp$")
# The files whose variables count each of their members in the first count of pieces: the log's state
# and the stopwatches.
MEMBERS_COUNTED = ("foundation/logfile.cpp", "foundation/timers.cpp")

# Namespace-scope variables (bound "ns"), function-local statics ("fn") and static data members ("cls")
# of static storage, neither const nor constexpr, outside system headers; the data members of a
# variable's class type are bound "f" (one match per member).
MUTABLE = ("hasGlobalStorage(), unless(hasType(isConstQualified())), unless(isConstexpr()), "
           "unless(isExpansionInSystemHeader())")
MEMBERS = ("optionally(hasType(hasUnqualifiedDesugaredType(recordType(hasDeclaration(cxxRecordDecl("
           "forEach(fieldDecl().bind(\"f\"))))))))")
QUERY = f"""set output dump
set bind-root false
match varDecl({MUTABLE}, unless(isStaticLocal()), hasDeclContext(anyOf(translationUnitDecl(), namespaceDecl())), {MEMBERS}).bind("ns")
match varDecl({MUTABLE}, isStaticLocal()).bind("fn")
match varDecl({MUTABLE}, hasDeclContext(cxxRecordDecl())).bind("cls")
"""
DECL_LINE = re.compile(r"^(VarDecl|FieldDecl) 0x[0-9a-f]+ <([^:>]+):(\d+):\d+.*?> (?:col:\d+|line:\d+:\d+)"
                       r"(?: (?:used|referenced))? ([A-Za-z_]\w*) '([^']*)'")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def git(repo, *args):
    return subprocess.run(["git", "-C", str(repo), *args], check=True, capture_output=True, text=True).stdout.strip()


# ---------------------------------------------------------------------------------------------- build

def prepare_commit(repo, commit, work):
    sha = git(repo, "rev-parse", "--verify", commit + "^{commit}")
    work = Path(work or f"/tmp/state_census-{sha[:12]}").resolve()
    src = work / "src"
    if not src.exists():
        work.mkdir(parents=True, exist_ok=True)
        run(["git", "-C", str(repo), "worktree", "add", "--detach", str(src), sha], capture_output=True)
    build = work / "build-cov"
    if not (build / "CMakeCache.txt").exists():
        run(["cmake", "-S", str(src), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
             "-DCMAKE_CXX_FLAGS=--coverage", "-DCMAKE_C_FLAGS=--coverage", "-DCMAKE_EXE_LINKER_FLAGS=--coverage",
             "-DRANGEGUARD_TESTS=OFF", "-DRANGEGUARD_BENCH=OFF"], stdout=subprocess.DEVNULL)
    return sha, src, build


def source_of(build):
    cache = (build / "CMakeCache.txt").read_text(errors="replace")
    if "--coverage" not in cache:
        sys.exit(f"state_census: {build} is not a coverage build (no --coverage in its CMakeCache.txt)")
    m = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M)
    return Path(m.group(1))


def build_programs(build):
    log = build / "state_census-build.txt"
    with open(log, "w") as out:
        r = subprocess.run(["cmake", "--build", str(build), "-j2", "--target", "rangeguard", "rgdemo"],
                           stdout=out, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"state_census: the build failed, see {log}")


# ------------------------------------------------------------------------------------ one batch flight

def run_one_flight(build, flight):
    """The demo written afresh, the counters cleared, one batch flight checked; its exit status."""
    runs = build / "state_census-run"
    shutil.rmtree(runs, ignore_errors=True)
    demo = runs / "demo"
    run([str(build / "tools/rgdemo/rgdemo"), str(demo)], stdout=subprocess.DEVNULL)
    for gcda in build.rglob("*.gcda"):
        gcda.unlink()
    batch = demo / "batch"
    batch.mkdir(parents=True, exist_ok=True)
    (batch / "dialog-answers.txt").write_text(f"save {demo / 'RangeguardReport_census.csv'}\n")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "RANGEGUARD_DIALOGS")}
    env.update(WINEPREFIX=str(demo / "wine"), LANG="C", LC_ALL="C",
               RANGEGUARD_DIALOG_SCRIPT=str(batch / "dialog-answers.txt"),
               RANGEGUARD_DIALOG_LOG=str(batch / "dialogs.log"))
    flight_path = demo / "flights" / flight
    if not flight_path.exists():
        sys.exit(f"state_census: the demo has no flight {flight}")
    with open(batch / "console.txt", "w") as out:
        r = subprocess.run([str(build / "app/rangeguard"), "-B", "-geojson", "-I", str(demo / "Rangeguard.ini"),
                            str(flight_path)], cwd=batch, env=env, stdout=out, stderr=subprocess.STDOUT)
    return r.returncode


def functions_run(build, src):
    """(file relative to the source, first line, last line) of every function the run executed."""
    ran = {}
    for gcda in sorted(build.rglob("*.gcda")):
        r = subprocess.run(["gcov", "--json-format", "--stdout", str(gcda)], cwd=gcda.parent,
                           capture_output=True)
        if r.returncode != 0:
            continue
        for doc in r.stdout.decode(errors="replace").splitlines():
            if not doc.strip():
                continue
            data = json.loads(doc)
            for f in data.get("files", []):
                path = Path(f["file"])
                if not path.is_absolute():
                    path = Path(data.get("current_working_directory", gcda.parent)) / path
                try:
                    rel = path.resolve().relative_to(src)
                except ValueError:
                    continue
                for fn in f.get("functions", []):
                    if fn.get("execution_count", 0) > 0:
                        key = (str(rel), fn["start_line"], fn["end_line"])
                        ran[key] = fn.get("demangled_name", fn["name"])
    return ran


# ------------------------------------------------------------------------------ the variables, by clang

def product_sources(build, src):
    cmds = json.loads((build / "compile_commands.json").read_text())
    files = set()
    for c in cmds:
        rel = Path(c["file"]).resolve().relative_to(src)
        if rel.parts[0] in PRODUCT_FOLDERS:
            files.add(str(src / rel))
    return sorted(files)


def query_file(build, query_file, source):
    r = subprocess.run(["clang-query", "-p", str(build), "-f", str(query_file), source], capture_output=True,
                       text=True, errors="replace")
    return r.stdout


def variables(build, src):
    """Every mutable variable of static storage the product code declares: a dict keyed by (kind, name,
    type) with its declarations (file, line) and its data members."""
    qfile = build / "state_census-query.txt"
    qfile.write_text(QUERY)
    sources = product_sources(build, src)
    with ThreadPoolExecutor(max_workers=3) as pool:
        outputs = list(pool.map(lambda s: query_file(build, qfile, s), sources))
    found = {}
    for out in outputs:
        binding, fields = None, []
        for line in out.splitlines():
            m = re.match(r'^Binding for "(\w+)":', line)
            if m:
                binding = m.group(1)
                continue
            m = DECL_LINE.match(line)
            if not m or binding is None:
                continue
            kind_decl, file, lineno, name, typ = m.groups()
            path = Path(file)
            try:
                rel = str(path.resolve().relative_to(src))
            except ValueError:
                binding = None
                continue
            if binding == "f":
                fields.append(name)
            else:
                key = (binding, name, typ)
                v = found.setdefault(key, {"decls": set(), "members": set()})
                v["decls"].add((rel, int(lineno)))
                v["members"].update(fields)
                fields = []
            binding = None
    return found


def is_record(decls):
    return any(RECORD_HEADER.match(f) for f, _ in decls)


def in_product(decls):
    return any(Path(f).parts[0] in PRODUCT_FOLDERS for f, _ in decls)


# ------------------------------------------------------------------------------ names in function bodies

def code_only(text):
    """The text with comments, string and character literals blanked (line breaks kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                j = n if end < 0 else end + len(m.group(1)) + 2
                out.append(re.sub(r"[^\n]", " ", text[i:j]))
                i = j
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


IDENT = re.compile(r"(\.|->)?\s*\b([A-Za-z_]\w*)\b")


def code_lines(src, ran):
    """The code of each file a function that ran is in (comments and literals blanked), by line."""
    lines_of = {}
    for rel, _, _ in ran:
        if rel not in lines_of:
            p = src / rel
            lines_of[rel] = code_only(p.read_text(errors="replace")).split("\n") if p.exists() else []
    return lines_of


def names_in_bodies(lines_of, ran, state):
    """For each state name, the functions (file:line name) whose body names it where it is visible."""
    named = {}
    for (rel, first, last), fn in sorted(ran.items()):
        body = "\n".join(lines_of[rel][first - 1:last])
        for m in IDENT.finditer(body):
            if m.group(1):
                continue
            name = m.group(2)
            where = state.get(name)
            if where is None or not (where["everywhere"] or rel in where["files"]):
                continue
            named.setdefault(name, set()).add(f"{rel}:{first} {fn}")
    return named


# ---------------------------------------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("target", help="a commit, or a coverage build folder this script made")
    ap.add_argument("--work", help="folder for the commit's worktree and coverage build")
    ap.add_argument("--keep", action="store_true", help="keep the commit's worktree")
    ap.add_argument("--flight", default="behind_the_ridge.igc", help="the demo flight the batch checks")
    ap.add_argument("--list", action="store_true", help="list the names behind each count")
    a = ap.parse_args()

    repo = Path(__file__).resolve().parent.parent
    worktree = None
    if Path(a.target).is_dir() and (Path(a.target) / "CMakeCache.txt").exists():
        build = Path(a.target).resolve()
        src = source_of(build).resolve()
        label = f"build {build}"
    else:
        sha, src, build = prepare_commit(repo, a.target, a.work)
        worktree = src
        label = f"commit {sha[:12]} ({git(repo, 'log', '-1', '--format=%s', sha)[:60]})"
    try:
        build_programs(build)
        status = run_one_flight(build, a.flight)
        ran = functions_run(build, src)
        vars_found = variables(build, src)
        lines_of = code_lines(src, ran)
    finally:
        if worktree is not None and not a.keep:
            subprocess.run(["git", "-C", str(repo), "worktree", "remove", "--force", str(worktree)],
                           capture_output=True)

    ns = {k: v for k, v in vars_found.items() if k[0] == "ns" and in_product(v["decls"])}
    # One entry per name: a name declared twice (extern in a header, defined in a .cpp) is one variable.
    state = {}
    for (_, name, typ), v in ns.items():
        s = state.setdefault(name, {"record": False, "everywhere": False, "files": set(), "members": set(),
                                    "decls": set(), "type": typ})
        s["record"] |= is_record(v["decls"])
        s["everywhere"] |= any(not f.endswith((".cpp", ".cc")) for f, _ in v["decls"])
        s["files"].update(f for f, _ in v["decls"])
        s["members"].update(v["members"])
        s["decls"].update(v["decls"])
    named = names_in_bodies(lines_of, ran, state)
    in_check = {n: fs for n, fs in named.items() if any(re.match(r"^check/[^/]*\.cpp:", f) for f in fs)}

    records = sorted(n for n in state if state[n]["record"])
    others = sorted(n for n in state if not state[n]["record"])
    pieces = {n: (1 if state[n]["record"] or not state[n]["members"] else len(state[n]["members"])) for n in state}
    log_pieces = {n: (pieces[n] if state[n]["files"] & set(MEMBERS_COUNTED) else 1) for n in state}
    fn_statics = sorted({(k[1], f) for k, v in vars_found.items() if k[0] == "fn" and in_product(v["decls"])
                         for f, _ in v["decls"]})
    # The function-local statics whose function ran (its declaration within a function that ran).
    fn_ran = sorted({(k[1], f) for k, v in vars_found.items() if k[0] == "fn" and in_product(v["decls"])
                     for f, line in v["decls"]
                     if any(rel == f and first <= line <= last for rel, first, last in ran)})
    cls_statics = sorted({(k[1], f) for k, v in vars_found.items() if k[0] == "cls" and in_product(v["decls"])
                          for f, _ in v["decls"]})

    def split(names):
        r = sorted(n for n in names if state[n]["record"])
        o = sorted(n for n in names if not state[n]["record"])
        return r, o

    run_r, run_o = split(named)
    chk_r, chk_o = split(in_check)
    print(f"State census of {label}")
    print(f"one batch flight: {a.flight}, exit status {status}; functions run: {len(ran)}")
    print()
    print(f"{'':52} {'records':>8} {'file-level':>10} {'total':>6}")
    print(f"{'state named by the functions one batch flight runs':52} {len(run_r):>8} {len(run_o):>10} "
          f"{len(run_r) + len(run_o):>6}")
    print(f"{'  of them, by those of check/*.cpp':52} {len(chk_r):>8} {len(chk_o):>10} {len(chk_r) + len(chk_o):>6}")
    print(f"{'namespace-scope mutable variables of the product':52} {len(records):>8} {len(others):>10} "
          f"{len(state):>6}")
    print(f"{'  pieces: the log and stopwatch members each':52} {len(records):>8} "
          f"{sum(log_pieces[n] for n in others):>10} {sum(log_pieces.values()):>6}")
    print(f"{'  pieces: every struct member each (records one)':52} {len(records):>8} "
          f"{sum(pieces[n] for n in others):>10} {sum(pieces.values()):>6}")
    print(f"{'function-local statics (not counted above)':52} {'':>8} {'':>10} {len(fn_statics):>6}")
    print(f"{'  of them, in the functions one batch flight runs':52} {'':>8} {'':>10} {len(fn_ran):>6}")
    print(f"{'static data members (not counted above)':52} {'':>8} {'':>10} {len(cls_statics):>6}")
    if not a.list:
        return 0
    print()
    print("Named by the functions one batch flight runs (records):", " ".join(run_r))
    print("Named by the functions one batch flight runs (file-level):", " ".join(run_o))
    print("Named by the check's own files (records):", " ".join(chk_r))
    print("Named by the check's own files (file-level):", " ".join(chk_o))
    for n in sorted(in_check):
        for f in sorted(x for x in in_check[n] if x.startswith("check/")):
            print(f"  {n:20} {f}")
    print()
    print("Namespace-scope mutable variables (name, pieces: log and stopwatch members each, every struct member each; where):")
    for n in records + others:
        s = state[n]
        where = ", ".join(f"{f}:{l}" for f, l in sorted(s["decls"]))
        print(f"  {n:28} {log_pieces[n]:>3} {pieces[n]:>3}  {where}")
    print("Function-local statics:", ", ".join(f"{n} ({f})" for n, f in fn_statics))
    print("Function-local statics in the functions one batch flight runs:", ", ".join(f"{n} ({f})" for n, f in fn_ran))
    print("Static data members:", ", ".join(f"{n} ({f})" for n, f in cls_statics))
    return 0


if __name__ == "__main__":
    sys.exit(main())
