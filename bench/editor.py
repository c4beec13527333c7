#!/usr/bin/env python3
"""The editor's gestures in vek and in Pure Data's editor, in turn, on the
same patches (../shared/peer-bench/gen.py --load N: a loadbang and N chained
"+ 1" boxes in columns of 40, 90 apart, rows 30 apart), under an Xvfb of the
run's own, driven by xdotool. bench/editor.sh is the entry point.

Each run starts one program in a fresh home, finds its canvas by finding the
grid of boxes on screen (the top edge of box 0 with box 1 below it and box
40 beside it), and takes every gesture once or a few times; a gesture whose
effect is not seen on screen (or in the window's title) counts for nothing
and its row reads "fail". CPU is the scheduler's run time of every thread of
the program's session (vek; pd with its GUI) and of the X server, from the
gesture until both are quiet (under 2.5 ms in 100 ms), nothing taken off.
Rows:
  idle          ms of CPU a second, untouched, after settling (4 s: longer
                than a window keeps its back buffer after drawing)
  scroll click  the wheel one click down (and one up) between boxes, locked
  ctrl+e        the first entry into edit mode (one a run)
  select all    one Ctrl+A with nothing selected (each after a click on empty canvas)
  arrow key     Right with everything selected (the first and a far box move)
  drag step     a 10-pixel step dragging the boxes of a rubber band
  peak MB       the session's peak resident size after the arrow moves
Runs alternate, vek then pd, PAIRS times for each N; the table gives each
row's medians and the median of the pair ratios.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GRID_X, GRID_Y = 90, 30  # gen.py's column and row spacing
ORIGIN = 20              # patch point of box 0


def sh(*cmd, check=False):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if check and r.returncode:
        raise RuntimeError("%s failed" % " ".join(cmd))
    return r.stdout


class Screen:
    """The X server of the run: started on a display the server itself
    finds free (-displayfd), checked to answer as ours, and never reset
    when its last client leaves (a program starting just then found no
    display)."""

    def __init__(self, cores):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["taskset", "-c", cores, "Xvfb", "-displayfd", str(w), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            num = f.readline().strip()
        if not num.isdigit():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + num
        # the number came from this server; a lock file of another's, or no
        # answer, means the display is not the run's own after all
        lock = "/tmp/.X%s-lock" % num
        owner = open(lock).read().strip() if os.path.exists(lock) else str(self.proc.pid)
        os.environ["DISPLAY"] = self.display
        if owner != str(self.proc.pid) or subprocess.call(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                                          stderr=subprocess.DEVNULL):
            self.stop()
            raise RuntimeError("display %s is not this run's own" % self.display)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def schedstat_ns(pids):
    t = 0
    for pid in pids:
        try:
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    t += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return t


def session_pids(sid):
    out = sh("ps", "-o", "pid=", "-s", str(sid))
    return [int(p) for p in out.split()]


def peak_mb(pids):
    kb = 0
    for pid in pids:
        try:
            m = re.search(r"VmHWM:\s+(\d+)", open("/proc/%d/status" % pid).read())
            kb += int(m.group(1)) if m else 0
        except FileNotFoundError:
            pass
    return kb / 1024.0


class Picture:
    """A screenshot of a window's area, 8 bits a channel."""

    def __init__(self, geom):
        x, y, w, h = geom
        data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8",
                               "ppm:-"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        self.w, self.h = int(m.group(1)), int(m.group(2))
        px = data[m.end():]
        # one byte a pixel: 1 where a channel is low (a box's edge or fill,
        # grey or coloured as selected)
        low = px.translate(bytes(1 if v < 110 else 0 for v in range(256)))
        n = len(low) // 3
        r, g, b = (int.from_bytes(low[k::3], "big") for k in range(3))
        self.dark = (r | g | b).to_bytes(n, "big")
        self.raw = px

    def run_at(self, x, y):
        """Length of the dark run starting at (x, y)."""
        if not (0 <= x < self.w and 0 <= y < self.h):
            return 0
        i, n = y * self.w + x, 0
        while x + n < self.w and self.dark[i + n]:
            n += 1
        return n

    def edge(self, x, y):
        """Whether a box's top edge starts at (x, y): a dark run of 15 pixels
        or more with light above it."""
        return self.run_at(x, y) >= 15 and (y == 0 or not self.dark[(y - 1) * self.w + x]) and \
            (x == 0 or not self.dark[y * self.w + x - 1])

    def edge_near(self, x, y, slack=2, slack_y=8):
        """An edge at (x, y), give or take a border's width (a selected box
        may draw its frame wider)."""
        return any(self.edge(x + dx, y + dy) for dx in range(-slack, slack + 1) for dy in range(-slack_y, slack_y + 1))

    def grid(self):
        """(x, y) of box 0's top-left edge: the first edge in reading order
        with box 1 below it and box 40 beside it."""
        for y in range(self.h - GRID_Y):
            row = self.dark[y * self.w:(y + 1) * self.w]
            x = row.find(1)
            while x >= 0:
                if self.edge(x, y) and self.edge_near(x, y + GRID_Y, 0, 0) and \
                        self.edge_near(x + GRID_X, y, 0, 0):
                    return x, y
                x = row.find(1, x + 1)
        return None

    def same(self, other):
        return self.raw == other.raw


