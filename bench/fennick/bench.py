#!/usr/bin/env python3
"""Speed and memory of the media control (through fennick-cli) against the ffmpeg
program doing the same codec work on the same input, in the same run.

Usage: bench/fennick/bench.py [--cli build/bin/fennick-cli] [--runs 5] [--keep DIR]
                              [--case TEXT]  (only the cases whose name holds TEXT)

Inputs are made here with ffmpeg: a 10-minute MP3 (tones over noise) and a 60-second
640x480 MPEG-4 video with MP3 sound. The two programs run in turn, N times each; each
case prints the ratio of wall times, ours over ffmpeg's, of the best runs and of the
median runs, and the ratio of peak resident memory (the largest of the runs); CPU time
(user + system, best runs) is printed beside them for reference. The time goal is per
case: 0.75 for the encoders without threads of their own (WMV, MS-MPEG-4), whose
video our writes make in two stretches at once beside a second thread that encodes,
1.00 elsewhere (the WAV write decodes its sound on two threads while a core is free); memory at most 1.5 everywhere. The best-run ratio is held to the goal;
exits 1 when a goal is missed. The load average is printed at the start and the end:
other work on the machine shows in the medians first.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PIPELINE_GOAL = 0.75
TIME_GOAL = 1.00
MEMORY_GOAL = 1.5


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True,
                   stdin=subprocess.DEVNULL)


def measure(cmd, env):
    """Wall seconds, peak resident kilobytes and CPU seconds of one run of cmd."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{err}")
    return wall, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def make_inputs(work):
    music = os.path.join(work, "music.mp3")
    video = os.path.join(work, "video.avi")
    if os.path.exists(music) and os.path.exists(video):  # kept from an earlier run
        return music, video
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600",
           "-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=600",
           "-filter_complex", "[0][1]amix=inputs=2,aformat=channel_layouts=stereo",
           "-c:a", "libmp3lame", "-b:a", "192k", music)
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=60",
           "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=60",
           "-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame", "-b:a", "128k", "-ac", "2", video)
    return music, video


