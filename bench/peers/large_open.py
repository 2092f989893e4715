#!/usr/bin/env python3
"""Opening a large STL and a large OBJ, side by side with Blender.

Ours: build/bench/large_open/bench_large_open, its cases OpenStl/2M (a binary
STL of 2,002,000 triangles) and OpenObj/1M (an OBJ of 1,000,000 quads), the
whole import as the program runs it without its question (counter open_s).
The benchmark writes both files into /tmp and checks the models it builds
before it times them. Blender, when installed: its STL import
(import_mesh.stl) and its OBJ import (wm.obj_import) of the same files, run
headless, timed inside Blender. Each side runs --repeats times, alternating;
the figure is the ratio of the mean times (ours / Blender's).

Usage: bench/peers/large_open.py [--repeats 2] [--program PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FILES = {
    "OpenStl/2M": ("/tmp/quil_bench_large_open_2m.stl", "bpy.ops.import_mesh.stl(filepath={path!r})", 2002000),
    "OpenObj/1M": ("/tmp/quil_bench_large_open_1m.obj", "bpy.ops.wm.obj_import(filepath={path!r})", 1000000),
}


def ours(program, case):
    argv = [program, f"--benchmark_filter=^{case}", "--benchmark_format=json"]
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    bench = json.loads(out[out.index("{"):])["benchmarks"][0]
    if bench.get("error_occurred"):
        raise RuntimeError(bench.get("error_message", "the benchmark failed"))
    return bench["open_s"]


def theirs(blender, case):
    path, call, faces = FILES[case]
    expr = ("import bpy, time\n"
            "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
            "t = time.perf_counter()\n"
            f"{call.format(path=path)}\n"
            "s = time.perf_counter() - t\n"
            "n = sum(len(o.data.polygons) for o in bpy.data.objects if o.type == 'MESH')\n"
            "print('QUIL_OPEN_SECONDS', s, n)\n")
    out = subprocess.run([blender, "-b", "--factory-startup", "--python-expr", expr],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("QUIL_OPEN_SECONDS"):
            _, seconds, count = line.split()
            if int(count) != faces:
                raise RuntimeError(f"Blender read {count} faces of {path}, not {faces}")
            return float(seconds)
    raise RuntimeError("Blender printed no import time")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=2)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "large_open", "bench_large_open"))
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        print(f"large_open: no benchmark program at {args.program} (scripts/bench builds it)", file=sys.stderr)
        return 2
    blender = shutil.which("blender")
    for case in FILES:
        a, b = [], []
        for _ in range(args.repeats):
            a.append(ours(args.program, case))  # writes the file on its first run
            if blender:
                b.append(theirs(blender, case))
        mean_a = sum(a) / len(a)
        print(f"{case} ours: mean {mean_a:.2f} s, range {min(a):.2f}-{max(a):.2f} s")
        if not b:
            print("large_open: Blender is not installed (scripts/setup --peers); no ratio")
            continue
        mean_b = sum(b) / len(b)
        print(f"{case} Blender: mean {mean_b:.2f} s, range {min(b):.2f}-{max(b):.2f} s")
        print(f"{case} ours/Blender {mean_a / mean_b:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
