#!/usr/bin/env python3
"""Saving and reopening a large painted scene, side by side with Blender.

Ours: the scene file benchmark's save and open of its scene of 1,000,000 quads
with two layers and a 4096 x 4096 texel store that every face draws on (8 x 8
UV islands with gutters), a quarter of whose tiles hold paint of both layers
(build/bench/scene_io/bench_scene_io, BM_SaveScene and BM_LoadScene, the mean
of their timed runs). Our open rasterises every face into the store and links
the gutters' margin texels across the islands' seams.

Blender, when installed, doing the same work: a grid of 1000 x 1000 quads with
texture coordinates over the whole image (one island: Blender's open reads the
coordinates as they are, whatever their layout) and a material, on every face,
whose image texture is a 4096 x 4096 RGBA
image painted over the same quarter with the colours of our first layer (ours
holds two layers with depth as well, so ours writes four times the paint).
Saving a painted image into a .blend is packing it (image.pack(), which encodes
it) and writing the file: the save is timed as both together, the file
uncompressed, and the two parts are printed apart. The reopen, in a fresh
Blender, is the file's open and the image's first decode (what the first draw of
the painted model needs): both timed together, the open alone printed too.
Before the figures count, the reopened image is checked: every pixel comes back
as Blender held it before the save, and the painted quarter holds the colours
painted. Each side runs --repeats times, alternating; the figures are the
ratios of the mean times (ours / Blender's), with the range of the single
ratios. Both sides run on the cores given by --cpus (taskset), when given.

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


def ours(program, cpus):
    argv = [program, "--benchmark_filter=BM_SaveScene/|BM_LoadScene/", "--benchmark_format=json"]
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    times = {}
    for bench in json.loads(out[out.index("{"):])["benchmarks"]:
        if bench.get("error_occurred"):
            raise RuntimeError(bench.get("error_message", "the benchmark failed"))
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[bench["time_unit"]]
        name = "save" if "Save" in bench["name"] else "open"
        times[name] = bench["real_time"] * scale
    return times["save"], times["open"]


def blender_values(blender, expr, cpus):
    argv = [blender, "-b", "--factory-startup", "--python-expr", expr]
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    done = subprocess.run(argv, capture_output=True, text=True)
    values = {}
    for line in done.stdout.splitlines():
        if line.startswith("QUIL_"):
            words = line.split()
            values[words[0]] = words[1:]
    if "QUIL_FAIL" in values or done.returncode != 0 or "QUIL_OK" not in values:
        raise RuntimeError("Blender's side failed: " + " ".join(values.get("QUIL_FAIL", [done.stderr[-2000:]])))
    return values


# The painted image: texel (x, y) of the first 2048 x 2048 carries the colour
# ours gives texel k of tile (tx, ty): 0xFF000000 | (k * 977 + tx), red in bits
# 16-23, green 8-15, blue 0-7; the rest of the image is clear. Rows repeat
# every 16 (the tile's height), so the image is put together from 16 rows.
# Blender keeps the pixels it was given as bytes; "before" is what it answers
# for them before the save, which the reopened image must give again exactly.
BLENDER_COMMON = r"""
import bpy, time
from array import array
TEX, PAINTED = 4096, 2048

def expected_rgb(x, y):
    tx, k = x // 16, (y % 16) * 16 + x % 16
    v = (k * 977 + tx) & 0xFFFFFF
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)

def check_painted(a):
    # A sample of texels across the painted quarter and the clear rest.
    for y in range(0, TEX, 37):
        for x in range(0, TEX, 41):
            i = 4 * (y * TEX + x)
            got = tuple(int(round(c * 255)) for c in a[i:i + 4])
            want = expected_rgb(x, y) + (255,) if x < PAINTED and y < PAINTED else (0, 0, 0, 0)
            assert got == want, (x, y, got, want)
