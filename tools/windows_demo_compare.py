#!/usr/bin/env python3
"""Compares the outputs of the demo's batch run on Linux and under Wine, equal but for paths and line
ends: in each file, CR LF becomes LF, and every path that begins with one of the runs' folders (given
for each side as a pair: the demo's own folder, the simulator's installation...; on Windows in drive
form, e.g. Z:\\tmp\\demo or C:\\Condor2) becomes that pair's label, <1>, <2>..., followed by the rest of the
path with its separators written as "/" (a backslash doubled in a JSON string counted as one). Nothing
else is changed: a difference in a file name, a figure or a word remains a difference.

  windows_demo_compare.py LINUX_DIR WINDOWS_DIR LINUX_ROOT=WINDOWS_ROOT... -- FILE...
      FILE: a path relative to each side's folder (the report, the summaries, the GeoJSON files);
      status 0 when every file is equal after the normalisation, 1 with a unified diff otherwise.
  windows_demo_compare.py --self-test
      checks the normalisation on generated texts (status 0 when it holds).
"""
import difflib
import random
import re
import sys

# A path runs until a blank, a quote, a comma or a semicolon (the report's and summaries' separators).
PATH_TAIL = r'[^\s",;]*'


def normalise(text, roots):
    """text with CR LF as LF and every path below one of `roots` (label, folder) as label/rest; the
    longest folders first, so that a folder inside another is taken as itself."""
    text = text.replace("\r\n", "\n")
    for label, root in sorted(roots, key=lambda r: -len(r[1])):
        text = normalise_root(text, label, root)
    return text


def normalise_root(text, label, root):
    windows = re.match(r"^[A-Za-z]:[\\/]", root) is not None
    if windows:
        # The root as written in the text: with single or doubled backslashes (JSON), or slashes;
        # Windows compares names without case.
        parts = [re.escape(p) for p in re.split(r"[\\/]+", root.rstrip("\\/"))]
        pattern = re.compile(r"(?:\\\\|\\|/)".join(parts) + PATH_TAIL, re.IGNORECASE)
    else:
        pattern = re.compile(re.escape(root.rstrip("/")) + PATH_TAIL)
    return pattern.sub(lambda match: label + pattern_rest(match.group(0), root, windows), text)


def pattern_rest(token, root, windows):
    """What follows the root in `token`, with "/" as its separator."""
    if windows:
        # Count the root's own components through whichever separators the token uses.
        count = len([p for p in re.split(r"[\\/]+", root.rstrip("\\/")) if p])
        pieces = re.split(r"(?:\\\\|\\|/)", token)
        rest = pieces[count:]
        return "".join("/" + p for p in rest)
    return token[len(root.rstrip("/")) :]


def compare(linux_dir, windows_dir, pairs, files):
    """pairs: (Linux folder, Windows folder), labelled <1>, <2>... in their order."""
    linux_roots = [(f"<{i + 1}>", pair[0]) for i, pair in enumerate(pairs)]
    windows_roots = [(f"<{i + 1}>", pair[1]) for i, pair in enumerate(pairs)]
    status = 0
    for name in files:
        sides = []
        for folder, roots in ((linux_dir, linux_roots), (windows_dir, windows_roots)):
            try:
                with open(f"{folder}/{name}", encoding="utf-8", errors="surrogateescape", newline="") as f:
                    sides.append(normalise(f.read(), roots))
            except OSError as e:
                print(f"windows_demo_compare: {name}: {e.strerror} ({folder})")
                sides.append(None)
        if None in sides:
            status = 1
            continue
        if sides[0] != sides[1]:
            status = 1
            print(f"windows_demo_compare: {name} differs beyond paths and line ends:")
            sys.stdout.writelines(difflib.unified_diff(sides[0].splitlines(True), sides[1].splitlines(True),
                                                       "linux/" + name, "windows/" + name, n=1))
        else:
            print(f"windows_demo_compare: {name}: equal but for paths and line ends")
    return status