def cases(cli, music, video, out):
    o = lambda name: os.path.join(out, name)
    ff = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
    # (name, ours, ffmpeg's, time goal)
    return [
        ("WAV from a 10-minute MP3",
         [cli, "wave", music, o("a.wav"), "2", "44100", "2"],
         ff + ["-i", music, "-vn", "-ac", "2", "-ar", "44100", "-c:a", "pcm_s16le", o("b.wav")],
         TIME_GOAL),
        ("WMA 128 kbit/s",
         [cli, "wma", music, o("a.wma"), "6"],
         ff + ["-i", music, "-vn", "-ac", "2", "-ar", "44100", "-c:a", "wmav2", "-b:a", "128k",
               "-f", "asf", o("b.wma")],
         TIME_GOAL),
        ("VCD PAL",
         [cli, "video", video, o("a_vcd.mpg"), "0", "--fit", "0"],
         ff + ["-i", video, "-target", "pal-vcd", o("b_vcd.mpg")],
         TIME_GOAL),
        ("DVD PAL",
         [cli, "video", video, o("a_dvd.mpg"), "4", "--fit", "0"],
         ff + ["-i", video, "-target", "pal-dvd", o("b_dvd.mpg")],
         TIME_GOAL),
        ("WMV 320x240 1 Mbit/s",
         [cli, "video", video, o("a.wmv"), "8", "--profile", "12", "--fit", "0"],
         ff + ["-i", video, "-s", "320x240", "-r", "30", "-c:v", "wmv2", "-b:v", "936k", "-g", "180",
               "-c:a", "wmav2", "-b:a", "64k", "-ar", "44100", "-ac", "2", "-f", "asf", o("b.wmv")],
         PIPELINE_GOAL),
        ("WMV 640x480 2 Mbit/s",
         [cli, "video", video, o("a640.wmv"), "8", "--profile", "10", "--fit", "0"],
         ff + ["-i", video, "-s", "640x480", "-r", "30", "-c:v", "wmv2", "-b:v", "1872k", "-g", "180",
               "-c:a", "wmav2", "-b:a", "128k", "-ar", "44100", "-ac", "2", "-f", "asf",
               o("b640.wmv")],
         PIPELINE_GOAL),
        ("AVI with MS-MPEG-4 v2",
         [cli, "video", video, o("a_ms.avi"), "7", "--width", "640", "--height", "480", "--fps",
          "25", "--vcodec", "1", "--fit", "0"],
         ff + ["-i", video, "-s", "640x480", "-r", "25", "-c:v", "msmpeg4v2", "-q:v", "4",
               "-c:a", "pcm_s16le", "-ac", "2", o("b_ms.avi")],
         PIPELINE_GOAL),
        ("FLAC level 5",
         [cli, "audio", music, o("a.flac"), "flac", "5"],
         ff + ["-i", music, "-vn", "-c:a", "flac", "-compression_level", "5", o("b.flac")],
         TIME_GOAL),
        ("Opus 128 kbit/s",
         [cli, "audio", music, o("a.opus"), "opus", "128"],
         ff + ["-i", music, "-vn", "-c:a", "libopus", "-b:a", "128k", "-ar", "48000",
               "-sample_fmt", "flt", "-f", "ogg", o("b.opus")],
         TIME_GOAL),
        # The web kinds at their defaults, on the first 20 seconds.
        ("MP4 H.264 CRF 23",
         [cli, "video", video, o("a264.mp4"), "9", "--fit", "0", "--stop", "20"],
         ff + ["-i", video, "-t", "20", "-c:v", "libx264", "-preset", "medium", "-crf", "23",
               "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart",
               o("b264.mp4")],
         TIME_GOAL),
        ("MP4 H.265 CRF 28",
         [cli, "video", video, o("a265.mp4"), "10", "--fit", "0", "--stop", "20"],
         ff + ["-i", video, "-t", "20", "-c:v", "libx265", "-preset", "medium", "-crf", "28",
               "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", o("b265.mp4")],
         TIME_GOAL),
        ("WebM VP9 CRF 32",
         [cli, "video", video, o("a_vp9.webm"), "11", "--fit", "0", "--stop", "20"],
         ff + ["-i", video, "-t", "20", "-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0",
               "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p",
               "-c:a", "libopus", "-b:a", "128k", "-ar", "48000", "-sample_fmt", "flt",
               o("b_vp9.webm")],
         TIME_GOAL),
        ("WebM AV1 CRF 35",
         [cli, "video", video, o("a_av1.webm"), "12", "--fit", "0", "--stop", "20"],
         ff + ["-i", video, "-t", "20", "-c:v", "libsvtav1", "-preset", "8", "-crf", "35",
               "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "128k", "-ar", "48000",
               "-sample_fmt", "flt", o("b_av1.webm")],
         TIME_GOAL),
        ("AVI with MPEG-4",
         [cli, "video", video, o("a.avi"), "7", "--width", "640", "--height", "480", "--fps", "25",
          "--vcodec", "0", "--fit", "0"],
         ff + ["-i", video, "-s", "640x480", "-r", "25", "-c:v", "mpeg4", "-q:v", "4",
               "-c:a", "pcm_s16le", "-ac", "2", o("b.avi")],
         TIME_GOAL),
    ]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(root, "build", "bin", "fennick-cli"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep", help="keep inputs and outputs in this folder")
    parser.add_argument("--case", default="", help="only the cases whose name holds this")
    args = parser.parse_args()
    if not os.path.exists(args.cli):
        sys.exit(f"{args.cli} is missing: build first")

    work = args.keep or tempfile.mkdtemp(prefix="fennick-bench-")
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "config")
    os.makedirs(config, exist_ok=True)
    # The tool registers the control in a registry of its own here.
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen")
    try:
        print("making inputs...", flush=True)
        music, video = make_inputs(work)
        missed = False
        print(f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f}; best and median of "
              f"{args.runs} runs each, taken in turn")
        print(f"{'case':24} {'ours s':>7} {'ffmpeg s':>8} {'best':>5} {'median':>6} {'goal':>5} "
              f"{'cpu':>5} {'ours MB':>8} {'ffmpeg MB':>9} {'memory':>6}")
        for name, ours, theirs, goal in cases(args.cli, music, video, work):
            if args.case.lower() not in name.lower():
                continue
            runs = {"ours": [], "theirs": []}
            # Interleaved, so both see the same state of the machine.
            for _ in range(args.runs):
                for label, cmd in (("ours", ours), ("theirs", theirs)):
                    runs[label].append(measure(cmd, env))
            best = {label: (min(r[0] for r in rs), max(r[1] for r in rs), min(r[2] for r in rs))
                    for label, rs in runs.items()}
            median = {label: statistics.median(r[0] for r in rs) for label, rs in runs.items()}
            t = best["ours"][0] / best["theirs"][0]
            tm = median["ours"] / median["theirs"]
            m = best["ours"][1] / best["theirs"][1]
            c = best["ours"][2] / best["theirs"][2]
            flag = "" if t <= goal and m <= MEMORY_GOAL else "  <- goal missed"
            missed = missed or bool(flag)
            print(f"{name:24} {best['ours'][0]:7.2f} {best['theirs'][0]:8.2f} {t:5.2f} {tm:6.2f} "
                  f"{goal:5.2f} {c:5.2f} {best['ours'][1] / 1024:8.1f} "
                  f"{best['theirs'][1] / 1024:9.1f} {m:6.2f}{flag}", flush=True)
        print(f"load average at the end {os.getloadavg()[0]:.2f}")
        return 1 if missed else 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
