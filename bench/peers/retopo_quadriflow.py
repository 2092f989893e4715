#!/usr/bin/env python3
"""The edge-loop friendly retopology side by side with Blender's QuadriFlow.

Runs the retopology benchmark (build/bench/autoretopo_crossfield, 8 workers,
no symmetry) on its cases: two UV spheres (250 x 201 and 320 x 160)
and a head of about 100,000 triangles each, 5000 polygons wanted, the
polygonised ellipsoid with a ridge (about 180,000 triangles), 3000 wanted,
a rocky and a bumpy sphere, a rock of hard noise with sharp creases (about 150,000 triangles
each) and a torus knot (about 120,000),
5000 wanted; the 320 x 160 sphere on request.
QUIL_BENCH_DUMP makes the benchmark write each input surface as OBJ once and
read all but the ellipsoid back from that file; Blender (headless) imports the same OBJ and
remeshes it with QuadriFlow to the same face count. Our side runs --repeats
times, QuadriFlow --peer-repeats times (once by default); printed per case:
the mean times, their ratio (ours / QuadriFlow) with the range of our single
runs, and both results' face count, quad share and four-edge vertex share.

Usage: bench/peers/retopo_quadriflow.py [--repeats 2] [--peer-repeats 1] [--bench PATH] [--cases sphere,sphere320,head,ellipsoid,rocky,hardrock,bumpy,knot]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

BLENDER_SCRIPT = r"""
import bpy, sys, time
path, target = sys.argv[-2], int(sys.argv[-1])
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o, do_unlink=True)
bpy.ops.wm.obj_import(filepath=path)
obj = bpy.context.selected_objects[0]
bpy.context.view_layer.objects.active = obj
# QuadriFlow asks for a manifold, consistently wound mesh: the written
# surface's coincident points are merged first (not timed).
bpy.ops.object.mode_set(mode='EDIT')
bpy.ops.mesh.select_all(action='SELECT')
bpy.ops.mesh.remove_doubles(threshold=1e-4)
bpy.ops.mesh.normals_make_consistent(inside=False)
bpy.ops.object.mode_set(mode='OBJECT')
start = time.perf_counter()
bpy.ops.object.quadriflow_remesh(target_faces=target, use_mesh_symmetry=False, use_preserve_sharp=False,
                                 use_preserve_boundary=False, smooth_normals=False, mode='FACES')
seconds = time.perf_counter() - start
mesh = bpy.context.view_layer.objects.active.data
faces = len(mesh.polygons)
quads = sum(1 for p in mesh.polygons if len(p.vertices) == 4)
valence = [0] * len(mesh.vertices)
for e in mesh.edges:
    valence[e.vertices[0]] += 1
    valence[e.vertices[1]] += 1
four = sum(1 for v in valence if v == 4)
print("QUADRIFLOW %.3f %d %.2f %.2f" % (seconds, faces, 100.0 * quads / max(faces, 1), 100.0 * four / max(len(valence), 1)))
import os
if os.environ.get("QUIL_QUADRIFLOW_OUT"):
    # The result, for the caller to measure (the axes turned back as imported).
    bpy.ops.wm.obj_export(filepath=os.environ["QUIL_QUADRIFLOW_OUT"], export_selected_objects=False,
                          export_materials=False, export_uv=False, export_normals=False)
"""


# Case: the benchmark's filter and the polygon count wanted.
CASES = {
    "sphere": ("BM_RetopoSphere/8", 5000),
    "sphere320": ("BM_RetopoSphere320/8", 5000),
    "head": ("BM_RetopoHead/8", 5000),
    "ellipsoid": ("BM_CrossFieldRetopology/8/-1/0", 3000),
    "rocky": ("BM_RetopoRockySphere/8", 5000),
    "hardrock": ("BM_RetopoHardNoiseRock/8", 5000),
    "bumpy": ("BM_RetopoBumpySphere/8", 5000),
    "knot": ("BM_RetopoTorusKnot/8", 5000),
}


def ours(bench, work, case):
    env = dict(os.environ, QUIL_BENCH_DUMP=work)
    out = subprocess.run([bench, "--benchmark_filter=" + CASES[case][0] + "/"], env=env,
                         capture_output=True, text=True, check=True).stdout
    stage = re.search(r"Quadrangulation : ([0-9.]+)", out)
    figures = re.search(r"faces (\d+), quads ([0-9.]+) %.*four-edge vertices ([0-9.]+) %", out)
    if not stage or not figures:
        sys.exit("retopo_quadriflow: the benchmark printed no stage time or figures:\n" + out)
    return float(stage.group(1)) / 1000.0, int(figures.group(1)), float(figures.group(2)), float(figures.group(3))


def theirs(blender, obj, target, work):
    script = os.path.join(work, "quadriflow.py")
    with open(script, "w") as f:
        f.write(BLENDER_SCRIPT)
    out = subprocess.run([blender, "-b", "--factory-startup", "--python", script, "--", obj, str(target)],
                         capture_output=True, text=True).stdout
    m = re.search(r"QUADRIFLOW ([0-9.]+) (\d+) ([0-9.]+) ([0-9.]+)", out)
    if not m:
        sys.exit("retopo_quadriflow: Blender's QuadriFlow gave no result:\n" + out[-2000:])
    result = float(m.group(1)), int(m.group(2)), float(m.group(3)), float(m.group(4))
    if result[2] < 50:
        # The operator refused (its poll failed) and left the triangles.
        sys.exit("retopo_quadriflow: Blender's QuadriFlow left the mesh as it was:\n" + out[-2000:])
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=2)
    ap.add_argument("--peer-repeats", type=int, default=1)
    ap.add_argument("--cases", default="sphere,head,ellipsoid,rocky,hardrock,bumpy,knot")
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "autoretopo_crossfield",
                                                    "bench_autoretopo_crossfield"))
    args = ap.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit(f"retopo_quadriflow: no benchmark program at {args.bench} (scripts/bench builds it)")
    blender = shutil.which("blender")
    work = tempfile.mkdtemp(prefix="retopo_peer.")
    try:
        for case in args.cases.split(","):
            if case not in CASES:
                sys.exit(f"retopo_quadriflow: no case {case!r} (sphere, sphere320, head, ellipsoid, rocky, hardrock, bumpy, knot)")
            obj = os.path.join(work, case + ".obj")
            a = [ours(args.bench, work, case) for _ in range(args.repeats)]
            b = [theirs(blender, obj, CASES[case][1], work) for _ in range(args.peer_repeats)] if blender else []
            mean = sum(r[0] for r in a) / len(a)
            line = (f"{case}: ours {mean:.2f} s (range {min(r[0] for r in a):.2f} .. {max(r[0] for r in a):.2f}), "
                    f"{a[-1][1]} faces, quads {a[-1][2]:.1f} %, four-edge vertices {a[-1][3]:.1f} %")
            if b:
                peer = sum(r[0] for r in b) / len(b)
                line += (f"; QuadriFlow {peer:.2f} s, {b[-1][1]} faces, quads {b[-1][2]:.1f} %, four-edge vertices "
                         f"{b[-1][3]:.1f} %; ratio {mean / peer:.2f} (our single runs {min(r[0] for r in a) / peer:.2f}"
                         f" .. {max(r[0] for r in a) / peer:.2f})")
            else:
                line += "; Blender not installed (scripts/setup --peers): no ratio"
            print(line, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
