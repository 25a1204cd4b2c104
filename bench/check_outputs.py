#!/usr/bin/python3
"""Checks one output ZIP of the benchmark against the pack it was made from.

    check_outputs.py ZIP PACK_DIR [--decode] [--lossless]

Always: the ZIP reads with Java's java.util.zip.ZipFile (bench/ZipCheck.java:
every entry read to its end, sizes and CRC-32 matching), and its entries are
the pack's files, none lost and none added (a sound may have changed its
extension to .ogg). With --decode: every PNG decodes (Pillow), every sound is
Ogg Vorbis and decodes (oggdec), every JSON file parses. With --lossless:
every texture has the pack texture's pixels (8-bit RGBA, exactly), and every
sound that was Ogg Vorbis in the pack decodes to the same samples. Pixels
are the stored sample values, as the game reads them: a gAMA chunk is not
applied, neither by Pillow here nor by Marrowkit.

Prints one line per check; exits with status 1 when any fails.
"""

import argparse
import concurrent.futures
import hashlib
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import zipfile
from pathlib import Path

AUDIO_SUFFIXES = (".ogg", ".oga", ".wav", ".flac", ".mp3", ".m4a")
SOUND_PATH = re.compile(r"assets/[^/]+/sounds/.+")
EXAMPLES = 3


def is_sound(name):
    return bool(SOUND_PATH.fullmatch(name)) and name.lower().endswith(AUDIO_SUFFIXES)


def identity(name):
    """The name a file keeps through optimization: sounds lose their extension."""
    return name.rsplit(".", 1)[0] if is_sound(name) else name


class Report:
    def __init__(self, label):
        self.label = label
        self.failed = False

    def line(self, ok, text, examples=()):
        self.failed |= not ok
        shown = "; e.g. " + ", ".join(examples[:EXAMPLES]) if examples else ""
        print(f"{self.label}: {'ok  ' if ok else 'FAIL'} {text}{shown}")


def java_names(zip_path, report):
    bench = Path(__file__).resolve().parent
    result = subprocess.run(["java", str(bench / "ZipCheck.java"), str(zip_path)], capture_output=True)
    if result.returncode != 0:
        report.line(False, "java.util.zip.ZipFile: " + result.stderr.decode(errors="replace").strip())
        return None
    names = result.stdout.decode("utf-8").splitlines()
    report.line(True, f"java.util.zip.ZipFile reads all {len(names)} entries (sizes and CRC-32 match)")
    return names


def check_names(names, pack_files, report):
    expected = {identity(p) for p in pack_files}
    present = [identity(n) for n in names]
    missing = sorted(expected - set(present))
    unexpected = sorted(set(present) - expected)
    duplicates = sorted({n for n in present if present.count(n) > 1}) if len(set(present)) != len(present) else []
    report.line(not missing and not unexpected and not duplicates,
                f"entries: {len(expected)} pack files, {len(missing)} missing, {len(unexpected)} unexpected, "
                f"{len(duplicates)} repeated", missing + unexpected + duplicates)


def pixels(data):
    """8-bit RGBA pixels, the stored values (no gAMA applied)."""
    from PIL import Image  # python3-pil

    with Image.open(io.BytesIO(data)) as image:
        image.verify()  # chunk CRCs and structure
    with Image.open(io.BytesIO(data)) as image:
        image.load()
        return image.convert("RGBA").tobytes()


def ogg_samples(path):
    """SHA-256 of the decoded 16-bit samples, or None when oggdec fails."""
    result = subprocess.run(["oggdec", "-Q", "-R", "-o", "-", str(path)], capture_output=True)
    return hashlib.sha256(result.stdout).hexdigest() if result.returncode == 0 else None


_thread = threading.local()


def read_entry(zip_path, info):
    """The entry's bytes, through a ZipFile of the calling thread's own."""
    if getattr(_thread, "path", None) != zip_path:
        _thread.zip, _thread.path = zipfile.ZipFile(zip_path), zip_path
    return _thread.zip.read(info)


def check_contents(zip_path, pack_dir, lossless, report):
    by_identity = {identity(p): p for p in pack_files_of(pack_dir)}
    tmp = tempfile.TemporaryDirectory()

    def png_result(info):
        try:
            out = pixels(read_entry(zip_path, info))
        except Exception as e:  # any decoding failure
            return "undecodable", f"{info.filename} ({e})"
        if not lossless:
            return "ok", None
        if pixels((pack_dir / by_identity[info.filename]).read_bytes()) == out:
            return "ok", None
        return "changed", info.filename

    def sound_result(info):
        if not info.filename.endswith(".ogg"):
            return "not Ogg", info.filename
        path = Path(tmp.name) / hashlib.sha1(info.filename.encode()).hexdigest()
        path.write_bytes(read_entry(zip_path, info))
        samples = ogg_samples(path)
        path.unlink()
        if samples is None:
            return "undecodable", info.filename
        source = pack_dir / by_identity[identity(info.filename)]
        if lossless and source.suffix.lower() in (".ogg", ".oga") and ogg_samples(source) != samples:
            return "changed", info.filename
        return "ok", None

    def json_result(info):
        try:
            json.loads(read_entry(zip_path, info).decode("utf-8"))
            return "ok", None
        except ValueError as e:
            return "invalid", f"{info.filename} ({e})"

    with zipfile.ZipFile(zip_path) as zf:
        infos = [i for i in zf.infolist() if not i.is_dir()]
    with tmp, concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        pngs = pool.map(png_result, [i for i in infos if i.filename.lower().endswith(".png")])
        sounds = pool.map(sound_result, [i for i in infos if is_sound(i.filename)])
        jsons = pool.map(json_result, [i for i in infos if i.filename.lower().endswith((".json", ".mcmeta"))])
        summarize(report, list(pngs), "PNG files decode (Pillow)", lossless and "have the pack's pixels")
        summarize(report, list(sounds), "sounds are Ogg Vorbis and decode (oggdec)",
                  lossless and "those that were Ogg Vorbis keep their samples")
        summarize(report, list(jsons), "JSON files parse", None)


def summarize(report, results, what, exactness):
    bad = [r for r in results if r[0] != "ok"]
    counts = {}
    for kind, _ in results:
        if kind != "ok":
            counts[kind] = counts.get(kind, 0) + 1
    detail = "".join(f", {n} {kind}" for kind, n in sorted(counts.items()))
    report.line(not bad, f"{len(results) - len(bad)} of {len(results)} {what}"
                f"{', and ' + exactness if exactness else ''}{detail}", [r[1] for r in bad])


def pack_files_of(pack_dir):
    return sorted(p.relative_to(pack_dir).as_posix() for p in pack_dir.rglob("*") if p.is_file())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip", type=Path)
    parser.add_argument("pack_dir", type=Path)
    parser.add_argument("--decode", action="store_true")
    parser.add_argument("--lossless", action="store_true")
    args = parser.parse_args()
    report = Report(args.zip.name)
    names = java_names(args.zip, report)
    if names is not None:
        check_names(names, pack_files_of(args.pack_dir), report)
        if args.decode or args.lossless:
            check_contents(args.zip, args.pack_dir, args.lossless, report)
    sys.exit(1 if report.failed else 0)


if __name__ == "__main__":
    main()