"""


def theirs(blender, path, cpus):
    save = BLENDER_COMMON + (
        "for o in list(bpy.data.objects):\n"
        "    bpy.data.objects.remove(o, do_unlink=True)\n"
        "bpy.ops.mesh.primitive_grid_add(x_subdivisions=1000, y_subdivisions=1000, size=2, calc_uvs=True)\n"
        "obj = bpy.context.object\n"
        "n = len(obj.data.polygons)\n"
        "assert n == 1000000, n\n"
        "img = bpy.data.images.new('painted', TEX, TEX, alpha=True)\n"
        "block = array('f')\n"
        "for y in range(16):\n"
        "    for x in range(PAINTED):\n"
        "        block.extend(c / 255.0 for c in expected_rgb(x, y))\n"
        "        block.append(1.0)\n"
        "    block.extend(array('f', bytes(4 * 4 * (TEX - PAINTED))))\n"
        "pixels = block * (PAINTED // 16) + array('f', bytes(4 * 4 * TEX * (TEX - PAINTED)))\n"
        "img.pixels.foreach_set(pixels)\n"
        "img.update()\n"
        "mat = bpy.data.materials.new('paint')\n"
        "mat.use_nodes = True\n"
        "node = mat.node_tree.nodes.new('ShaderNodeTexImage')\n"
        "node.image = img\n"
        "mat.node_tree.links.new(node.outputs['Color'], mat.node_tree.nodes['Principled BSDF'].inputs['Base Color'])\n"
        "obj.data.materials.append(mat)\n"
        "before = array('f', bytes(4 * 4 * TEX * TEX))\n"
        "img.pixels.foreach_get(before)\n"
        "check_painted(before)\n"
        "t = time.perf_counter()\n"
        "img.pack()\n"
        "t_pack = time.perf_counter() - t\n"
        "assert img.packed_file is not None and img.packed_file.size > 0\n"
        "t = time.perf_counter()\n"
        f"bpy.ops.wm.save_as_mainfile(filepath={path!r}, compress=False)\n"
        "t_write = time.perf_counter() - t\n"
        f"open({path!r} + '.pixels', 'wb').write(before.tobytes())\n"
        "print('QUIL_SAVE', t_pack + t_write, t_pack, t_write, img.packed_file.size)\n"
        "print('QUIL_OK 1')\n")
    opened = BLENDER_COMMON + (
        "t = time.perf_counter()\n"
        f"bpy.ops.wm.open_mainfile(filepath={path!r})\n"
        "t_open = time.perf_counter() - t\n"
        "img = bpy.data.images['painted']\n"
        "size = tuple(img.size)\n"
        "t_all = time.perf_counter() - t\n"
        "m = [o for o in bpy.data.objects if o.type == 'MESH'][0].data\n"
        "n = len(m.polygons)\n"
        "assert n == 1000000, n\n"
        "assert size == (TEX, TEX), size\n"
        "after = array('f', bytes(4 * 4 * TEX * TEX))\n"
        "img.pixels.foreach_get(after)\n"
        f"before = array('f', open({path!r} + '.pixels', 'rb').read())\n"
        "assert after == before, 'the reopened image differs from the saved one'\n"
        "check_painted(after)\n"
        "print('QUIL_OPEN', t_all, t_open)\n"
        "print('QUIL_OK 1')\n")
    s = blender_values(blender, save, cpus)
    o = blender_values(blender, opened, cpus)
    return (float(s["QUIL_SAVE"][0]), float(o["QUIL_OPEN"][0]),
            {"pack": float(s["QUIL_SAVE"][1]), "write": float(s["QUIL_SAVE"][2]),
             "packed_bytes": int(s["QUIL_SAVE"][3]), "open_alone": float(o["QUIL_OPEN"][1]),
             "file_bytes": os.path.getsize(path)})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "scene_io", "bench_scene_io"))
    ap.add_argument("--cpus", default="", help="cores for both sides, as taskset -c takes them (e.g. 0-3)")
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        print(f"scene_save_open: no benchmark program at {args.program} (scripts/bench builds it)", file=sys.stderr)
        return 2
    blender = shutil.which("blender")
    ours_runs, theirs_runs = [], []
    with tempfile.TemporaryDirectory(prefix="quil_blend_") as folder:
        path = os.path.join(folder, "grid.blend")
        for _ in range(args.repeats):
            ours_runs.append(ours(args.program, args.cpus))
            if blender:
                theirs_runs.append(theirs(blender, path, args.cpus))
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
        parts = [r[2] for r in theirs_runs]
        mean = lambda key: sum(p[key] for p in parts) / len(parts)
        if what == "save":
            print(f"  (Blender's save: pack {mean('pack'):.3f} s + write {mean('write'):.3f} s;"
                  f" packed image {parts[-1]['packed_bytes']} bytes, file {parts[-1]['file_bytes']} bytes)")
        else:
            print(f"  (Blender's reopen: the file's open alone {mean('open_alone'):.3f} s)")
    if not theirs_runs:
        print("scene_save_open: Blender is not installed (scripts/setup --peers); no ratio")
    return 0


if __name__ == "__main__":
    sys.exit(main())
