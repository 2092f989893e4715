#!/usr/bin/env python3
"""Saving and reopening a large painted scene, side by side with Blender.

Ours: the scene file benchmark's save and open of its scene of 1,000,000 quads
with two layers and a painted texel store (build/bench/scene_io/bench_scene_io,
BM_SaveScene and BM_LoadScene, the mean of their timed runs). Blender, when
installed: a grid of 1000 x 1000 quads with texture coordinates saved as an
uncompressed .blend and opened again in a fresh Blender, both timed inside
Blender, run headless. Each side runs --repeats times, alternating; the
figures are the ratios of the mean times (ours / Blender's), with the range
of the single ratios.

Usage: bench/peers/scene_save_open.py [--repeats 3] [--program PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def ours(program):
    argv = [program, "--benchmark_filter=BM_SaveScene/|BM_LoadScene/", "--benchmark_format=json"]
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    times = {}
    for bench in json.loads(out[out.index("{"):])["benchmarks"]:
        if bench.get("error_occurred"):
            raise RuntimeError(bench.get("error_message", "the benchmark failed"))
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[bench["time_unit"]]
        name = "save" if "Save" in bench["name"] else "open"
        times[name] = bench["real_time"] * scale
    return times["save"], times["open"]


def blender_seconds(blender, expr, tag):
    out = subprocess.run([blender, "-b", "--factory-startup", "--python-expr", expr],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith(tag):
            return float(line.split()[1])
    raise RuntimeError(f"Blender printed no {tag}")


def theirs(blender, path):
    save = ("import bpy, time\n"
            "bpy.ops.object.select_all(action='SELECT')\n"
            "bpy.ops.object.delete()\n"
            "bpy.ops.mesh.primitive_grid_add(x_subdivisions=1000, y_subdivisions=1000, size=2, calc_uvs=True)\n"
            "n = len(bpy.context.object.data.polygons)\n"
            "assert n >= 998001, n\n"
            "t = time.perf_counter()\n"
            f"bpy.ops.wm.save_as_mainfile(filepath={path!r}, compress=False)\n"
            "print('QUIL_SAVE_SECONDS', time.perf_counter() - t)\n")
    opened = ("import bpy, time\n"
              "t = time.perf_counter()\n"
              f"bpy.ops.wm.open_mainfile(filepath={path!r})\n"
              "m = [o for o in bpy.data.objects if o.type == 'MESH'][0].data\n"
              "n = len(m.polygons)\n"
              "print('QUIL_OPEN_SECONDS', time.perf_counter() - t)\n"
              "assert n >= 998001, n\n")
    return blender_seconds(blender, save, "QUIL_SAVE_SECONDS"), blender_seconds(blender, opened, "QUIL_OPEN_SECONDS")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "scene_io", "bench_scene_io"))
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        print(f"scene_save_open: no benchmark program at {args.program} (scripts/bench builds it)", file=sys.stderr)
        return 2
    blender = shutil.which("blender")
    ours_runs, theirs_runs = [], []
    with tempfile.TemporaryDirectory(prefix="quil_blend_") as folder:
        path = os.path.join(folder, "grid.blend")
        for _ in range(args.repeats):
            ours_runs.append(ours(args.program))
            if blender:
                theirs_runs.append(theirs(blender, path))
    for k, what in enumerate(("save", "reopen")):
        a = [r[k] for r in ours_runs]
        mean_a = sum(a) / len(a)
        print(f"{what} 1 M-quad painted scene, ours: mean {mean_a:.3f} s, range {min(a):.3f}-{max(a):.3f} s")
        if not theirs_runs:
            continue
        b = [r[k] for r in theirs_runs]
        mean_b = sum(b) / len(b)
        ratios = [x / y for x, y in zip(a, b)]
        print(f"  Blender .blend {what}: mean {mean_b:.3f} s, range {min(b):.3f}-{max(b):.3f} s;"
              f" ours/Blender {mean_a / mean_b:.2f} (single runs {min(ratios):.2f}-{max(ratios):.2f})")
    if not theirs_runs:
        print("scene_save_open: Blender is not installed (scripts/setup --peers); no ratio")
    return 0


if __name__ == "__main__":
    sys.exit(main())
