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
  turn fps   a rotate drag held for --seconds (ours: left button on the
             empty background; Blender: middle button), the pointer moving
             every 50 ms; frames = screenshots whose view differs from the
             one before, over the time (capped by the screenshot rate).
  step ms    a drag at a person's pace, one 10 px step at a time: after each
             step the time until a screenshot shows the surface changed
             round the pointer (compared with a shot of the pointer resting
             at the same place before the stroke, so the brush outline does
             not count); the median and the worst over the steps.
  drag       a 200 px drag in 2 s (a move every 100 ms), then release: the
             frames shown during the drag and the time from the release to
             the last change of the picture (the stroke catching up).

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
from mathutils import Vector

def setup():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o, do_unlink=True)
    bpy.ops.mesh.primitive_uv_sphere_add(segments=1000, ring_count=500, radius=1.0)
    ob = bpy.context.active_object
    print("TRIANGLES", sum(len(p.vertices) - 2 for p in ob.data.polygons), flush=True)
    win = bpy.context.window_manager.windows[0]
    area = max((a for a in win.screen.areas if a.type == 'VIEW_3D'), key=lambda a: a.width * a.height)
    with bpy.context.temp_override(window=win, area=area):
        bpy.ops.screen.screen_full_area(use_hide_panels=True)
    win = bpy.context.window_manager.windows[0]
    area = max((a for a in win.screen.areas if a.type == 'VIEW_3D'), key=lambda a: a.width * a.height)
    space = area.spaces.active
    r3d = space.region_3d
    r3d.view_perspective = 'PERSP'
    r3d.view_location = Vector((0, 0, 0))
    r3d.view_rotation = Vector((1, 0, 0)).rotation_difference(Vector((1, 0, 0))) @ \
        __import__('mathutils').Euler((math.radians(90), 0, 0)).to_quaternion()
    r3d.view_distance = 4.2
    space.overlay.show_floor = True
    with bpy.context.temp_override(window=win, area=area, active_object=ob, object=ob):
        bpy.ops.object.mode_set(mode='SCULPT')
    ts = bpy.context.scene.tool_settings
    ts.unified_paint_settings.size = 35
    ts.unified_paint_settings.use_unified_size = True
    with bpy.context.temp_override(window=win, area=area):
        bpy.ops.wm.tool_set_by_id(name="builtin_brush.Draw")
    print("READY", flush=True)
    return None

bpy.app.timers.register(setup, first_interval=1.0)
"""


def sh(*args, **kw):
    return subprocess.run(args, check=False, **kw)


class Screen:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def shot(self):
        d = subprocess.run(["xwd", "-root", "-silent"], env=self.env, stdout=subprocess.PIPE).stdout
        v = struct.unpack(">25I", d[:100])
        off = v[0] + v[19] * 12
        return (time.monotonic(), d, off, v[12])

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env)

    def save(self, shot, path):
        subprocess.run(["convert", "xwd:-", path], input=shot[1], env=self.env)


def region(shot, x0, y0, x1, y1):
    _, d, off, bpl = shot
    return b"".join(d[off + y * bpl + x0 * 4: off + y * bpl + x1 * 4] for y in range(y0, y1))


def changed(a, b, threshold=12):
    """Pixels differing by more than threshold in any channel, of two equal
    regions (4 bytes a pixel)."""
    n = 0
    for i in range(0, len(a), 4):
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

    def step_latency(self, x0, y, steps, step_px, box=20, timeout=4.0):
        sc = self.screen
        # The pointer resting at every step before the stroke: the brush
        # outline drawn there, the surface untouched.
        rest = []
        for k in range(steps + 1):
            sc.xdo("mousemove", x0 + k * step_px, y)
            time.sleep(0.4)
            self.settle(0.6, 8)
            rest.append(sc.shot())
        sc.xdo("mousemove", x0, y)
        time.sleep(0.4)
        self.settle(0.6, 8)
        sc.xdo("mousedown", 1)
        lat = []
        for k in range(1, steps + 1):
            x = x0 + k * step_px
            t = time.monotonic()
            sc.xdo("mousemove", x, y)
            ref = region(rest[k], x - box, y - box, x + box, y + box)
            seen = None
            while time.monotonic() - t < timeout:
                s = sc.shot()
                if changed(region(s, x - box, y - box, x + box, y + box), ref, 6) > 10:
                    seen = s[0] - t
                    break
            lat.append(seen if seen is not None else float("inf"))
        sc.xdo("mouseup", 1)
        return lat

    def drag(self, x0, y, length, seconds, moves):
        sc = self.screen
        sc.xdo("mousemove", x0, y)
        time.sleep(0.3)
        self.settle(1.0, 10)
        sc.xdo("mousedown", 1)
        t0 = time.monotonic()
        prev = region(sc.shot(), *self.view)
        frames = 0
        k = 0
        while k < moves:
            if time.monotonic() >= t0 + k * seconds / moves:
                k += 1
                sc.xdo("mousemove", x0 + length * k // moves, y)
            cur = region(sc.shot(), *self.view)
            if cur != prev:
                frames += 1
                prev = cur
        sc.xdo("mouseup", 1)
        up = time.monotonic()
        last = self.settle(3.0, 90)
        return frames, max(0.0, last - up)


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
        if not wait_until(lambda: "READY" in open(log).read(), 120):
            raise SystemExit("blender: no sculpt mode within 120 s:\n" + open(log).read()[-2000:])
        tri = [l for l in open(log).read().splitlines() if l.startswith("TRIANGLES")]
        print("blender:", tri[0] if tri else "TRIANGLES ?", flush=True)
        s.screen.xdo("mousemove", 1000, 900)
        s.settle(3, 60)
        s.keep_shot(s.screen.shot(), "ready.png")
        return measure(s, rotate_button=2, rotate_at=(1150, 300), centre=(640, 540))
    finally:
        s.stop()


def measure(s, rotate_button, rotate_at, centre):
    cx, cy = centre
    out = {}
    lat = s.step_latency(cx - 100, cy, 10, 10)
    s.keep_shot(s.screen.shot(), "steps.png")
    s.settle(3, 60)
    frames, catchup = s.drag(cx - 100, cy + 60, 200, 2.0, 20)
    s.keep_shot(s.screen.shot(), "drag.png")
    out["turn_fps"] = s.turn_fps(rotate_button, rotate_at[0], rotate_at[1], 6.0)
    s.keep_shot(s.screen.shot(), "turned.png")
    fin = [v for v in lat if v != float("inf")]
    out["step_ms_median"] = 1000 * statistics.median(lat) if fin else float("inf")
    out["step_ms_worst"] = 1000 * max(lat)
    out["steps_missed"] = len(lat) - len(fin)
    out["drag_frames"] = frames
    out["drag_catchup_s"] = catchup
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
    keys = ["turn_fps", "step_ms_median", "step_ms_worst", "steps_missed", "drag_frames", "drag_catchup_s"]
    print(f"{'figure':<16}" + "".join(f"{k:>12}" for k in results))
    for key in keys:
        print(f"{key:<16}" + "".join(f"{results[k][key]:>12.2f}" for k in results))


if __name__ == "__main__":
    sys.exit(main())
