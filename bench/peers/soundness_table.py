#!/usr/bin/env python3
"""Soundness and speed beside the peers, every row in one run: one table.

Builds nothing: it takes a build folder (--build, default build/) holding
bench/mesh_boolean/bench_mesh_boolean, bench/autoretopo_crossfield/
bench_autoretopo_crossfield, bench/scene_io/bench_scene_io and
bench/main_road/bench_main_road (scripts/bench builds them all).

The inputs are made in Blender (headless), not by our own code: Suzanne
subdivided twice and voxel-remeshed closed at about 157,000 triangles, a
rocky sphere (a UV sphere of 388 x 194 displaced by hard cloud noise), a
torus, a rock (a geodesic sphere displaced the same way), geodesic spheres,
a small torus and a capped cylinder of 256 sides standing through its tube,
two 2 x 2 x 0.02 plates sharing their top and bottom planes, two flat boxes
of 8 x 8 quads a face sharing theirs, a cube and its copy moved by half its
size, a box and a box sharing its top, UV spheres of 64 x 32 and 32 x 16
(the latter of radius 0.5, and 100 times that); rows at 1000 and 0.001
times the size besides. The retopology's bumpy sphere is the retopology
benchmark's own (written out by it, QUIL_BENCH_DUMP).

Rows, each checked before it is timed; the checks are the peers':
- booleans: ours (scene::BuildBoolean, through the mesh boolean benchmark's
  file cases), CGAL's corefinement (exact predicates) and Manifold
  (manifold-3d in node, its operands' building not timed). Checked: our
  result closed; self-intersecting triangle pairs by CGAL's
  self_intersections in ours, in each operand, in CGAL's and Manifold's
  results; our volume against the volume of CGAL's corefinement with exact
  constructions (relative error); on the rows of axis-aligned boxes, every
  result triangle in one of the operands' planes. Goal: closed, no crossing
  the operands do not bring, volume within 1e-9, time <= 1.0 x Manifold.
- retopology: ours (the retopology benchmark's file case, 4 workers, the
  mesh in its file's units) and Blender's QuadriFlow on the same OBJ, to
  5000 polygons (2000 for the 64 x 32 sphere, 500 for the small one).
  Checked by the benchmark before its time counts: the result covers the
  input, has the wanted count within 15 % and no folded face. Goal:
  four-edge vertices >= 98 % and time <= 1.0 x QuadriFlow; the small sphere
  ends in seconds with the same result as the sphere scaled 100 times.
- the dab and the painted scene's save and reopen, against Blender, through
  bench/peers/paint_stroke.py and bench/peers/scene_save_open.py (their own
  checks first). Goals: dab <= 1.0 x Blender (both figures), save and reopen
  <= 3 x Blender.

Both sides run on the same processors (--cpus, default 0-3: this process
pins itself there, and every program it starts inherits that), rounds
alternating ours and the peers', --rounds of them (3); the figures are the
medians. A check that fails is printed in the table and makes the exit
status 1; a row off its goal of speed or of four-edge vertices does not.

Blender's rock and Suzanne come out a few float steps apart from run to run
(its modifiers evaluate on threads), so their rows' figures move a little
between runs; --keep keeps a run's inputs. bench/peers/inputs/unit32x16.obj
is the small sphere of one run, kept because our retopology strays 0.99 % of
the diagonal from it at 500 polygons (QuadriFlow 0.45 %).

Usage: bench/peers/soundness_table.py [--build DIR] [--cpus 0-3] [--rounds 3]
       [--only booleans,retopo,paint,scene] [--keep DIR] [--out FILE]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)

import paint_stroke  # noqa: E402
import retopo_quadriflow  # noqa: E402
import scene_save_open  # noqa: E402

BLENDER_INPUTS = r"""
import bpy, bmesh, sys, struct, math, os
from mathutils import Matrix, Vector

out = sys.argv[-1]
os.makedirs(out, exist_ok=True)


def clear():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    for m in list(bpy.data.meshes):
        bpy.data.meshes.remove(m)