def self_test():
    """Generated Linux texts against their Windows forms written independently: equal; each with one
    change that is not a path or a line end: unequal."""
    rng = random.Random(79)
    # The demo's folder, and the installation inside it on Linux but elsewhere on Windows.
    demo = ("/tmp/rg demo/linux/demo", "Z:\\tmp\\rg demo\\windows\\demo")
    condor = ("/tmp/rg demo/linux/demo/wine/drive_c/Condor2", "C:\\Condor2")
    pairs = [demo, condor]
    linux_roots = [("<1>", demo[0]), ("<2>", condor[0])]
    windows_roots = [("<1>", demo[1]), ("<2>", condor[1])]
    failures = 0
    words = ["Flight", "Report", "12.5", "-3", "ridge", "Paramètres", "OK", "42"]
    for case in range(300):
        lines_linux, lines_windows = [], []
        for _ in range(rng.randint(1, 8)):
            word = rng.choice(words)
            sub = "/".join(rng.choice(["flights", "batch", "a.igc", "b_SUMMARY.txt"]) for _ in range(rng.randint(1, 3)))
            linux_root, windows_root = rng.choice(pairs)
            if rng.random() < 0.3:  # Windows names without case: the folder as another spelling gives it
                windows_root = windows_root.lower()
            kind = rng.randint(0, 2)
            if kind == 0:  # a plain field
                lines_linux.append(f"{word},{rng.randint(0, 999)}")
                lines_windows.append(lines_linux[-1])
            elif kind == 1:  # a path in a CSV field
                lines_linux.append(f"{word},{linux_root}/{sub},x")
                lines_windows.append(f"{word},{windows_root}\\{sub.replace('/', chr(92))},x")
            else:  # a path in a JSON string, its backslashes doubled
                lines_linux.append(f'"file": "{linux_root}/{sub}"')
                lines_windows.append('"file": "' + windows_root.replace("\\", "\\\\") + "\\\\" + sub.replace("/", "\\\\") + '"')
        text_linux = "\n".join(lines_linux) + "\n"
        text_windows = "\r\n".join(lines_windows) + "\r\n"
        if normalise(text_linux, linux_roots) != normalise(text_windows, windows_roots):
            failures += 1
            print(f"self-test: case {case}: equal texts differ:\n{text_linux!r}\n{text_windows!r}")
        # One change elsewhere than a path or a line end: a character of a word, or of a file name.
        spot = rng.choice([i for i, c in enumerate(text_windows) if c.isalnum()])
        changed = text_windows[:spot] + ("Q" if text_windows[spot] != "Q" else "R") + text_windows[spot + 1 :]
        if normalise(text_linux, linux_roots) == normalise(changed, windows_roots):
            failures += 1
            print(f"self-test: case {case}: a changed text compares equal:\n{text_linux!r}\n{changed!r}")
    # A path below another folder than the runs' own keeps its form: it is a difference; and the two
    # folders of a pair are not exchangeable.
    if normalise("/tmp/other/a.igc\n", linux_roots) == normalise("Z:\\tmp\\other\\a.igc\r\n", windows_roots):
        failures += 1
        print("self-test: a path outside the runs' folders compares equal")
    if normalise(f"{condor[0]}/a.trn\n", linux_roots) == normalise(f"{demo[1]}\\a.trn\r\n", windows_roots):
        failures += 1
        print("self-test: the installation's folder compares equal to the demo's")
    print(f"windows_demo_compare: self-test: {'passed' if failures == 0 else f'{failures} failures'}")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    args = sys.argv[1:]
    if args == ["--self-test"]:
        sys.exit(self_test())
    if "--" not in args or args.index("--") < 3 or not args[args.index("--") + 1 :]:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    cut = args.index("--")
    pairs = [tuple(p.split("=", 1)) for p in args[2:cut]]
    if any(len(p) != 2 for p in pairs):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(compare(args[0], args[1], pairs, args[cut + 1 :]))
