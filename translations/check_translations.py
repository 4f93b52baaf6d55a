#!/usr/bin/env python3
"""Checks that every translation is complete for the current sources.

Usage: check_translations.py LUPDATE SOURCE_ROOT TS_FILE...

Each .ts file is copied and refreshed from the sources with lupdate, as
scripts/update-translations does; the copy must hold no unfinished, empty or
vanished entry. So a text added to the code without its translation fails,
as does a translation left unfinished.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FOLDERS = ["app", "taskpage", "toolkit", "platform", "batch", "check", "formats", "audio", "video",
           "cdpage", "update", "tools/convert"]


def problems(ts_path):
    found = []
    root = ET.parse(ts_path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            t = message.find("translation")
            kind = t.get("type", "") if t is not None else "missing"
            forms = [f.text or "" for f in t.iter("numerusform")] if t is not None else []
            text = (t.text or "") if t is not None else ""
            empty = (not any(forms) if message.get("numerus") == "yes" else not text)
            if kind in ("unfinished", "vanished", "obsolete", "missing") or empty:
                found.append(f"{name}: {kind or 'empty'}: {source!r}")
    return found


def main():
    lupdate, root, ts_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    if not ts_files:
        print("no .ts files")
        return 1
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for ts in ts_files:
            copy = os.path.join(work, os.path.basename(ts))
            shutil.copyfile(ts, copy)
            run = subprocess.run([lupdate, "-no-obsolete", "-locations", "none", "-extensions",
                                  "cpp,h"] + [os.path.join(root, f) for f in FOLDERS] +
                                 ["-ts", copy], capture_output=True, text=True, timeout=240)
            if run.returncode != 0:
                print(run.stdout, run.stderr)
                return 1
            bad = problems(copy)
            if bad:
                failed = True
                print(f"{os.path.basename(ts)}: {len(bad)} entries to translate "
                      f"(run scripts/update-translations, then translate them):")
                for b in bad:
                    print("  " + b)
            else:
                print(f"{os.path.basename(ts)}: every entry finished")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