class Run:
    """One program on one patch: started in a fresh home, its window found."""

    def __init__(self, kind, cmd, name, home, cores, xpid):
        os.makedirs(home)
        self.xpid = xpid
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/.local/share",
                   XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache")
        self.kind = kind
        self.log = home + "/output.txt"
        with open(self.log, "w") as log:
            self.proc = subprocess.Popen(["taskset", "-c", cores] + cmd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True)
        self.win = None
        for _ in range(600):
            time.sleep(0.1)
            ids = sh("xdotool", "search", "--onlyvisible", "--name", name).split()
            if ids:
                self.win = ids[0]
                break
            if self.proc.poll() is not None:
                break
        if not self.win:
            self.stop()
            raise RuntimeError("%s: no window named /%s/ (%s; windows: %s); its output:\n%s" % (
                kind, name, "exit status %d" % self.proc.returncode if self.proc.poll() is not None
                else "still running", ", ".join(repr(sh("xdotool", "getwindowname", w).strip())
                                                for w in sh("xdotool", "search", "--name", ".").split()) or "none",
                open(self.log, errors="replace").read()[-2000:]))
        time.sleep(0.5)
        self.pids = session_pids(self.proc.pid)
        g = dict(l.split("=") for l in sh("xdotool", "getwindowgeometry", "--shell", self.win).split())
        self.geom = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
        self.quiet()

    def cpu(self, xpid):
        return schedstat_ns(self.pids + [xpid])

    def quiet(self):
        xpid = self.xpid
        a = self.cpu(xpid)
        for _ in range(1200):
            time.sleep(0.1)
            b = self.cpu(xpid)
            if b - a < 2500000:
                return
            a = b

    def cost(self, *cmd):
        """ms of CPU of the xdotool command given, until quiet again."""
        c0 = self.cpu(self.xpid)
        sh("xdotool", *cmd)
        self.quiet()
        return (self.cpu(self.xpid) - c0) / 1e6

    def title(self):
        return sh("xdotool", "getwindowname", self.win).strip()

    def picture(self):
        return Picture(self.geom)

    def at(self, x, y):
        """xdotool arguments moving the pointer to canvas point (x, y)."""
        return ["mousemove", str(self.geom[0] + self.ox + x), str(self.geom[1] + self.oy + y)]

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        except ProcessLookupError:
            pass


def median(v):
    return statistics.median(v) if v else None


