#!/usr/bin/env python3
"""UV packing, side by side with Blender: how much of the square the packed
charts use.

Ours: the packing benchmark's PackShare cases (build/bench/uv_pack/
bench_uv_pack): the "Unwrap" command after the automatic seams by axes on a
UV sphere of 48 x 24 quads (six equal charts) and on a Suzanne-like head
(18 charts of mixed sizes). Run with QUIL_BENCH_DUMP, the benchmark writes
each packed layout as an OBJ with UVs, every chart with vertices of its own.
Blender, when installed, imports that OBJ headless and packs the same charts
with uv.pack_islands (margin 0, rotation allowed, as ours turns charts too),
which keeps their relative sizes.

The used share, computed the same way on both sides: the charts' total UV
area divided by the area of the bounding square of the packed layout, or of
the unit square when the layout lies inside it (both packers pack into the
unit square, so in practice it is the UV area the charts cover there).
Printed: both shares and the ratio ours / Blender's (above 1: ours packs
tighter). Packing is deterministic, so each side runs once.

Usage: bench/peers/uv_pack_share.py [--bench PATH]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CASES = ("sphere", "head")

BLENDER_SCRIPT = r"""
import bpy, bmesh, sys
from bpy_extras import bmesh_utils
path = sys.argv[-1]
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o, do_unlink=True)
bpy.ops.wm.obj_import(filepath=path)
obj = bpy.context.selected_objects[0]
bpy.context.view_layer.objects.active = obj
bpy.ops.object.mode_set(mode='EDIT')
bpy.ops.mesh.select_all(action='SELECT')
bpy.ops.uv.select_all(action='SELECT')
bpy.ops.uv.pack_islands(rotate=True, margin=0.0)
bm = bmesh.from_edit_mesh(obj.data)
uv = bm.loops.layers.uv.active
islands = len(bmesh_utils.bmesh_linked_uv_islands(bm, uv))
area = 0.0
lo, hi = [1e30, 1e30], [-1e30, -1e30]
for f in bm.faces:
    pts = [l[uv].uv for l in f.loops]
    for k in range(1, len(pts) - 1):
        a, b, c = pts[0], pts[k], pts[k + 1]
        area += abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2
    for p in pts:
        lo = [min(lo[0], p.x), min(lo[1], p.y)]
        hi = [max(hi[0], p.x), max(hi[1], p.y)]
inside = lo[0] >= 0 and lo[1] >= 0 and hi[0] <= 1 and hi[1] <= 1
side = 1.0 if inside else max(hi[0] - lo[0], hi[1] - lo[1])
print("QUIL_PACK_SHARE %.6f %d" % (area / (side * side) if side > 0 else 0.0, islands))
"""


def ours(bench, dump):
    env = dict(os.environ, QUIL_BENCH_DUMP=dump)
    out = subprocess.run([bench, "--benchmark_filter=BM_PackShare", "--benchmark_format=json"], env=env,
                         capture_output=True, text=True, check=True).stdout
    found = {}
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"uv_pack_share: {b['name']}: {b.get('error_message', 'the benchmark failed')}")
        for case in CASES:
            if b["name"].startswith(f"BM_PackShare/{case}/"):
                found[case] = (b["used_share"], int(b["charts"]))
    missing = [c for c in CASES if c not in found]
    if missing:
        sys.exit(f"uv_pack_share: the benchmark printed no share for {', '.join(missing)}")
    return found


def theirs(blender, obj, work):
    script = os.path.join(work, "pack.py")
    with open(script, "w") as f:
        f.write(BLENDER_SCRIPT)
    out = subprocess.run([blender, "-b", "--factory-startup", "--python", script, "--", obj],
                         capture_output=True, text=True).stdout
    m = re.search(r"QUIL_PACK_SHARE ([0-9.]+) (\d+)", out)
    if not m:
        sys.exit("uv_pack_share: Blender's packing gave no result:\n" + out[-2000:])
    return float(m.group(1)), int(m.group(2))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "uv_pack", "bench_uv_pack"))
    args = ap.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit(f"uv_pack_share: no benchmark program at {args.bench} (scripts/bench builds it)")
    blender = shutil.which("blender")
    work = tempfile.mkdtemp(prefix="uv_pack_peer.")
    try:
        mine = ours(args.bench, work)
        for case in CASES:
            share, charts = mine[case]
            line = f"pack {case} ({charts} charts): used share ours {share:.3f}"
            if blender:
                peer, islands = theirs(blender, os.path.join(work, f"pack_{case}.obj"), work)
                if islands != charts:
                    sys.exit(f"uv_pack_share: Blender read {islands} islands where ours packed {charts}")
                line += f", Blender {peer:.3f}; ratio ours/Blender {share / peer if peer > 0 else float('inf'):.2f}"
            else:
                line += "; Blender not installed (scripts/setup --peers): no ratio"
            print(line, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
