#!/usr/bin/env python3
"""Processor time at rest, side by side with Blender.

Starts the program (build/app/QuillomGLS, from the project root, with a
fresh user data folder) under its own Xvfb with a window manager, once with
the empty scene and once with a large model opened (a 1000 x 1000 quad
sheet, 1 M quads), lets it settle, then reads the processor time it spends
over a window of rest (no input at all). Blender, when installed, is run the
same way (its start-up scene; the same OBJ imported). Each case runs
--repeats times; the figure is the ratio of the mean processor time (ours /
Blender's), with the range of the single ratios.

Usage: bench/peers/rest_cpu.py [--display :N] [--seconds 20] [--settle S]
                               [--repeats 3] [--program PATH] [--no-model]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime (fields 14 and 15 of the whole line) of every thread.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def write_sheet(path, n):
    with open(path, "w") as f:
        out = []
        for j in range(n + 1):
            for i in range(n + 1):
                out.append(f"v {i / n:.6f} 0 {j / n:.6f}\n")
        for j in range(n + 1):
            for i in range(n + 1):
                out.append(f"vt {i / n:.6f} {j / n:.6f}\n")
        for j in range(n):
            for i in range(n):
                a = j * (n + 1) + i + 1
                b, c, d = a + 1, a + n + 2, a + n + 1
                out.append(f"f {a}/{a} {b}/{b} {c}/{c} {d}/{d}\n")
        f.writelines(out)


class Display:
    def __init__(self, name):
        self.name = name
        for _ in range(3):
            self.xvfb = subprocess.Popen(["Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(2.0)
            if self.xvfb.poll() is None:
                break
        else:
            sys.exit(f"rest_cpu: Xvfb could not start on {name}: {self.xvfb.stderr.read().decode(errors='replace')[-500:]}")
        self.env = dict(os.environ, DISPLAY=name)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)

    def key(self, name):
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=False)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def measure(display, argv, env, settle, seconds, first_key=None, cwd=None):
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if first_key:
            # What a person answers first: the import question's default,
            # Blender's splash dismissed.
            time.sleep(8)
            display.key(first_key)
        time.sleep(settle)
        if proc.poll() is not None:
            sys.exit(f"rest_cpu: {argv[0]} ended before the measurement")
        start = cpu_seconds(proc.pid)
        time.sleep(seconds)
        used = cpu_seconds(proc.pid) - start
        return used / seconds
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--display", default=":171")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--settle", type=float, default=15)
    ap.add_argument("--repeats", type=int, default=3)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "app", "QuillomGLS"))
    ap.add_argument("--no-model", action="store_true")
    ap.add_argument("--only-model", action="store_true")
    ap.add_argument("--model-settle", type=float, default=60,
                    help="seconds of settling after the model's import question (the open itself takes a while)")
    args = ap.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"rest_cpu: needs {tool} (scripts/setup installs it)")
    if not os.access(args.program, os.X_OK):
        sys.exit(f"rest_cpu: no program at {args.program}")
    blender = shutil.which("blender")
    work = tempfile.mkdtemp(prefix="rest_cpu.")
    display = Display(args.display)
    try:
        # The language question of a first start, left open: ours only.
        cases = [] if args.only_model else [("empty scene", None), ("language question", "ask")]
        if not args.no_model:
            sheet = os.path.join(work, "sheet.obj")
            write_sheet(sheet, 1000)
            cases.append(("1 M-quad model", sheet))
        for label, model in cases:
            ours, theirs = [], []
            for _ in range(args.repeats):
                data = tempfile.mkdtemp(dir=work)
                english = os.path.join(os.path.dirname(args.program), "Languages", "English.xml")
                if os.path.exists(english) and model != "ask":
                    shutil.copy(english, os.path.join(data, "text.xml"))  # no language question
                env = dict(display.env, QUIL_FILES_PATH=data)
                scene = model if model and model != "ask" else None
                argv = [args.program] + ([scene] if scene else [])
                settle = args.model_settle if scene else args.settle
                ours.append(measure(display, argv, env, settle, args.seconds,
                                    first_key="Return" if scene else None, cwd=ROOT))
                if blender:
                    # Blender has no such question: its start-up scene stands beside it.
                    expr = "import bpy\n"
                    if scene:
                        expr += f"bpy.ops.wm.obj_import(filepath={scene!r})\n"
                    bargv = [blender, "--factory-startup", "--python-expr", expr]
                    theirs.append(measure(display, bargv, display.env, settle, args.seconds, first_key="Escape"))
            mean = sum(ours) / len(ours)
            line = f"rest {label}: ours {100 * mean:.2f} % of a core (range {100 * min(ours):.2f} .. {100 * max(ours):.2f})"
            if theirs:
                peer = sum(theirs) / len(theirs)
                ratios = [o / t if t > 0 else float("inf") for o, t in zip(ours, theirs)]
                line += (f", Blender {100 * peer:.2f} %; ratio {mean / peer if peer > 0 else float('inf'):.2f}"
                         f" (single runs {min(ratios):.2f} .. {max(ratios):.2f})")
            else:
                line += "; Blender not installed (scripts/setup --peers): no ratio"
            print(line, flush=True)
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