def triangles_of(obj, transform=Matrix.Identity(4)):
    # The object's evaluated mesh, triangulated, in world coordinates.
    dg = bpy.context.evaluated_depsgraph_get()
    me = obj.evaluated_get(dg).to_mesh()
    bm = bmesh.new()
    bm.from_mesh(me)
    bmesh.ops.triangulate(bm, faces=bm.faces[:], quad_method='BEAUTY', ngon_method='BEAUTY')
    bm.verts.index_update()
    m = transform @ obj.matrix_world
    verts = [tuple(m @ v.co) for v in bm.verts]
    tris = [tuple(v.index for v in f.verts) for f in bm.faces]
    # One order whatever order the triangulation hands its triangles out in
    # (it varies between runs): each from its smallest corner, winding kept,
    # then sorted, so that every run gets the very same file.
    tris = sorted(t[t.index(min(t)):] + t[:t.index(min(t))] for t in tris)
    bm.free()
    obj.evaluated_get(dg).to_mesh_clear()
    return verts, tris


def snap(mesh, step):
    # Axis-aligned boxes: every coordinate on its lattice value, so that
    # shared planes are shared exactly.
    verts, tris = mesh
    return [tuple(round(c / step) * step for c in v) for v in verts], tris


def moved(mesh, d):
    verts, tris = mesh
    return [tuple(c + e for c, e in zip(v, d)) for v in verts], tris


def scaled(mesh, s):
    verts, tris = mesh
    return [tuple(c * s for c in v) for v in verts], tris


def turned_z(mesh, degrees):
    verts, tris = mesh
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    return [(c * x - s * y, s * x + c * y, z) for x, y, z in verts], tris


def pack(mesh):
    verts, tris = mesh
    b = bytearray(struct.pack('<II', len(verts), len(tris)))
    for v in verts:
        b += struct.pack('<3f', *v)
    for t in tris:
        b += struct.pack('<3I', *t)
    return bytes(b)


def write_pair(name, a, b):
    with open(os.path.join(out, name + '.ops'), 'wb') as f:
        f.write(pack(a) + pack(b))
    print('QUIL_INPUT', name, len(a[1]), len(b[1]))


def write_obj(name, mesh):
    verts, tris = mesh
    # Each coordinate as the float it is stored as, digits enough to read it
    # back bit for bit.
    fl = lambda c: struct.unpack('<f', struct.pack('<f', c))[0]
    with open(os.path.join(out, name + '.obj'), 'w') as f:
        for v in verts:
            f.write('v %.9g %.9g %.9g\n' % tuple(fl(c) for c in v))
        for t in tris:
            f.write('f %d %d %d\n' % (t[0] + 1, t[1] + 1, t[2] + 1))
    print('QUIL_INPUT', name, len(tris))


def apply_all(obj):
    bpy.context.view_layer.objects.active = obj
    for mod in list(obj.modifiers):
        bpy.ops.object.modifier_apply(modifier=mod.name)


def displaced(obj, strength, size, seed):
    tex = bpy.data.textures.new('rock%d' % seed, type='CLOUDS')
    tex.noise_scale = size
    tex.noise_depth = 3
    tex.noise_type = 'HARD_NOISE'
    mod = obj.modifiers.new('displace', 'DISPLACE')
    mod.texture = tex
    mod.texture_coords = 'GLOBAL'
    mod.strength = strength
    mod.mid_level = 0.5
    obj.location = Vector((seed * 7.0, 3.0, 0)) # the texture's coordinates differ by seed
    mesh = triangles_of(obj, Matrix.Translation(-obj.location))
    obj.location = Vector((0, 0, 0))
    return mesh


def suzanne(target_triangles):
    # Suzanne subdivided twice, then remeshed into one closed surface at the
    # voxel size that gives about the wanted triangles.
    size = 0.02
    mesh = None
    for _ in range(4):
        clear()
        bpy.ops.mesh.primitive_monkey_add(size=2)
        obj = bpy.context.object
        mod = obj.modifiers.new('subsurf', 'SUBSURF')
        mod.levels = 2
        apply_all(obj)
        obj.data.remesh_voxel_size = size
        obj.data.remesh_voxel_adaptivity = 0
        bpy.ops.object.voxel_remesh()
        mesh = triangles_of(obj)
        n = len(mesh[1])
        if abs(n - target_triangles) < 0.02 * target_triangles:
            break
        size *= math.sqrt(n / target_triangles)
    return mesh


def uv_sphere(segments, rings, radius):
    clear()
    bpy.ops.mesh.primitive_uv_sphere_add(segments=segments, ring_count=rings, radius=radius)
    return triangles_of(bpy.context.object)


def ico_sphere(subdivisions, radius):
    clear()
    bpy.ops.mesh.primitive_ico_sphere_add(subdivisions=subdivisions, radius=radius)
    return bpy.context.object


