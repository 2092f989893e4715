#!/usr/bin/env python3
"""A paint stroke on a million quads, side by side with Blender's texture paint.

Ours: the main road benchmark's strokes of 64 texels' radius across the
1000 x 1000 quad sheet with its 1024 x 1024 texel store
(build/bench/main_road/bench_main_road). BM_StrokeDabs times them as
Blender's operator is timed below: strokes of 1 and of 100 dabs on the
painted sheet, alternating, each from its press to its undo step with no
frame drawn between the dabs (counters stroke_dab_ms, t100 / 100, and
more_dab_ms, (t100 - t1) / 99). BM_StrokeFrames paints one dab a frame as
the program does, the sheet drawn between them (counter dab_ms: the dab
alone, without the pick, the texture update and the drawing).

Blender, when installed: a grid of 1000 x 1000 quads (2 units across) with
texture coordinates and a 1024 x 1024 image as its paint canvas, in texture
paint mode, painted by bpy.ops.paint.image_paint with a list of 100 stroke
points across the middle 60 % of the sheet, the brush radius set to 64 texels
of the image (0.125 units) as seen in the view. Paint operators need a window:
Blender runs with one (under xvfb-run when there is no display), the script
taking the 3D view's window, area and region as the operator's context.
Before anything is timed, a stroke of one dab and one of 100 are checked: the
one dab covers the texels of a disc of 64 texels (within 25 %) round the
point under it and changes nothing far from it; the stroke changes the image
all along its path and nothing far off it. Then strokes of 1 and of 100 dabs
are timed alternately; the figures are the time of the 100-dab stroke over
100 (the stroke's start counted in) and the added time of one more dab,
(t100 - t1) / 99.

Each side runs --repeats times, alternating; printed: the means, ranges and
the ratios ours / Blender.

Usage: bench/peers/paint_stroke.py [--repeats 3] [--program PATH]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

BLENDER_SCRIPT = r"""
import bpy, sys, time, os, math
from array import array
from mathutils import Vector, Quaternion
from bpy_extras import view3d_utils

SIDE, TEX, RADIUS_TEXELS, DABS = 1000, 1024, 64, 100
out_path = sys.argv[-1]
report = []


def say(*words):
    report.append(" ".join(str(w) for w in words))


def view3d():
    win = bpy.context.window_manager.windows[0]
    area = max((a for a in win.screen.areas if a.type == 'VIEW_3D'), key=lambda a: a.width * a.height)
    region = [r for r in area.regions if r.type == 'WINDOW'][0]
    return win, area, region


