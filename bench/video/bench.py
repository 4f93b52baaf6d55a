#!/usr/bin/env python3
"""Wall time of the video page's whole run (Start to the closing message,
through the video run and the media control) against the ffmpeg program doing
the same codec work on the same input, in the same run.

Usage: bench/video/bench.py [--build build] [--runs 3] [--keep DIR]

Source: 60 seconds of 640x480 at 25 fps (MPEG-4 picture, MP3 sound), made
with ffmpeg. Cases (ratio = our time / ffmpeg's time, best of --runs each,
runs taken in turn; goal <= 1.10 each):
  DVD PAL     reference: ffmpeg -i SRC -target pal-dvd
  VCD PAL     reference: ffmpeg -i SRC -target pal-vcd
  WMV         built-in profile "Video 320x240, 30 fps, 1 Mbps"; reference:
              WMV2 936k at 320x240 30 fps, WMA v2 64k 44.1 kHz stereo, in ASF
  AVI MPEG-4  640x480 25 fps, quantiser 4, PCM sound; reference: the same
Each case is also run without the check of its output (--no-check's
setting): ratio = with / without, goal <= 1.10.
Exits 1 when a goal is missed. Needs the build's video_bench
(cmake --build BUILD --target video_bench).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

FF = ["ffmpeg", "-nostdin", "-v", "error", "-y"]


def make_source(path):
    subprocess.run(FF + ["-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=60",
                         "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=60",
                         "-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame", "-b:a", "128k",
                         "-ac", "2", path], check=True)


def references(src, out):
    o = lambda name: os.path.join(out, name)
    return {
        "dvd": FF + ["-i", src, "-target", "pal-dvd", o("ref_dvd.mpg")],
        "vcd": FF + ["-i", src, "-target", "pal-vcd", o("ref_vcd.mpg")],
        "wmv": FF + ["-i", src, "-s", "320x240", "-r", "30", "-c:v", "wmv2", "-b:v", "936k",
                     "-g", "180", "-c:a", "wmav2", "-b:a", "64k", "-ar", "44100", "-ac", "2",
                     "-f", "asf", o("ref.wmv")],
        "avi": FF + ["-i", src, "-s", "640x480", "-r", "25", "-c:v", "mpeg4", "-q:v", "4",
                     "-c:a", "pcm_s16le", "-ac", "2", o("ref.avi")],
    }


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def ours(bench, bindir, src, out, kind, check=True):
    fresh(out)
    r = subprocess.run([bench, bindir, src, out, kind, "check" if check else "nocheck"],
                       capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        sys.exit(f"video_bench {kind} failed: {r.stderr}")
    return float(r.stdout.strip())


def reference(cmd, out):
    fresh(out)
    start = time.perf_counter()
    subprocess.run(cmd, check=True)
    return time.perf_counter() - start


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..")
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--keep", help="keep the generated files in this folder")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench/video/video_bench")
    bindir = os.path.join(build, "bin")
    if not os.access(bench, os.X_OK):
        sys.exit(f"{bench} not found: cmake --build {build} --target video_bench")

    work = args.keep or tempfile.mkdtemp(prefix="video-bench-")
    os.makedirs(work, exist_ok=True)
    failures = []
    try:
        src = os.path.join(work, "source.avi")
        if not os.path.exists(src):
            make_source(src)
        out_ours, out_ref = os.path.join(work, "ours"), os.path.join(work, "ref")
        refs = references(src, out_ref)
        print(f"{'case':<12} {'ours s':>8} {'ffmpeg s':>9} {'ratio':>6} {'goal':>5}"
              f" {'unchecked s':>11} {'check':>6} {'goal':>5}")
        for name, kind in (("DVD PAL", "dvd"), ("VCD PAL", "vcd"), ("WMV", "wmv"),
                           ("AVI MPEG-4", "avi")):
            ours_runs, ref_runs, unchecked = [], [], []
            for _ in range(args.runs):
                ours_runs.append(ours(bench, bindir, src, out_ours, kind))
                ref_runs.append(reference(refs[kind], out_ref))
                unchecked.append(ours(bench, bindir, src, out_ours, kind, check=False))
            ratio = min(ours_runs) / min(ref_runs)
            check = min(ours_runs) / min(unchecked)
            print(f"{name:<12} {min(ours_runs):>8.2f} {min(ref_runs):>9.2f} {ratio:>6.2f} {1.10:>5.2f}"
                  f" {min(unchecked):>11.2f} {check:>6.2f} {1.10:>5.2f}")
            if ratio > 1.10:
                failures.append(f"{name}: ratio {ratio:.2f} above 1.10")
            if check > 1.10:
                failures.append(f"{name}: the check costs {check:.2f}, above 1.10")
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