def torus(major, minor, major_segments, minor_segments):
    clear()
    bpy.ops.mesh.primitive_torus_add(major_radius=major, minor_radius=minor, major_segments=major_segments,
                                     minor_segments=minor_segments)
    return triangles_of(bpy.context.object)


def cylinder(sides, radius, x, y, z0, z1):
    clear()
    bpy.ops.mesh.primitive_cylinder_add(vertices=sides, radius=radius, depth=z1 - z0, end_fill_type='TRIFAN',
                                        location=(x, y, (z0 + z1) / 2))
    return triangles_of(bpy.context.object)


def box(lo, hi, cuts, step):
    clear()
    bpy.ops.mesh.primitive_cube_add(size=2)
    obj = bpy.context.object
    if cuts:
        bpy.ops.object.mode_set(mode='EDIT')
        bpy.ops.mesh.select_all(action='SELECT')
        bpy.ops.mesh.subdivide(number_cuts=cuts)
        bpy.ops.object.mode_set(mode='OBJECT')
    obj.scale = [(h - l) / 2 for l, h in zip(lo, hi)]
    obj.location = [(h + l) / 2 for l, h in zip(lo, hi)]
    return snap(triangles_of(obj), step)


# ---- booleans
tor = torus(1.0, 0.35, 192, 96)
rock = displaced(ico_sphere(7, 0.5), 0.12, 0.35, 1)
rock = moved(rock, (1.0, 0.1, 0.3))
write_pair('torus_minus_rock', tor, rock)
write_pair('torus_and_rock', tor, rock)
write_pair('torus_minus_rock_x1000', scaled(tor, 1000.0), scaled(rock, 1000.0))
write_pair('torus_minus_rock_x0001', scaled(tor, 0.001), scaled(rock, 0.001))

ga = triangles_of(ico_sphere(7, 1.0))
gb = moved(triangles_of(ico_sphere(7, 0.85)), (0.71, 0.23, 0.17))
write_pair('geodesic_union', ga, gb)

small_torus = torus(0.35, 0.12, 256, 128)
write_pair('torus_union_cylinder', small_torus, cylinder(256, 0.08, 0.33, 0.02, -0.3, 0.32))

plate = box((-1, -1, -0.01), (1, 1, 0.01), 0, 0.01)
write_pair('plates_union', plate, moved(plate, (0.5, 0.5, 0.0)))
write_pair('plates_union_x0001', scaled(plate, 0.001), scaled(moved(plate, (0.5, 0.5, 0.0)), 0.001))
flat = box((-0.8, -0.5, -0.1), (0.8, 0.5, 0.1), 7, 0.025)
write_pair('flat_boxes_union', flat, box((0.0, -0.2, -0.1), (1.6, 0.8, 0.1), 7, 0.025))
cube = box((0, 0, 0), (1, 1, 1), 3, 0.25)
write_pair('cube_union_half_moved', cube, moved(cube, (0.5, 0.0, 0.0)))
write_pair('box_minus_box_sharing_top', box((0, 0, 0), (1, 1, 1), 0, 0.25),
           box((0.25, 0.25, 0.5), (0.75, 0.75, 1.0), 0, 0.25))

suz = suzanne(157000)
write_pair('suzanne_union_turned', suz, turned_z(suz, 25.0))

