#!/usr/bin/env python3
"""Wall time of the audio page's whole MP3 run (Start to the closing message:
the media control writes the temporary WAV, lame encodes it, the file is
moved into place; several tasks at once, one per core) against ffmpeg with
libmp3lame on the same inputs, in the same run.

Usage: bench/audio/bench.py [--build build] [--runs 3] [--keep DIR] [--case TEXT]
       (--case: only the cases whose name holds TEXT; the scaling comes with
       the twenty sources)

Cases and goals (ratio = our time / ffmpeg's time; runs taken in turn; best is
our best over ffmpeg's best, median our median over its median; the goal
is checked on the best):
  one 10-minute source to MP3 128 kbit/s        goal <= 1.05
  twenty 60-second sources to MP3 128 kbit/s    goal <= 0.60 (2 cores or more)
      reference: ffmpeg -i SRC -c:a libmp3lame -b:a 128k -joint_stereo 0 OUT,
      one file after another (the tasks' default channel mode is plain
      stereo, the same codec work)
  scaling: the twenty sources with N = 1, 2, ... tasks at once (up to the
      cores, at most 8): speed-up over N = 1, goal >= 0.9 x N
  checks: the twenty sources with each output decoded back and checked
      against the same run without checks (ratio = with / without; best over
      best), goal <= 1.10
Peak memory (the largest resident set of the run and its children, from
wait4) is printed beside each case as a ratio too. Sources are 44.1 kHz
stereo Ogg Vorbis files (tones over pink noise), made with ffmpeg. Exits 1
when a goal is missed. Needs the build's audio_bench
(cmake --build BUILD --target audio_bench).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


# The tasks' default channel mode is plain stereo (lame -m stereo); ffmpeg's
# encoder does the same codec work with joint stereo off.
SAME_WORK = ("-joint_stereo", "0")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def make_source(path, seconds, freq):
    ffmpeg("-f", "lavfi", "-i", f"anoisesrc=d={seconds}:c=pink:r=44100:a=0.2",
           "-f", "lavfi", "-i", f"sine=frequency={freq}:sample_rate=44100:duration={seconds}",
           "-filter_complex", "[0][1]amix=inputs=2,aformat=channel_layouts=stereo",
           "-c:a", "libvorbis", "-q:a", "5", path)


def timed(argv):
    """Runs argv; returns (seconds, peak resident KiB of it and its children)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    out, err = proc.stdout.read(), proc.stderr.read()
    proc.stdout.close()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed: {err}")
    return seconds, usage.ru_maxrss, out


def ours(bench, bindir, src_dir, out_dir, tasks=0, check=True):
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    seconds, rss, out = timed([bench, bindir, src_dir, out_dir, "128", str(tasks),
                               "check" if check else "nocheck"])
    return float(out.strip()), rss


def reference(sources, out_dir):
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    total, peak = 0.0, 0
    for src in sources:
        out = os.path.join(out_dir, os.path.splitext(os.path.basename(src))[0] + ".mp3")
        seconds, rss, _ = timed(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", src,
                                 "-c:a", "libmp3lame", "-b:a", "128k", *SAME_WORK, out])
        total += seconds
        peak = max(peak, rss)
    return total, peak