def measure(run, xpid, n, idle_s, settle_s):
    """One run's figures: {row: value or None when the gesture failed its check}."""
    out = {}
    sh("xdotool", "windowfocus", "--sync", run.win)
    run.quiet()
    pic = run.picture()
    g = pic.grid()
    if g is None:
        raise RuntimeError("%s: no boxes found on screen" % run.kind)
    # the canvas origin, from box 0 at patch point (20, 20)
    run.ox, run.oy = g[0] - ORIGIN, g[1] - ORIGIN
    bx, by = g  # box 0's edge in the window

    def box0_at(p, dx=0, dy=0):
        return p.edge_near(bx + dx, by + dy)

    # an empty canvas point between two columns and two rows, clear of cords
    empty = (ORIGIN + 2 * GRID_X - 5, ORIGIN + 12 * GRID_Y + 26)
    time.sleep(settle_s)
    c0, t0 = run.cpu(xpid), time.monotonic()
    time.sleep(idle_s)
    out["idle"] = (run.cpu(xpid) - c0) / 1e6 / (time.monotonic() - t0)
    sh("xdotool", *run.at(*empty), "click", "1")  # the keyboard focus, on the canvas
    run.quiet()
    # the wheel between boxes, locked: the patch moves up and back
    # (a program may scroll by whole rows, which leaves another box where box
    # 0 was: the picture has to change on the way down and come back whole)
    downs, ok = [], True
    top = run.picture()
    for _ in range(3):
        downs.append(run.cost("click", "5"))
        ok = ok and not run.picture().same(top)
        downs.append(run.cost("click", "4"))
        ok = ok and run.picture().same(top)
    out["scroll click"] = median(downs) if ok else None
    # the first entry into edit mode
    before, title = run.picture(), run.title()
    v = run.cost("key", "ctrl+e")
    out["ctrl+e"] = v if (run.title() != title or not run.picture().same(before)) else None
    # select all, from nothing selected
    sels, ok = [], True
    for _ in range(3):
        time.sleep(0.6)  # no double click with the last click there (a new box)
        sh("xdotool", *run.at(*empty), "click", "1")
        run.quiet()
        before = run.picture()
        sels.append(run.cost("key", "ctrl+a"))
        ok = ok and not run.picture().same(before)
    out["select all"] = median(sels) if ok else None
    # arrow keys, everything selected: box 0 and the farthest box shown move
    far = min((run.geom[2] - run.ox - ORIGIN - 80) // GRID_X, n // 40) * GRID_X
    p = run.picture()
    far_ok = p.edge_near(bx + far, by)
    moves = 50 if n <= 100 else 10
    arrows = [run.cost("key", "Right") for _ in range(5)]
    for _ in range(moves - 5):
        sh("xdotool", "key", "Right")
        run.quiet()
    p = run.picture()
    ok = far_ok and box0_at(p, moves) and p.edge_near(bx + far + moves, by)
    out["arrow key"] = median(arrows) if ok else None
    out["peak MB"] = peak_mb(run.pids) if ok else None
    bx += moves
    # a rubber band round the first rows of the first columns, then a drag
    sh("xdotool", *run.at(*empty), "click", "1")
    run.quiet()
    cols = 2 if n <= 100 else 7
    sh("xdotool", *run.at(ORIGIN - 10, ORIGIN - 10), "mousedown", "1", *run.at(ORIGIN + moves + GRID_X * cols - 5,
       ORIGIN + GRID_Y * 15 - 4), "mouseup", "1")
    run.quiet()
    steps = 7
    sh("xdotool", *run.at(ORIGIN + moves + 10, ORIGIN + 11), "mousedown", "1")
    run.quiet()
    drags = [run.cost("mousemove_relative", "--", "10", "0") for _ in range(steps)]
    sh("xdotool", "mouseup", "1")
    run.quiet()
    p = run.picture()
    ok = box0_at(p, 10 * steps) and not box0_at(p)
    out["drag step"] = median(drags) if ok else None
    return out


ROWS = ["arrow key", "drag step", "scroll click", "select all", "ctrl+e", "idle", "peak MB"]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vek", required=True)
    ap.add_argument("--gen", required=True, help="path of peer-bench/gen.py")
    ap.add_argument("--sizes", default="100 1000")
    ap.add_argument("--pairs", type=int, default=5)
    ap.add_argument("--idle", type=float, default=3.0, help="seconds of idle measured")
    ap.add_argument("--settle", type=float, default=4.0, help="seconds left alone before the idle figure")
    ap.add_argument("--cores", default="12-14", help="cores for the program (the X server gets the first)")
    ap.add_argument("--only", choices=["vek", "pd"], help="run one program alone")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # cleans up as an exception does
    xcore = args.cores.replace("-", ",").split(",")[0]
    work = tempfile.mkdtemp(prefix="vek-editor.")
    homes = 0
    screen = Screen(xcore)
    try:
        print("display %s, X server on core %s, programs on %s" % (screen.display, xcore, args.cores))
        print("%-13s %6s %9s %9s %7s  (medians of %d pairs; ms, idle ms/s)" % ("row", "N", "vek", "pd", "ratio",
                                                                                args.pairs))
        for n in map(int, args.sizes.split()):
            vp, pp = "%s/load%d.vekpat" % (work, n), "%s/load%d.pd" % (work, n)
            sh("python3", args.gen, "vek", vp, "--load", str(n), check=True)
            sh("python3", args.gen, "pd", pp, "--load", str(n), check=True)
            # Pd's patch without its quit message (the last box and its cord)
            text = open(pp).read().splitlines()
            text = [l for l in text if "pd quit" not in l and l != "#X connect 0 0 %d 0;" % (n + 1)]
            open(pp, "w").write("\n".join(text) + "\n")
            figures = {"vek": [], "pd": []}
            for _ in range(args.pairs):
                for kind in ("vek", "pd"):
                    if args.only and kind != args.only:
                        continue
                    homes += 1
                    home = "%s/home%d" % (work, homes)
                    if kind == "vek":
                        r = Run(kind, [args.vek, vp], "^load%d([^0-9].*)?$" % n, home, args.cores,
                                screen.proc.pid)
                    else:
                        r = Run(kind, ["pd", "-nrt", "-nosound", "-noprefs", pp], "^load%d\\.pd" % n, home,
                                args.cores, screen.proc.pid)
                    try:
                        figures[kind].append(measure(r, screen.proc.pid, n, args.idle, args.settle))
                    except RuntimeError as e:
                        print("run failed: %s" % e)
                        figures[kind].append({})
                    finally:
                        r.stop()
            for row in ROWS:
                cell = {}
                for kind in ("vek", "pd"):
                    vals = [f.get(row) for f in figures[kind]]
                    cell[kind] = None if (not vals or None in vals) else median(vals)
                pairs = [a.get(row) / b.get(row) for a, b in zip(figures["vek"], figures["pd"])
                         if a.get(row) is not None and b.get(row)]
                fmt = lambda v: "fail" if v is None else "%.2f" % v
                ratio = "%.3f" % median(pairs) if pairs and None not in (cell["vek"], cell["pd"]) else "-"
                print("%-13s %6d %9s %9s %7s" % (row, n, fmt(cell["vek"]), fmt(cell["pd"]), ratio))
            sys.stdout.flush()
    finally:
        screen.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
