#!/usr/bin/env python3
"""Opening a large model, side by side with Blender.

Ours: the main road benchmark's open of the 1000 x 1000 quad sheet (1 M
quads, written as OBJ by the benchmark) to the first drawn frame, with the
paint structures built (build/bench/main_road/bench_main_road, its counter
open_to_frame_s). Blender, when installed: its OBJ import of the same file,
run headless (wm.obj_import, timed inside Blender). Each side runs --repeats
times, alternating; the figure is the ratio of the mean times (ours /
Blender's), with the range of the single ratios.

Usage: bench/peers/open_model.py [--repeats 3] [--program PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OBJ = "/tmp/quil_bench_main_road_1m.obj"  # written by the benchmark


def ours(program):
    argv = [program, "--benchmark_filter=OpenToFirstFrame", "--benchmark_format=json"]
    if not os.environ.get("DISPLAY"):
        argv = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + argv
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    bench = json.loads(out[out.index("{"):])["benchmarks"][0]
    if bench.get("error_occurred"):
        raise RuntimeError(bench.get("error_message", "the benchmark failed"))
    return bench["open_to_frame_s"]


def theirs(blender, obj):
    expr = ("import bpy, time\n"
            "t = time.perf_counter()\n"
            f"bpy.ops.wm.obj_import(filepath={obj!r})\n"
            "print('QUIL_OPEN_SECONDS', time.perf_counter() - t)\n")
    out = subprocess.run([blender, "-b", "--factory-startup", "--python-expr", expr],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("QUIL_OPEN_SECONDS"):
            return float(line.split()[1])
    raise RuntimeError("Blender printed no import time")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "main_road", "bench_main_road"))
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        print(f"open_model: no benchmark program at {args.program} (scripts/bench builds it)", file=sys.stderr)
        return 2
    blender = shutil.which("blender")
    a, b = [], []
    for _ in range(args.repeats):
        a.append(ours(args.program))
        if blender:
            b.append(theirs(blender, OBJ))
    mean_a = sum(a) / len(a)
    print(f"open 1 M-quad OBJ to first frame, ours: mean {mean_a:.3f} s, range {min(a):.3f}-{max(a):.3f} s")
    if not b:
        print("open_model: Blender is not installed (scripts/setup --peers); no ratio")
        return 0
    mean_b = sum(b) / len(b)
    ratios = [x / y for x, y in zip(a, b)]
    print(f"Blender OBJ import: mean {mean_b:.3f} s, range {min(b):.3f}-{max(b):.3f} s")
    print(f"ours/Blender {mean_a / mean_b:.2f} (single runs {min(ratios):.2f}-{max(ratios):.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