def cores():
    return len(os.sched_getaffinity(0))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..")
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--keep", help="keep the generated files in this folder")
    ap.add_argument("--case", default="", help="only the cases whose name holds this")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench/audio/audio_bench")
    bindir = os.path.join(build, "bin")
    if not os.access(bench, os.X_OK):
        sys.exit(f"{bench} not found: cmake --build {build} --target audio_bench")

    work = args.keep or tempfile.mkdtemp(prefix="audio-bench-")
    os.makedirs(work, exist_ok=True)
    failures = []
    n_cores = cores()
    levels = list(range(1, min(n_cores, 8) + 1))
    try:
        long_dir = os.path.join(work, "long")
        short_dir = os.path.join(work, "short")
        os.makedirs(long_dir, exist_ok=True)
        os.makedirs(short_dir, exist_ok=True)
        long_src = os.path.join(long_dir, "long.ogg")
        if not os.path.exists(long_src):
            make_source(long_src, 600, 440)
        shorts = []
        for i in range(20):
            p = os.path.join(short_dir, f"s{i:02d}.ogg")
            if not os.path.exists(p):
                make_source(p, 60, 220 + 20 * i)
            shorts.append(p)

        print(f"{n_cores} cores; {args.runs} runs of each, taken in turn")
        print(f"{'case':<36} {'ours s':>7} {'ffmpeg s':>9} {'best':>5} {'median':>6} {'goal':>5}"
              f" {'memory':>6}")
        twenty_at = {}
        for name, src_dir, sources, goal in (
                ("one 10-minute source, MP3 128k", long_dir, [long_src], 1.05),
                ("twenty 60-second sources, MP3 128k", short_dir, shorts,
                 0.60 if n_cores >= 2 else None)):
            if args.case.lower() not in name.lower():
                continue
            ours_t, ref_t, mem = [], [], []
            per_level = {n: [] for n in levels} if len(sources) > 1 else {}
            for _ in range(args.runs):
                o, o_rss = ours(bench, bindir, src_dir, os.path.join(work, "ours"))
                r, r_rss = reference(sources, os.path.join(work, "ref"))
                ours_t.append(o)
                ref_t.append(r)
                mem.append(o_rss / r_rss)
                for n in per_level:
                    per_level[n].append(ours(bench, bindir, src_dir,
                                             os.path.join(work, "ours"), n)[0])
            # Bests against bests and medians against medians: one slow run
            # of either side does not make a ratio.
            best = min(ours_t) / min(ref_t)
            median = statistics.median(ours_t) / statistics.median(ref_t)
            goal_text = f"{goal:>5.2f}" if goal else "  n/a"
            print(f"{name:<36} {min(ours_t):>7.2f} {min(ref_t):>9.2f} {best:>5.2f} {median:>6.2f}"
                  f" {goal_text} {max(mem):>6.2f}")
            if goal and best > goal:
                failures.append(f"{name}: ratio {best:.2f} above {goal:.2f}")
            twenty_at = per_level or twenty_at

        if "checks".startswith(args.case.lower()) or args.case.lower() in "checks":
            on, off = [], []
            for _ in range(args.runs):
                on.append(ours(bench, bindir, short_dir, os.path.join(work, "ours"))[0])
                off.append(ours(bench, bindir, short_dir, os.path.join(work, "ours"),
                                check=False)[0])
            ratio = min(on) / min(off)
            median = statistics.median(on) / statistics.median(off)
            print(f"\nchecks: twenty 60-second sources, MP3 128k, each output decoded back")
            print(f"{'checks on s':>12} {'off s':>7} {'best':>5} {'median':>6} {'goal':>5}")
            print(f"{min(on):>12.2f} {min(off):>7.2f} {ratio:>5.2f} {median:>6.2f} {1.10:>5.2f}")
            if ratio > 1.10:
                failures.append(f"checks: ratio {ratio:.2f} above 1.10")

        if twenty_at:
            base = min(twenty_at[1])
            print("\nscaling of the twenty sources with N tasks at once")
            print(f"{'N':>3} {'best s':>7} {'speed-up':>8} {'goal':>5}")
            for n, runs in twenty_at.items():
                speedup = base / min(runs)
                print(f"{n:>3} {min(runs):>7.2f} {speedup:>8.2f} {0.9 * n:>5.2f}")
                if speedup < 0.9 * n:
                    failures.append(f"scaling N={n}: speed-up {speedup:.2f} below {0.9 * n:.2f}")
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("goals missed:\n  " + "\n  ".join(failures))
        return 1
    print("all goals met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