def changed_texels(img):
    # (x, y) of every texel whose colour left the grey it was cleared to.
    a = array('f', bytes(4 * TEX * TEX * 4))
    img.pixels.foreach_get(a)
    out = []
    for i in range(0, len(a), 4):
        if abs(a[i] - 0.5) > 0.02 or abs(a[i + 1] - 0.5) > 0.02 or abs(a[i + 2] - 0.5) > 0.02:
            out.append(((i // 4) % TEX, (i // 4) // TEX))
    return out, a


def colour_at(a, x, y):
    i = 4 * (y * TEX + x)
    return a[i], a[i + 1], a[i + 2]


def clear(img):
    img.pixels.foreach_set(array('f', [0.5, 0.5, 0.5, 1.0]) * (TEX * TEX))
    img.update()


def run():
    try:
        work()
    except Exception as e:
        import traceback
        say("QUIL_FAIL", repr(e))
        say(traceback.format_exc().replace("\n", " | "))
    with open(out_path, "w") as f:
        f.write("\n".join(report) + "\n")
    os._exit(0)


def work():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    bpy.ops.mesh.primitive_grid_add(x_subdivisions=SIDE, y_subdivisions=SIDE, size=2, calc_uvs=True)
    obj = bpy.context.object
    assert len(obj.data.polygons) == SIDE * SIDE, len(obj.data.polygons)
    img = bpy.data.images.new("canvas", TEX, TEX, alpha=False)
    clear(img)
    mat = bpy.data.materials.new("paint")
    mat.use_nodes = True
    tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
    tex.image = img
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    obj.data.materials.append(mat)

    win, area, region = view3d()
    rv3d = area.spaces.active.region_3d
    with bpy.context.temp_override(window=win, area=area, region=region):
        bpy.ops.object.mode_set(mode='TEXTURE_PAINT')
    ts = bpy.context.scene.tool_settings
    ts.image_paint.mode = 'IMAGE'
    ts.image_paint.canvas = img
    brush = ts.image_paint.brush
    brush.color = (230 / 255, 120 / 255, 20 / 255)
    brush.strength = 1.0
    brush.blend = 'MIX'
    brush.curve_preset = 'CONSTANT'
    # The view straight down on the sheet, framing it as the main road does.
    rv3d.view_perspective = 'PERSP'
    rv3d.view_rotation = Quaternion((1, 0, 0, 0))
    rv3d.view_location = Vector((0, 0, 0))
    rv3d.view_distance = 2.4
    with bpy.context.temp_override(window=win, area=area, region=region):
        bpy.ops.wm.redraw_timer(type='DRAW_WIN_SWAP', iterations=1)

    def screen(p):
        q = view3d_utils.location_3d_to_region_2d(region, rv3d, Vector(p))
        assert q is not None, p
        return q

    radius_units = 2.0 * RADIUS_TEXELS / TEX
    px = (screen((radius_units, 0, 0)) - screen((0, 0, 0))).length
    ups = ts.unified_paint_settings
    ups.use_unified_size = False
    brush.use_locked_size = 'VIEW'
    brush.size = max(1, int(round(px)))
    say("QUIL_REGION", region.width, region.height, "radius_px", brush.size)

    def stroke(points):
        items = []
        for k, p in enumerate(points):
            m = screen(p)
            items.append({"name": "", "location": p, "mouse": (m.x, m.y), "mouse_event": (m.x, m.y),
                          "pressure": 1.0, "size": float(brush.size), "pen_flip": False,
                          "x_tilt": 0.0, "y_tilt": 0.0, "time": float(k), "is_start": k == 0})
        with bpy.context.temp_override(window=win, area=area, region=region):
            t = time.perf_counter()
            r = bpy.ops.paint.image_paint(stroke=items, mode='NORMAL')
            dt = time.perf_counter() - t
        assert 'FINISHED' in r, r
        return dt

    line = [(-0.6 + 1.2 * i / (DABS - 1), 0.0, 0.0) for i in range(DABS)]
    # Texel centres of the sheet's points: u = (x + 1) / 2, v = (y + 1) / 2.
    def texel(p):
        return int((p[0] + 1) / 2 * TEX), int((p[1] + 1) / 2 * TEX)

    # One dab: a disc of the wanted radius round its point, nothing far away.
    clear(img)
    stroke([(0.0, 0.0, 0.0)])
    changed, a = changed_texels(img)
    area_texels = len(changed)
    disc = math.pi * RADIUS_TEXELS ** 2
    cx, cy = texel((0, 0, 0))
    far = max((math.hypot(x - cx, y - cy) for x, y in changed), default=0)
    say("QUIL_ONE_DAB texels", area_texels, "disc", int(disc), "farthest", round(far, 1))
    assert 0.75 * disc < area_texels < 1.25 * disc, (area_texels, disc)
    assert far < 1.3 * RADIUS_TEXELS, far
    centre = colour_at(a, cx, cy)
    assert abs(centre[0] - 230 / 255) < 0.03 and abs(centre[1] - 120 / 255) < 0.03 and abs(centre[2] - 20 / 255) < 0.03, centre

    # The stroke: painted all along its path, not off it.
    clear(img)
    stroke(line)
    changed, a = changed_texels(img)
    hit = set(changed)
    for p in line[::9]:
        assert texel(p) in hit, ("unpainted on the path", p)
    assert all(abs(y - TEX // 2) < 1.3 * RADIUS_TEXELS for _, y in changed), "painted off the path"
    x0, x1 = texel(line[0])[0], texel(line[-1])[0]
    xs = [x for x, _ in changed]
    assert min(xs) > x0 - 1.3 * RADIUS_TEXELS and max(xs) < x1 + 1.3 * RADIUS_TEXELS, "painted past the ends"
    say("QUIL_STROKE_CHECKED texels", len(changed))

    repeats = int(sys.argv[-2])
    for _ in range(repeats):
        clear(img)
        t1 = stroke([(0.0, 0.0, 0.0)])
        clear(img)
        tn = stroke(line)
        say("QUIL_TIMES", t1, tn)


bpy.app.timers.register(run, first_interval=1.0)
"""


def ours(program):
    # The stroke paints on the model the open before it leaves open.
    argv = [program, "--benchmark_filter=BM_OpenToFirstFrame|BM_StrokeFrames|BM_StrokeDabs",
            "--benchmark_format=json"]
    if not os.environ.get("DISPLAY"):
        argv = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + argv
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    benches = json.loads(out[out.index("{"):])["benchmarks"]
    for bench in benches:
        if bench.get("error_occurred"):
            raise RuntimeError(bench.get("error_message", "the benchmark failed"))
    frames = [b for b in benches if "StrokeFrames" in b["name"]][0]
    dabs = [b for b in benches if "StrokeDabs" in b["name"]][0]
    return {"frames": frames["dab_ms"] / 1000.0, "whole": dabs["stroke_dab_ms"] / 1000.0,
            "added": dabs["more_dab_ms"] / 1000.0}


def theirs(blender, folder, repeats):
    script = os.path.join(folder, "paint.py")
    result = os.path.join(folder, "paint.txt")
    with open(script, "w") as f:
        f.write(BLENDER_SCRIPT)
    if os.path.exists(result):
        os.remove(result)
    argv = [blender, "--factory-startup", "--window-geometry", "0", "0", "1600", "1000",
            "--python", script, "--", str(repeats), result]
    if not os.environ.get("DISPLAY"):
        argv = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"] + argv
    subprocess.run(argv, capture_output=True, text=True, timeout=1800)
    if not os.path.exists(result):
        raise RuntimeError("Blender wrote no result")
    lines = open(result).read().splitlines()
    for line in lines:
        if line.startswith("QUIL_FAIL"):
            raise RuntimeError("Blender's stroke failed its check: " + " ".join(lines))
    for line in lines:
        if not line.startswith("QUIL_TIMES"):
            print("  Blender:", line)
    times = [tuple(map(float, l.split()[1:3])) for l in lines if l.startswith("QUIL_TIMES")]
    if len(times) != repeats:
        raise RuntimeError("Blender timed no stroke")
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "bench", "main_road", "bench_main_road"))
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        print(f"paint_stroke: no benchmark program at {args.program} (scripts/bench builds it)", file=sys.stderr)
        return 2
    blender = shutil.which("blender")
    a, whole, added = [], [], []
    with tempfile.TemporaryDirectory(prefix="quil_paint_") as folder:
        for _ in range(args.repeats):
            a.append(ours(args.program))
            if blender:
                for t1, tn in theirs(blender, folder, 1):
                    whole.append(tn / 100)
                    added.append((tn - t1) / 99)
    def mean(v):
        return sum(v) / len(v)
    for key, what in (("frames", "one dab a frame, the sheet drawn between"),
                      ("whole", "stroke of 100 / 100"), ("added", "one more dab")):
        v = [x[key] for x in a]
        print(f"dab of 64 texels on the 1 M-quad sheet, ours, {what}: mean {mean(v) * 1000:.2f} ms,"
              f" range {min(v) * 1000:.2f}-{max(v) * 1000:.2f} ms")
    if not whole:
        print("paint_stroke: Blender is not installed (scripts/setup --peers); no ratio")
        return 0
    # Ours on Blender's terms against Blender; the frames' figure against
    # Blender's stroke of 100 as well.
    for key, what, b in (("whole", "stroke of 100 / 100", whole), ("added", "one more dab", added),
                         ("frames", "stroke of 100 / 100 (ours one dab a frame)", whole)):
        v = [x[key] for x in a]
        ratios = [x / y for x, y in zip(v, b)]
        print(f"  Blender texture paint, {what}: mean {mean(b) * 1000:.2f} ms,"
              f" range {min(b) * 1000:.2f}-{max(b) * 1000:.2f} ms;"
              f" ours/Blender {mean(v) / mean(b):.2f} (single runs {min(ratios):.2f}-{max(ratios):.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
