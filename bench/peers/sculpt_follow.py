#!/usr/bin/env python3
"""A stroke on a million triangles as a person sees it, side by side with
Blender's sculpt mode on the same machine, renderer and processors.

Both programs run under their own Xvfb with openbox (Mesa's software GL, the
renderer of this machine), pinned to the same processors (--cores, default
0-3), driven by real X events (xdotool) and watched through screenshots of
the root window (xwd, about 30 ms each):

  ours     build/app/QuillomGLS from the project root with a fresh user data
           folder: the start menu's "Voxel sculpting", then Voxels >
           "Increase resolution" twice, each answered "Yes" (the start sphere
           at about 0.96 M triangles), the default tool (Grow) and defaults.
  blender  blender --factory-startup with a Python script that makes a UV
           sphere of 1000 x 500 segments (998 000 triangles), frames it at
           about the size ours shows, enters sculpt mode with the Draw brush
           at a radius of 35 px.

Figures, the same for both:
  turn_fps           a rotate drag held for 6 s (ours: right button on the
                     empty background; Blender: middle button), the pointer
                     moving every 50 ms; frames = screenshots whose view
                     differs from the one before, over the time (capped by
                     the screenshot rate, some 25 a second).
  two drags of 200 px in 2 s (a move every 50 ms), one above the centre, one
  below, compared with a shot taken before each with the pointer off the
  view, counting only grey pixels (the surfaces are grey, the brush outlines
  coloured or white):
  follow_ms_median   for the points moved to, the time until a shot shows
  follow_ms_p90      the surface changed within 8 px of them, a point looked
  points_missed      at only until the pointer is 10 px past it (further on
                     the outline round the pointer reaches it); the points
                     not seen changed in that time are counted as missed.
  trail_px_median    in each shot of the drag, how far behind the pointer the
                     furthest point seen changed lies (points 10-70 px behind
                     the pointer are not looked at: the outline crosses them).
  first_change_s     from the press to the first change seen on the path.
  drag_frames_per_s  frames shown during the drag.
  catchup_s          from the release to the picture's last change.

Usage: bench/peers/sculpt_follow.py [--program ours|blender|both]
       [--cores 0-3] [--display 93] [--keep FOLDER] [--exe build/app/QuillomGLS]
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
W, H = 1280, 1024

BLENDER_SCRIPT = r"""
import bpy, math
from array import array
from mathutils import Vector, Euler
from bpy_extras.view3d_utils import location_3d_to_region_2d