# ---- retopology
write_obj('suzanne157k', suz)
clear()
bpy.ops.mesh.primitive_uv_sphere_add(segments=388, ring_count=194, radius=1.0)
write_obj('rocky', displaced(bpy.context.object, 0.25, 0.35, 2))
write_obj('uv64x32', uv_sphere(64, 32, 1.0))
# One mesh written twice, so that the two differ in nothing but scale.
small = uv_sphere(32, 16, 0.5)
write_obj('unit32x16', small)
write_obj('unit32x16_x100', scaled(small, 100.0))
print('QUIL_OK')
"""

# Boolean rows: label, operands file, operation, whether its operands are
# axis-aligned boxes (every result triangle must then lie in one of their
# planes).
BOOLEAN_ROWS = [
    ("boolean, torus − rock", "torus_minus_rock", "difference", False),
    ("boolean, geodesic spheres ∪", "geodesic_union", "union", False),
    ("boolean, torus ∪ capped cylinder", "torus_union_cylinder", "union", False),
    ("boolean, 2 × 2 × 0.02 plates sharing top and bottom ∪", "plates_union", "union", True),
    ("boolean, two flat boxes ∪", "flat_boxes_union", "union", True),
    ("boolean, Suzanne 157 k ∪ itself turned 25°", "suzanne_union_turned", "union", False),
    ("boolean, torus ∩ rock (own)", "torus_and_rock", "intersection", False),
    ("boolean, torus − rock × 1000 (own)", "torus_minus_rock_x1000", "difference", False),
    ("boolean, torus − rock × 0.001 (own)", "torus_minus_rock_x0001", "difference", False),
    ("boolean, plates ∪ × 0.001 (own)", "plates_union_x0001", "union", True),
    ("boolean, cube ∪ its copy moved by half (own)", "cube_union_half_moved", "union", True),
    ("boolean, box − box sharing its top (own)", "box_minus_box_sharing_top", "difference", True),
]

# Retopology rows: label, input OBJ (in the inputs folder), polygons wanted.
RETOPO_ROWS = [
    ("retopology → 5000, rocky sphere", "rocky", 5000),
    ("retopology → 5000, Suzanne 157 k", "suzanne157k", 5000),
    ("retopology → 2000, UV sphere 64 × 32", "uv64x32", 2000),
    ("retopology → 5000, the benchmark's bumpy sphere", "bumpy", 5000),
    ("retopology → 500, UV sphere 32 × 16 of radius 0.5, its file's units", "unit32x16", 500),
]
SCALED_TWIN = ("unit32x16", "unit32x16_x100")

TIMEOUT = 600  # seconds for any one program; the small sphere's retopology gets 60


class Failed(Exception):
    pass


def run(argv, env=None, timeout=TIMEOUT):
    try:
        done = subprocess.run(argv, env=dict(os.environ, **(env or {})), capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failed(f"did not end in {timeout} s")
    if done.returncode != 0:
        raise Failed(f"exit status {done.returncode}: " + (done.stdout + done.stderr)[-600:].replace("\n", " | "))
    return done.stdout


def median(values):
    return statistics.median(values) if values else None


def make_inputs(blender, folder):
    script = os.path.join(folder, "make_inputs.py")
    with open(script, "w") as f:
        f.write(BLENDER_INPUTS)
    out = run([blender, "-b", "--factory-startup", "--python", script, "--", folder])
    if "QUIL_OK" not in out:
        raise Failed("Blender made no inputs: " + out[-2000:])
    return [line.split()[1:] for line in out.splitlines() if line.startswith("QUIL_INPUT")]


# ---- booleans

def bench_json(out):
    return json.loads(out[out.index("{"):])["benchmarks"]


def boolean_ms(program, ops, op, case):
    env = {"QUIL_BENCH_OPERANDS": ops, "QUIL_BENCH_OPERATION": op}
    out = run([program, "--benchmark_filter=^" + case + "$|^" + case + "/", "--benchmark_format=json"], env)
    benches = bench_json(out)
    if not benches or benches[0].get("error_occurred"):
        raise Failed(benches[0].get("error_message", "no result") if benches else "no result")
    scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[benches[0]["time_unit"]]
    return benches[0]["real_time"] * scale


def manifold_ms(ops, op, result=None):
    argv = ["node", os.path.join(HERE, "manifold_boolean.mjs"), ops, op, "2"] + ([result] if result else [])
    out = run(argv)
    times = [float(m.group(1)) for m in re.finditer(r"^ms ([0-9.]+)", out, re.M)]
    if not times:
        raise Failed("Manifold gave no time: " + out[-400:])
    return times[-1]  # the second run, warm as ours is


def boolean_checks(program, ops, op, manifold_result):
    env = {"QUIL_BENCH_OPERANDS": ops, "QUIL_BENCH_OPERATION": op}
    if manifold_result:
        env["QUIL_BENCH_PEER_RESULT"] = manifold_result
    out = run([program, "--benchmark_filter=^BM_FileCheck"], env)
    values = {}
    for line in out.splitlines():
        if line.startswith("SOUND "):
            _, key, value = line.split()
            values[key] = float(value)
    return values


def boolean_rows(build, inputs, rounds, log):
    program = os.path.join(build, "bench", "mesh_boolean", "bench_mesh_boolean")
    rows = []
    for label, name, op, boxes in BOOLEAN_ROWS:
        ops = os.path.join(inputs, name + ".ops")
        row = {"row": label, "kind": "boolean", "problems": [], "notes": []}
        rows.append(row)
        try:
            mres = os.path.join(inputs, name + ".manifold")
            manifold_ok = True
            try:
                manifold_ms(ops, op, mres)
            except Failed as e:
                manifold_ok = False
                row["notes"].append("Manifold: " + str(e)[:200])
            c = boolean_checks(program, ops, op, mres if manifold_ok else None)
            row["checks"] = c
            log(f"{label}: checks {c}")
            if c.get("ours_built") != 1:
                row["problems"].append("our boolean gave up")
            if c.get("ours_open_edges", 1) != 0:
                row["problems"].append(f"{int(c.get('ours_open_edges', -1))} open edges")
            brought = max(c.get("a_crossings", 0), c.get("b_crossings", 0), c.get("cgal_crossings", 0))
            if c.get("ours_crossings", 0) > brought:
                row["problems"].append(f"{int(c['ours_crossings'])} crossing pairs (operands "
                                       f"{int(c.get('a_crossings', 0))} / {int(c.get('b_crossings', 0))}, "
                                       f"CGAL's {int(c.get('cgal_crossings', 0))})")
            if "cgal_volume" in c and "ours_volume" in c:
                err = abs(c["ours_volume"] - c["cgal_volume"]) / abs(c["cgal_volume"])
                row["volume_error"] = err
                if "cgal_float_volume" in c:
                    row["volume_floor"] = abs(c["cgal_float_volume"] - c["cgal_volume"]) / abs(c["cgal_volume"])
                if err > 1e-9:
                    row["problems"].append(f"volume {err:.1e} off CGAL's exact")
            else:
                row["problems"].append("no exact volume to judge by")
            if boxes and c.get("ours_off_axis_plane_triangles", 0) > 0:
                row["problems"].append(f"{int(c['ours_off_axis_plane_triangles'])} triangles off the operands' planes")
            ours, cgal, mani = [], [], []
            for _ in range(rounds):
                ours.append(boolean_ms(program, ops, op, "BM_FileOurs"))
                try:
                    cgal.append(boolean_ms(program, ops, op, "BM_FileCgal"))
                except Failed as e:
                    row["notes"].append("CGAL: " + str(e)[:200])
                if manifold_ok:
                    mani.append(manifold_ms(ops, op))
            row["ours"], row["cgal"], row["manifold"] = median(ours), median(cgal), median(mani)
            log(f"{label}: ours {ours} CGAL {cgal} Manifold {mani}")
        except Failed as e:
            row["problems"].append("failed: " + str(e)[:300])
            log(f"{label}: {e}")
    return rows


# ---- retopology

def ours_retopo(program, obj, wanted, timeout):
    env = {"QUIL_BENCH_RETOPO_FILE": obj, "QUIL_BENCH_RETOPO_WANTED": str(wanted), "QUIL_BENCH_RETOPO_WORKERS": "4"}
    out = run([program, "--benchmark_filter=^BM_RetopoFile"], env, timeout)
    stage = re.search(r"Quadrangulation : ([0-9.]+)", out)
    figures = re.search(r"faces (\d+), quads ([0-9.]+) %.*four-edge vertices ([0-9.]+) %.*result ([0-9a-f]{8})", out)
    if not stage or not figures:
        raise Failed("no result: " + out[-500:].replace("\n", " | "))
    # A result that fails the benchmark's check (coverage, count, folds) is
    # still timed and its figures shown; the check's failure goes with it.
    failed = re.search(r"ERROR OCCURRED: '([^']*)'", out)
    cover = re.search(r"input to result ([0-9.]+) %, result to input ([0-9.]+) %", out)
    note = (failed.group(1) + (f" (largest distances {cover.group(1)} % / {cover.group(2)} % of the diagonal)"
                               if cover else "")) if failed else ""
    return (float(stage.group(1)) / 1000.0, int(figures.group(1)), float(figures.group(2)), float(figures.group(3)),
            note, float(cover.group(1)) if cover else None, float(cover.group(2)) if cover else None)


def measure_other(program, obj, result):
    # Another tool's result measured against the input by our benchmark's
    # yardstick: the largest distances either way, in % of the diagonal.
    env = {"QUIL_BENCH_RETOPO_FILE": obj, "QUIL_BENCH_RETOPO_MEASURE": result}
    out = run([program, "--benchmark_filter=^BM_RetopoFile"], env)
    m = re.search(r"measured: faces (\d+), largest distance input to result ([0-9.]+) %, result to input ([0-9.]+) %"
                  r".*folded edges (\d+)", out)
    if not m:
        raise Failed("the peer's result was not measured: " + out[-300:])
    return float(m.group(2)), float(m.group(3)), int(m.group(4))


def quadriflow(blender, obj, wanted, work):
    try:
        return retopo_quadriflow.theirs(blender, obj, wanted, work)
    except SystemExit as e:
        raise Failed(str(e)[:300])


def retopo_rows(build, inputs, blender, rounds, log):
    program = os.path.join(build, "bench", "autoretopo_crossfield", "bench_autoretopo_crossfield")
    rows = []
    # The benchmark's own bumpy sphere, written out by its own case.
    if not os.path.exists(os.path.join(inputs, "bumpy.obj")):
        try:
            run([program, "--benchmark_filter=^BM_RetopoBumpySphere/"], {"QUIL_BENCH_DUMP": inputs})
        except Failed as e:
            log(f"bumpy sphere: {e}")
    for label, name, wanted in RETOPO_ROWS:
        obj = os.path.join(inputs, name + ".obj")
        row = {"row": label, "kind": "retopo", "problems": [], "notes": [], "wanted": wanted}
        rows.append(row)
        timeout = 60 if name == SCALED_TWIN[0] else TIMEOUT
        try:
            ours, theirs = [], []
            exported = os.path.join(inputs, name + ".quadriflow.obj")
            for k in range(rounds):
                ours.append(ours_retopo(program, obj, wanted, timeout))
                if k == rounds - 1:
                    os.environ["QUIL_QUADRIFLOW_OUT"] = exported
                try:
                    theirs.append(quadriflow(blender, obj, wanted, inputs))
                except Failed as e:
                    row["notes"].append("QuadriFlow: " + str(e)[:200])
                finally:
                    os.environ.pop("QUIL_QUADRIFLOW_OUT", None)
            if os.path.exists(exported):
                try:
                    row["peer_cover"] = measure_other(program, obj, exported)
                except Failed as e:
                    row["notes"].append(str(e)[:200])
            row["ours"] = median([r[0] for r in ours])
            row["ours_figures"] = ours[-1]
            if theirs:
                row["peer"] = median([r[0] for r in theirs])
                row["peer_figures"] = theirs[-1]
            log(f"{label}: ours {ours} QuadriFlow {theirs}")
            for r in ours:
                if r[4] and r[4] not in row["problems"]:
                    row["problems"].append(r[4])
            if ours[-1][3] < 98.0:
                row["problems"].append(f"four-edge vertices {ours[-1][3]:.1f} %")
            if name == SCALED_TWIN[0]:
                twin = ours_retopo(program, os.path.join(inputs, SCALED_TWIN[1] + ".obj"), wanted, timeout)
                row["twin"] = twin
                if twin[1:4] != ours[-1][1:4]:
                    row["problems"].append(f"scaled × 100 gives another result: {twin[1]} faces, "
                                           f"four-edge {twin[3]:.1f} % (unit: {ours[-1][1]}, {ours[-1][3]:.1f} %)")
        except Failed as e:
            row["problems"].append("failed: " + str(e)[:300])
            log(f"{label}: {e}")
    return rows


# ---- the dab, the save and the reopen

def paint_rows(build, blender, rounds, log):
    program = os.path.join(build, "bench", "main_road", "bench_main_road")
    label = "dab, 64 texels, 1 M-quad sheet (stroke / 100; one more dab)"
    row = {"row": label, "kind": "dab", "problems": [], "notes": []}
    try:
        # Both sides timed as Blender's paint operator is: strokes of 1 and
        # of 100 dabs, press to undo step, no frame drawn between the dabs.
        ours, ours_added, whole, added = [], [], [], []
        with tempfile.TemporaryDirectory(prefix="quil_sound_paint_") as folder:
            for _ in range(rounds):
                figures = paint_stroke.ours(program)
                ours.append(figures["whole"] * 1000)
                ours_added.append(figures["added"] * 1000)
                for t1, tn in paint_stroke.theirs(blender, folder, 1):
                    whole.append(tn / 100 * 1000)
                    added.append((tn - t1) / 99 * 1000)
        row["ours"], row["ours_added"] = median(ours), median(ours_added)
        row["peer"], row["peer_added"] = median(whole), median(added)
        log(f"dab: ours stroke/100 {ours} one more dab {ours_added}; Blender stroke/100 {whole} one more dab {added}")
    except (Failed, RuntimeError, subprocess.CalledProcessError) as e:
        row["problems"].append("failed: " + str(e)[:300])
    return [row]


def scene_rows(build, blender, rounds, log):
    program = os.path.join(build, "bench", "scene_io", "bench_scene_io")
    save = {"row": "save, painted 1 M-quad scene (Blender packs the same image)", "kind": "save", "problems": [],
            "notes": []}
    reopen = {"row": "reopen, painted 1 M-quad scene", "kind": "reopen", "problems": [], "notes": []}
    try:
        ours, theirs = [], []
        with tempfile.TemporaryDirectory(prefix="quil_sound_blend_") as folder:
            path = os.path.join(folder, "grid.blend")
            for _ in range(rounds):
                ours.append(scene_save_open.ours(program, ""))
                theirs.append(scene_save_open.theirs(blender, path, ""))
        save["ours"], save["peer"] = median([r[0] for r in ours]), median([r[0] for r in theirs])
        reopen["ours"], reopen["peer"] = median([r[1] for r in ours]), median([r[1] for r in theirs])
        log(f"save/reopen: ours {ours} Blender {[r[:2] for r in theirs]}")
    except (Failed, RuntimeError, subprocess.CalledProcessError) as e:
        for r in (save, reopen):
            r["problems"].append("failed: " + str(e)[:300])
    return [save, reopen]


# ---- the table

def fmt_ms(v):
    return "—" if v is None else (f"{v:.0f} ms" if v >= 100 else f"{v:.1f} ms" if v >= 10 else f"{v:.2f} ms")


def fmt_s(v):
    return "—" if v is None else f"{v:.2f} s" if v >= 0.1 else f"{v * 1000:.0f} ms"


def ratio(a, b):
    return None if a is None or not b else a / b


def fmt_ratio(r):
    return "—" if r is None else f"{r:.2f}"


def table_line(row):
    kind = row["kind"]
    problems = list(row["problems"])
    if kind == "boolean":
        c = row.get("checks", {})
        rm, rc = ratio(row.get("ours"), row.get("manifold")), ratio(row.get("ours"), row.get("cgal"))
        checks = (f"crossings ours {int(c.get('ours_crossings', -1))}, operands {int(c.get('a_crossings', -1))}/"
                  f"{int(c.get('b_crossings', -1))}, CGAL {int(c.get('cgal_crossings', -1))}, Manifold "
                  f"{int(c['manifold_crossings']) if 'manifold_crossings' in c else '—'}; open edges "
                  f"{int(c.get('ours_open_edges', -1))}; volume error "
                  + (f"{row['volume_error']:.1e}" if "volume_error" in row else "—")
                  + (f" (CGAL's exact result in floats: {row['volume_floor']:.1e})" if "volume_floor" in row else ""))
        speed_ok = rm is not None and rm <= 1.0
        if rm is not None and not speed_ok:
            problems.append(f"{rm:.2f} × Manifold")
        cells = [fmt_ms(row.get("ours")), f"CGAL {fmt_ms(row.get('cgal'))}, Manifold {fmt_ms(row.get('manifold'))}",
                 f"{fmt_ratio(rc)} / {fmt_ratio(rm)}", checks]
        met = not problems and speed_ok
    elif kind == "retopo":
        o, p = row.get("ours_figures"), row.get("peer_figures")
        r = ratio(row.get("ours"), row.get("peer"))
        checks = (f"four-edge ours {o[3]:.1f} %" if o else "four-edge ours —") + \
                 (f", QuadriFlow {p[3]:.1f} %" if p else "") + (f"; faces {o[1]} / {p[1]}" if o and p else "")
        if o and o[5] is not None:
            checks += f"; largest distances ours {o[5]:.2f} / {o[6]:.2f} %"
            if "peer_cover" in row:
                pc = row["peer_cover"]
                checks += f", QuadriFlow {pc[0]:.2f} / {pc[1]:.2f} % of the diagonal (either way)"
        if "twin" in row:
            t = row["twin"]
            checks += f"; × 100: {t[1]} faces, {t[3]:.1f} % in {fmt_s(t[0])}"
        if r is not None and r > 1.0:
            problems.append(f"{r:.2f} × QuadriFlow")
        cells = [fmt_s(row.get("ours")), f"QuadriFlow {fmt_s(row.get('peer'))}", fmt_ratio(r), checks]
        met = not problems and (r is not None or row.get("ours") is not None)
        if row["row"].find("radius 0.5") >= 0:
            met = met and row.get("ours") is not None and row["ours"] < 10
        elif r is None:
            met = False
    elif kind == "dab":
        r1, r2 = ratio(row.get("ours"), row.get("peer")), ratio(row.get("ours_added"), row.get("peer_added"))
        for r, what in ((r1, "stroke / 100"), (r2, "one more dab")):
            if r is not None and r > 1.0:
                problems.append(f"{r:.2f} × Blender's {what}")
        cells = [f"{fmt_ms(row.get('ours'))} (stroke / 100), {fmt_ms(row.get('ours_added'))} (one more dab)",
                 f"Blender {fmt_ms(row.get('peer'))} (stroke / 100), {fmt_ms(row.get('peer_added'))} (one more dab)",
                 f"{fmt_ratio(r1)} / {fmt_ratio(r2)}", "texels in the disc, none outside (both sides)"]
        met = not problems and r1 is not None
    else:
        r = ratio(row.get("ours"), row.get("peer"))
        if r is not None and r > 3.0:
            problems.append(f"{r:.2f} × Blender (goal 3)")
        cells = [fmt_s(row.get("ours")), f"Blender .blend {fmt_s(row.get('peer'))}", fmt_ratio(r),
                 "scene back equal (ours); image back pixel for pixel (Blender)"]
        met = not problems and r is not None
    notes = "; ".join(row.get("notes", []))
    goal = "yes" if met else ("**no**: " + "; ".join(problems) if problems else "**no**")
    if notes:
        goal += f" ({notes})"
    return "| " + " | ".join([row["row"]] + cells + [goal]) + " |"


def unsound(row):
    # A check that failed, not a goal of speed or regularity missed.
    return any(not re.search(r"× (Manifold|QuadriFlow|Blender)|^four-edge vertices", p) for p in row["problems"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--cpus", default="0-3", help="processors for both sides, as taskset -c takes them")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--only", default="booleans,retopo,paint,scene")
    ap.add_argument("--keep", default="", help="make the inputs in this folder and keep them")
    ap.add_argument("--out", default="", help="also write the table to this file")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    wanted = {
        "booleans": "bench/mesh_boolean/bench_mesh_boolean",
        "retopo": "bench/autoretopo_crossfield/bench_autoretopo_crossfield",
        "paint": "bench/main_road/bench_main_road",
        "scene": "bench/scene_io/bench_scene_io",
    }
    groups = [g for g in args.only.split(",") if g]
    for g in groups:
        if g not in wanted:
            sys.exit(f"soundness_table: no group {g!r} (booleans, retopo, paint, scene)")
        if not os.access(os.path.join(build, wanted[g]), os.X_OK):
            sys.exit(f"soundness_table: no {wanted[g]} in {build} (scripts/bench builds it)")
    blender = shutil.which("blender")
    if not blender or not shutil.which("node"):
        sys.exit("soundness_table: Blender and node are needed (scripts/setup --peers)")
    cpus = set()
    for part in args.cpus.split(","):
        lo, _, hi = part.partition("-")
        cpus.update(range(int(lo), int(hi or lo) + 1))
    os.sched_setaffinity(0, cpus)

    def log(text):
        print("  " + text, flush=True)

    folder = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="quil_soundness_")
    os.makedirs(folder, exist_ok=True)
    rows = []
    try:
        load0 = os.getloadavg()[0]
        log(f"inputs in {folder}: " + ", ".join(f"{n[0]} ({'/'.join(n[1:])} triangles)" for n in make_inputs(blender, folder)))
        if "booleans" in groups:
            rows += boolean_rows(build, folder, args.rounds, log)
        if "retopo" in groups:
            rows += retopo_rows(build, folder, blender, args.rounds, log)
        if "paint" in groups:
            rows += paint_rows(build, blender, args.rounds, log)
        if "scene" in groups:
            rows += scene_rows(build, blender, args.rounds, log)
        load1 = os.getloadavg()[0]
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    lines = [f"Both sides on processors {args.cpus}, medians of {args.rounds} alternating rounds; "
             f"load average {load0:.1f} at the start, {load1:.1f} at the end.", "",
             "| row | ours | peer(s) | ours/peer | checks (crossings, volume error, four-edge %) | goal met? |",
             "|---|---|---|---|---|---|"] + [table_line(r) for r in rows]
    text = "\n".join(lines)
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text + "\n")
    return 1 if any(unsound(r) for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
