"""Prints the benchmark table: each figure beside its baseline of the same run and its goal."""
import glob
import json
import os
import sys

out = sys.argv[1]
runs = {}
for path in glob.glob(os.path.join(out, "bench_*.json")):
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        continue
    medians = {}
    for b in data.get("benchmarks", []):
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        t = (b["real_time"] * scale, b["cpu_time"] * scale)
        if b.get("run_type") == "aggregate":
            # Repeated benchmarks report by their median.
            if b.get("aggregate_name") == "median":
                medians[b.get("run_name", b["name"])] = t
            continue
        runs.setdefault(b["name"], t)
    runs.update(medians)


def find(prefix):
    for name, t in runs.items():
        if name == prefix or name.startswith(prefix + "/"):
            return name, t
    return None, None


def fmt(us):
    if us is None:
        return "-"
    return f"{us / 1000:.2f} ms" if us >= 1000 else f"{us:.2f} us"


# (label, benchmark, baseline benchmark or None, goal text, use cpu time)
rows = [
    ("empty headless frame", "BM_EmptyFrame", None, "<= 5 us", False),
    ("1000 sequences + 1000 tweens", "BM_ThousandSequencesAndTweens", None, "<= 200 us", False),
    ("town frame, 35 houses earning", "BM_TownFrame", "BM_EmptyFrame", "<= 30 us", False),
    ("road frame, truck + 40 crates", "BM_RoadFrame/60", None, "<= 1.5 ms", False),
    ("physics step, truck + 40 crates", "ours_driving/40", "plain_driving/40", "<= 400 us, <= 1.15x plain Bullet", False),
    ("physics step, parked", "ours_parked", None, "<= 50 us", False),
    ("render frame, 500 boxes + 200 UI", "BM_BigScene/3", "BM_BareClearAndSwap", "<= 4 ms (process CPU)", True),
    ("render frame, tiny scene", "BM_TinyScene", "BM_BareClearAndSwap", "-", True),
    ("window: town, 35 houses, land closed", "BM_WindowTown", "BM_WindowBareFrame", "<= 8 ms (process CPU), <= 4x bare", True),
    ("window: road mid-drive, 40 crates", "BM_WindowRoad", "BM_WindowBareFrame", "<= 8 ms (process CPU), <= 4x bare", True),
    ("window: garage", "BM_WindowGarage", "BM_WindowBareFrame", "<= 8 ms (process CPU), <= 4x bare", True),
    ("scene change Map -> Road_1", "BM_MapToRoad", None, "<= 100 ms", False),
    ("start-up to first frame (headless)", "BM_StartupToFirstFrame/iterations:10", None, "<= 100 ms", False),
    ("start-up to first frame (window)", "BM_GameFirstFrame", "BM_MinimalWindowFirstFrame", "<= 300 ms, <= 3x minimal", False),
    ("store: burst of 30 writes", "BM_WriteBurst30", None, "<= 30 us", False),
    ("store: frame commit of 30 writes", "BM_FrameCommit30", "BM_PlainSqlite30NoCheck", "<= 2 ms, <= 1.5x plain SQLite", False),
]
print(f"{'figure':40} {'value':>12} {'baseline':>12} {'ratio':>7}  goal")
for label, name, base, goal, cpu in rows:
    n, t = find(name)
    bn, bt = find(base) if base else (None, None)
    v = None if t is None else (t[1] if cpu else t[0])
    bv = None if bt is None else (bt[1] if cpu else bt[0])
    ratio = f"{v / bv:.2f}x" if v and bv else "-"
    print(f"{label:40} {fmt(v):>12} {fmt(bv):>12} {ratio:>7}  {goal}")
soak = None
for path in glob.glob(os.path.join(out, "bench_soak.json")):
    try:
        soak = [b for b in json.load(open(path))["benchmarks"] if b["name"].startswith("BM_TownSoak24Hours")][0]
    except (OSError, ValueError, IndexError, KeyError):
        pass
if soak:
    print()
    print("soak, 24 h of game time in the town (35 houses earning, 12 territories clearing):")
    print(f"  resident memory growth after the first hour: {soak.get('rss_growth_kb_after_hour_1', 0):.0f} KiB (goal < 1024)")
    print(f"  frame cost, first hour / last hour: {soak.get('frame_us_hour_1', 0):.1f} / {soak.get('frame_us_hour_24', 0):.1f} us (goal: flat)")
    print(f"  save file: {soak.get('save_file_kb', 0):.0f} KiB (goal < 1024)")
print()
print("peak resident memory, headless, 5 s in each scene:")
for path in sorted(glob.glob(os.path.join(out, "rss_*.txt"))):
    scene = os.path.basename(path)[4:-4]
    try:
        kb = int(open(path).read().split()[-1])
        print(f"  {scene:20} {kb / 1024:.1f} MiB")
    except (OSError, ValueError, IndexError):
        print(f"  {scene:20} -")