def setup():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    # A UV sphere of triangles built from arrays (the primitive operator
    # takes minutes at this size): 1000 segments, 500 rings, 998 000
    # triangles.
    S, R = 1000, 500
    co = array('f', [0, 0, 1])
    for j in range(1, R):
        t = math.pi * j / R
        st, ct = math.sin(t), math.cos(t)
        for i in range(S):
            p = 2 * math.pi * i / S
            co.extend((st * math.cos(p), st * math.sin(p), ct))
    co.extend((0, 0, -1))
    last = len(co) // 3 - 1
    tris = array('i')
    for i in range(S):
        tris.extend((0, 1 + (i + 1) % S, 1 + i))
    for j in range(R - 2):
        for i in range(S):
            a, b = 1 + j * S + i, 1 + j * S + (i + 1) % S
            c, d = b + S, a + S
            tris.extend((a, b, c, a, c, d))
    for i in range(S):
        tris.extend((1 + (R - 2) * S + i, 1 + (R - 2) * S + (i + 1) % S, last))
    n = len(tris) // 3
    me = bpy.data.meshes.new("Sphere")
    me.vertices.add(len(co) // 3)
    me.vertices.foreach_set("co", co)
    me.loops.add(len(tris))
    me.loops.foreach_set("vertex_index", tris)
    me.polygons.add(n)
    me.polygons.foreach_set("loop_start", array('i', range(0, len(tris), 3)))
    me.polygons.foreach_set("loop_total", array('i', [3]) * n)
    me.polygons.foreach_set("use_smooth", [True] * n)
    me.update(calc_edges=True)
    me.validate()
    ob = bpy.data.objects.new("Sphere", me)
    bpy.context.scene.collection.objects.link(ob)
    bpy.context.view_layer.objects.active = ob
    ob.select_set(True)
    print("TRIANGLES", len(ob.data.polygons), flush=True)
    win = bpy.context.window_manager.windows[0]
    area = max((a for a in win.screen.areas if a.type == 'VIEW_3D'), key=lambda a: a.width * a.height)
    space = area.spaces.active
    r3d = space.region_3d
    r3d.view_perspective = 'PERSP'
    r3d.view_location = Vector((0, 0, 0))
    r3d.view_rotation = Euler((math.radians(90), 0, 0)).to_quaternion()  # the front view
    r3d.view_distance = 6.0
    with bpy.context.temp_override(window=win, area=area, active_object=ob, object=ob):
        bpy.ops.object.mode_set(mode='SCULPT')
    ts = bpy.context.scene.tool_settings
    ts.unified_paint_settings.use_unified_size = True
    ts.unified_paint_settings.size = 35
    with bpy.context.temp_override(window=win, area=area):
        bpy.ops.wm.tool_set_by_id(name="builtin_brush.Draw")
    bpy.app.timers.register(frame, first_interval=1.0)
    return None

# The sphere framed at about the size ours shows (a radius of 248 px), once
# the view has drawn with its matrices.
def frame():
    win = bpy.context.window_manager.windows[0]
    area = max((a for a in win.screen.areas if a.type == 'VIEW_3D'), key=lambda a: a.width * a.height)
    region = [r for r in area.regions if r.type == 'WINDOW'][0]
    r3d = area.spaces.active.region_3d
    c = location_3d_to_region_2d(region, r3d, Vector((0, 0, 0)))
    top = location_3d_to_region_2d(region, r3d, Vector((0, 0, 1)))
    radius = (top - c).length
    if abs(radius - 248) > 3 and frame.tries < 6:
        frame.tries += 1
        r3d.view_distance *= radius / 248
        area.tag_redraw()
        return 0.7
    # Screen position of the centre: the region's origin is its lower left
    # corner in the window, whose top left sits at the screen's.
    print("CENTRE", int(region.x + c.x), int(win.height - (region.y + c.y)), "RADIUS", int(radius), flush=True)
    print("READY", flush=True)
    return None

frame.tries = 0
bpy.app.timers.register(setup, first_interval=1.0)
"""


def sh(*args, **kw):
    return subprocess.run(args, check=False, **kw)


class Screen:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def shot(self):
        global PIXEL
        d = subprocess.run(["xwd", "-root", "-silent"], env=self.env, stdout=subprocess.PIPE).stdout
        v = struct.unpack(">25I", d[:100])
        off = v[0] + v[19] * 12
        # Xvfb at depth 24 may store 3 bytes a pixel (bits_per_pixel 24) in
        # rows of bytes_per_line: read with 4, every x lands 4/3 too far
        # right on the wrong channels.
        PIXEL = v[11] // 8
        return (time.monotonic(), d, off, v[12])

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env)

    def save(self, shot, path):
        subprocess.run(["convert", "xwd:-", path], input=shot[1], env=self.env)


# Bytes a pixel of the last screenshot (blue, green, red first).
PIXEL = 4


def region(shot, x0, y0, x1, y1):
    _, d, off, bpl = shot
    return b"".join(d[off + y * bpl + x0 * PIXEL: off + y * bpl + x1 * PIXEL] for y in range(y0, y1))


def changed(a, b, threshold=12):
    """Pixels differing by more than threshold in any channel, of two equal
    regions."""
    n = 0
    for i in range(0, len(a), PIXEL):
        if a[i] != b[i] or a[i + 1] != b[i + 1] or a[i + 2] != b[i + 2]:
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > threshold:
                n += 1
    return n


def wait_until(fn, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if fn():
            return True
        time.sleep(0.2)
    return False


class Session:
    def __init__(self, display, cores, keep):
        self.display = ":" + str(display)
        self.cores = cores
        self.keep = keep
        self.procs = []
        self.work = tempfile.mkdtemp(prefix="sculpt_follow_")
        self.screen = Screen(self.display)

    def start_x(self):
        self.procs.append(subprocess.Popen(["Xvfb", self.display, "-screen", "0", f"{W}x{H}x24", "-nolisten", "tcp"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.5)
        self.procs.append(subprocess.Popen(["openbox"], env=self.screen.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        time.sleep(1.5)

    def start(self, argv, env=None, cwd=None):
        e = dict(self.screen.env, HOME=os.path.join(self.work, "home"))
        e.update(env or {})
        os.makedirs(e["HOME"], exist_ok=True)
        log = open(os.path.join(self.work, "program.log"), "w")
        p = subprocess.Popen(["taskset", "-c", self.cores, *argv], env=e, cwd=cwd, stdout=log, stderr=log)
        self.procs.append(p)
        return p

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    def keep_shot(self, shot, name):
        if self.keep:
            os.makedirs(self.keep, exist_ok=True)
            self.screen.save(shot, os.path.join(self.keep, name))

    # The view's rectangle, where the frames are compared.
    view = (120, 100, 1230, 980)

    def settle(self, seconds=3.0, limit=60.0):
        """Waits until the view has not changed for the given seconds; returns
        the time of its last change."""
        last = self.screen.shot()
        last_change = last[0]
        end = time.monotonic() + limit
        while time.monotonic() < end:
            s = self.screen.shot()
            if region(s, *self.view) != region(last, *self.view):
                last_change = s[0]
                last = s
            elif s[0] - last_change >= seconds:
                break
        return last_change

    def turn_fps(self, button, x, y, seconds):
        sc = self.screen
        sc.xdo("mousemove", x, y)
        time.sleep(0.3)
        sc.xdo("mousedown", button)
        frames = 0
        prev = region(sc.shot(), *self.view)
        t0 = time.monotonic()
        i = 0
        next_move = t0
        while time.monotonic() - t0 < seconds:
            now = time.monotonic()
            if now >= next_move:
                i += 1
                sc.xdo("mousemove", x - 4 * (i % 60), y + (i % 10))
                next_move = now + 0.05
            cur = region(sc.shot(), *self.view)
            if cur != prev:
                frames += 1
                prev = cur
        elapsed = time.monotonic() - t0
        sc.xdo("mouseup", button)
        return frames / elapsed

    def follow(self, x0, y, length, seconds, moves, box=8):
        """A drag at a person's pace (a move every seconds / moves) and its
        release. For each move, the time until a screenshot shows the
        surface changed round the point moved to, against a shot taken before
        the stroke with the pointer off the view; only grey pixels count (the
        surface is grey, the brush outlines are coloured or white), so the
        outline drawn at the pointer does not, and a point is looked at only
        until the pointer is 10 px past it. Returns the latencies (inf for a
        point not seen changed in that time), the frames
        shown during the drag and the time from the release to the picture's
        last change."""
        sc = self.screen
        sc.xdo("mousemove", 5, H - 5)
        time.sleep(0.5)
        self.settle(1.0, 20)
        before = sc.shot()
        sc.xdo("mousemove", x0, y)
        time.sleep(0.5)
        self.settle(1.0, 20)
        sc.xdo("mousedown", 1)
        t0 = time.monotonic()
        moved = []  # (time, x)
        seen = {}
        late = set()
        behind = set()
        trail = []
        first = float("inf")
        prev = region(sc.shot(), *self.view)
        frames = 0
        up = None
        last_change = t0
        while True:
            now = time.monotonic()
            if len(moved) < moves and now >= t0 + (len(moved) + 1) * seconds / moves:
                x = x0 + length * (len(moved) + 1) // moves
                sc.xdo("mousemove", x, y)
                moved.append((time.monotonic(), x))
            elif len(moved) == moves and up is None and now >= t0 + seconds + 0.05:
                sc.xdo("mouseup", 1)
                up = time.monotonic()
            shot = sc.shot()
            cur = region(shot, *self.view)
            if cur != prev:
                last_change = shot[0]
                if up is None:
                    frames += 1
                prev = cur
            for k, (t, x) in enumerate(moved):
                # A point is looked at until the pointer is 10 px past it:
                # further on, the outline drawn round the pointer reaches its
                # box.
                if k in seen or k in late:
                    continue
                if moved[-1][1] - x > 10 and shot[0] - moved[min(k + 3, len(moved) - 1)][0] > 0:
                    late.add(k)
                    continue
                a = region(shot, x - box, y - box, x + box, y + box)
                b = region(before, x - box, y - box, x + box, y + box)
                if grey_changed(a, b) > 6:
                    seen[k] = shot[0] - t
                    first = min(first, shot[0] - t0)
            # The points further behind, looked at where the outlines round
            # the pointer (up to 60 px out) no longer reach: how far the drawn
            # stroke trails the pointer in this shot.
            for k, (t, x) in enumerate(moved):
                if k in behind or moved[-1][1] - x < 70:
                    continue
                a = region(shot, x - box, y - box, x + box, y + box)
                b = region(before, x - box, y - box, x + box, y + box)
                if grey_changed(a, b) > 6:
                    behind.add(k)
                    first = min(first, shot[0] - t0)
            if moved and up is None:
                reached = max(set(seen) | behind, default=-1)
                trail.append(moved[-1][1] - (moved[reached][1] if reached >= 0 else x0))
            if up is not None and (len(seen) == moves or shot[0] - last_change > 3.0 or shot[0] - up > 90):
                break
        lat = [seen.get(k, float("inf")) for k in range(moves)]
        return lat, frames, max(0.0, last_change - up), trail, first


def grey_changed(a, b, threshold=2):
    """Pixels of two equal regions that are grey in both (channels within 14
    of each other, not white) and differ by more than threshold."""
    n = 0
    for i in range(0, len(a), PIXEL):
        if a[i] == b[i] and a[i + 1] == b[i + 1]:
            continue
        pa, pb = a[i:i + 3], b[i:i + 3]
        if max(pa) - min(pa) > 14 or max(pb) - min(pb) > 14 or min(pa) > 240 or min(pb) > 240:
            continue
        if max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2])) > threshold:
            n += 1
    return n


def ours(args):
    s = Session(args.display, args.cores, args.keep and os.path.join(args.keep, "ours"))
    try:
        s.start_x()
        exe = os.path.abspath(args.exe)
        ud = os.path.join(s.work, "ud")
        os.makedirs(ud)
        shutil.copy(os.path.join(os.path.dirname(exe), "Languages", "English.xml"), os.path.join(ud, "text.xml"))
        env = {"QUIL_FILES_PATH": ud}
        if args.env:
            k, v = args.env.split("=", 1)
            env[k] = v
        s.start([exe], env=env, cwd=ROOT)
        sc = s.screen
        time.sleep(6)
        s.settle(2, 40)
        # The start menu's "Voxel sculpting" tile.
        sc.xdo("mousemove", 452, 547)
        time.sleep(0.5)
        sc.xdo("click", 1)
        time.sleep(3)
        s.settle(2, 40)
        for _ in range(2):
            sc.xdo("mousemove", 234, 28)  # Voxels
            time.sleep(0.4)
            sc.xdo("click", 1)
            time.sleep(1.5)
            sc.xdo("mousemove", 277, 117)  # Increase resolution
            time.sleep(0.4)
            sc.xdo("click", 1)
            time.sleep(2)
            s.settle(1, 20)
            sc.xdo("mousemove", 495, 574)  # Yes
            time.sleep(0.4)
            sc.xdo("click", 1)
            time.sleep(3)
            sc.xdo("mousemove", 1000, 900)
            s.settle(3, 120)
        s.keep_shot(sc.shot(), "ready.png")
        return measure(s, rotate_button=3, rotate_at=(1150, 300), centre=(640, 537))
    finally:
        s.stop()


def blender(args):
    s = Session(args.display, args.cores, args.keep and os.path.join(args.keep, "blender"))
    try:
        s.start_x()
        script = os.path.join(s.work, "start.py")
        with open(script, "w") as f:
            f.write(BLENDER_SCRIPT)
        p = s.start(["blender", "--factory-startup", "--window-geometry", "0", "0", str(W), str(H),
                     "--python", script])
        log = os.path.join(s.work, "program.log")
        if not wait_until(lambda: "READY" in open(log).read(), 240):
            raise SystemExit("blender: no sculpt mode within 120 s:\n" + open(log).read()[-2000:])
        # The splash closes with a click beside it.
        s.screen.xdo("mousemove", 150, 700)
        time.sleep(0.5)
        s.screen.xdo("key", "Escape")
        if not wait_until(lambda: "CENTRE" in open(log).read(), 60):
            raise SystemExit("blender: the view was not framed:\n" + open(log).read()[-2000:])
        lines = open(log).read().splitlines()
        tri = [l for l in lines if l.startswith("TRIANGLES")]
        centre = [l for l in lines if l.startswith("CENTRE")][0].split()
        print("blender:", tri[0] if tri else "TRIANGLES ?", " ".join(centre), flush=True)
        cx, cy = int(centre[1]), int(centre[2])
        s.screen.xdo("mousemove", 900, 950)
        s.settle(3, 60)
        s.keep_shot(s.screen.shot(), "ready.png")
        return measure(s, rotate_button=2, rotate_at=(cx + 330, cy - 240), centre=(cx, cy))
    finally:
        s.stop()


def measure(s, rotate_button, rotate_at, centre):
    cx, cy = centre
    out = {}
    lat, frames, catchup, trail, onset = [], [], [], [], []
    # Two drags of 200 px in 2 s, 40 moves each, one above the other.
    for dy in (-40, 50):
        l, f, c, t, o = s.follow(cx - 100, cy + dy, 200, 2.0, 40)
        lat += l
        onset.append(o)
        frames.append(f)
        catchup.append(c)
        trail += t
        s.keep_shot(s.screen.shot(), f"drag{dy}.png")
    out["turn_fps"] = s.turn_fps(rotate_button, rotate_at[0], rotate_at[1], 6.0)
    s.keep_shot(s.screen.shot(), "turned.png")
    fin = sorted(v for v in lat if v != float("inf"))
    out["follow_ms_median"] = 1000 * statistics.median(fin) if fin else float("inf")
    out["follow_ms_p90"] = 1000 * fin[int(0.9 * (len(fin) - 1))] if fin else float("inf")
    out["points_missed"] = len(lat) - len(fin)
    out["trail_px_median"] = statistics.median(trail) if trail else float("inf")
    out["first_change_s"] = statistics.mean(onset)
    out["drag_frames_per_s"] = statistics.mean(frames) / 2.0
    out["catchup_s"] = statistics.mean(catchup)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="both", choices=["ours", "blender", "both"])
    ap.add_argument("--cores", default="0-3")
    ap.add_argument("--display", type=int, default=93)
    ap.add_argument("--keep", default="")
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "app", "QuillomGLS"))
    ap.add_argument("--env", default="", help="NAME=VALUE added to our program's environment")
    args = ap.parse_args()
    for t in ("Xvfb", "openbox", "xdotool", "xwd", "taskset"):
        if not shutil.which(t):
            raise SystemExit(f"sculpt_follow: needs {t}")
    results = {}
    if args.program in ("ours", "both"):
        results["ours"] = ours(args)
        print("ours:", results["ours"], flush=True)
    if args.program in ("blender", "both"):
        if not shutil.which("blender"):
            raise SystemExit("sculpt_follow: Blender is not installed (scripts/setup --peers)")
        results["blender"] = blender(args)
        print("blender:", results["blender"], flush=True)
    keys = ["turn_fps", "follow_ms_median", "follow_ms_p90", "points_missed", "trail_px_median", "first_change_s",
            "drag_frames_per_s", "catchup_s"]
    print(f"{'figure':<16}" + "".join(f"{k:>12}" for k in results))
    for key in keys:
        print(f"{key:<16}" + "".join(f"{results[k][key]:>12.2f}" for k in results))


if __name__ == "__main__":
    sys.exit(main())
