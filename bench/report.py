#!/usr/bin/python3
"""Prints the benchmark's tables from the folder of one run of bench/run.

    report.py RUN_DIR

RUN_DIR holds meta.txt and versions.txt (key and value lines), times/ (one
`/usr/bin/time -v` report, one wall-clock figure and one exit status per
measured step), out/ (the ZIPs), trees/ (the peers' optimized copies of the
pack) and checks.txt.
"""

import re
import sys
import zipfile
from pathlib import Path

SOUND_PATH = re.compile(r"assets/[^/]+/sounds/.+")
SHARES = ("textures", "sounds", "JSON", "other")
BASELINE = "advzip"

# (label, steps timed, output ZIP or None, tree and share for a step row). The
# two lossless chains share their sound and JSON steps.
ROWS = [
    ("zip -9 -r", ["zip9"], "zip9.zip", None),
    ("advzip -z -4, over zip -9 -r", ["zip9", "advzip"], "advzip.zip", None),
    ("peers, lossless", ["ll-png", "ll-sound", "ll-json", "ll-zip"], "peers-lossless.zip", None),
    ("  zopflipng -m", ["ll-png"], None, ("lossless", "textures")),
    ("  oggenc: WAV, FLAC, MP3", ["ll-sound"], None, ("lossless", "sounds")),
    ("  jq -c", ["ll-json"], None, ("lossless", "JSON")),
    ("  zip -9 -r, advzip -z -4", ["ll-zip"], None, None),
    ("peers, lossless, optipng", ["lo-png", "ll-sound", "ll-json", "lo-zip"], "peers-lossless-optipng.zip", None),
    ("  optipng -o2 -strip all", ["lo-png"], None, ("lossless-optipng", "textures")),
    ("  oggenc, as above", ["ll-sound"], None, ("lossless-optipng", "sounds")),
    ("  jq -c, as above", ["ll-json"], None, ("lossless-optipng", "JSON")),
    ("  zip -9 -r, advzip -z -4", ["lo-zip"], None, None),
    ("peers, lossy", ["ly-png", "ly-zpng", "ly-sound", "ly-json", "ly-zip"], "peers-lossy.zip", None),
    ("  pngquant", ["ly-png"], None, ("lossy-pngquant", "textures")),
    ("  zopflipng -m", ["ly-zpng"], None, ("lossy", "textures")),
    ("  oggenc: every sound", ["ly-sound"], None, ("lossy", "sounds")),
    ("  jq -c", ["ly-json"], None, ("lossy", "JSON")),
    ("  zip -9 -r, advzip -z -4", ["ly-zip"], None, None),
    ("Marrowkit, default options", ["mk-default"], "marrowkit-default.zip", None),
    ("Marrowkit, lossless options", ["mk-lossless"], "marrowkit-lossless.zip", None),
]

# The texture share of Marrowkit against each PNG peer: (label, Marrowkit's
# full run, its run on the textures alone, the peer chain's ZIP, the peer's
# texture steps).
TEXTURE_ROWS = [
    ("lossless options / zopflipng -m", "marrowkit-lossless.zip", "mk-textures-lossless",
     "peers-lossless.zip", ["ll-png"]),
    ("lossless options / optipng -o2 -strip all", "marrowkit-lossless.zip", "mk-textures-lossless",
     "peers-lossless-optipng.zip", ["lo-png"]),
    ("default options / pngquant, zopflipng -m", "marrowkit-default.zip", "mk-textures-default",
     "peers-lossy.zip", ["ly-png", "ly-zpng"]),
]

def share_of(name):
    lower = name.lower()
    if lower.endswith(".png"):
        return "textures"
    if SOUND_PATH.fullmatch(name):
        return "sounds"
    if lower.endswith((".json", ".mcmeta")):
        return "JSON"
    return "other"


def zip_shares(path):
    """Bytes of each share in a ZIP: its entries' local headers and data and
    their central directory records; the end records count as other."""
    shares = dict.fromkeys(SHARES, 0)
    with zipfile.ZipFile(path) as zf:
        infos = sorted(zf.infolist(), key=lambda i: i.header_offset)
        ends = [i.header_offset for i in infos[1:]] + [zf.start_dir]
        for info, end in zip(infos, ends):
            name_bytes = info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
            central = 46 + len(name_bytes) + len(info.extra) + len(info.comment)
            shares[share_of(info.filename)] += end - info.header_offset + central
    shares["other"] += path.stat().st_size - sum(shares.values())
    return shares


def tree_shares(root):
    shares = dict.fromkeys(SHARES, 0)
    for file in root.rglob("*"):
        if file.is_file():
            shares[share_of(file.relative_to(root).as_posix())] += file.stat().st_size
    return shares


def read_time(times, step):
    """wall s, CPU s, peak MiB, exit status of one step, or None if it did not run."""
    report = times / f"{step}.time"
    if not report.exists():
        return None
    text = report.read_text()

    def field(label):
        match = re.search(re.escape(label) + r":\s*([\d.]+)", text)
        return float(match.group(1)) if match else 0.0

    status = int((times / f"{step}.status").read_text())
    wall = float((times / f"{step}.wall").read_text())
    return wall, field("User time (seconds)") + field("System time (seconds)"), \
        field("Maximum resident set size (kbytes)") / 1024, status


def marrowkit_statuses(log):
    """(share, status) -> file count, from Marrowkit's per-file log lines;
    quantization qualities are left out, so that those statuses add up."""
    counts = {}
    if log.exists():
        for line in log.read_text(errors="replace").splitlines():
            match = re.fullmatch(r"[>!] ((?:assets|data)/\S+|pack\.\w+): (.+)", line)
            if match:
                status = re.sub(r"\d+% quality", "N% quality", match.group(2))
                key = (share_of(match.group(1)), status)
                counts[key] = counts.get(key, 0) + 1
    return counts


def key_values(path):
    values = {}
    if path.exists():
        for line in path.read_text().splitlines():
            key, _, value = line.partition("=")
            values[key] = value
    return values


def mb(n):
    return f"{n / 1e6:.2f}"


def main():
    run = Path(sys.argv[1])
    meta = key_values(run / "meta.txt")
    pack = Path(meta["pack"])
    times, out = run / "times", run / "out"

    rows = []
    pack_shares = tree_shares(pack)
    rows.append(("pack, as files", sum(pack_shares.values()), None, pack_shares, False))
    for label, steps, zip_name, step_share in ROWS:
        measured = [read_time(times, s) for s in steps]
        if any(m is None for m in measured) or (step_share and not (run / "trees" / step_share[0]).is_dir()):
            continue
        failed = any(m[3] != 0 for m in measured)
        timing = (sum(m[0] for m in measured), sum(m[1] for m in measured),
                  max(m[2] for m in measured)) if measured else None
        size, shares = None, None
        if zip_name and (out / zip_name).exists() and not failed:
            size = (out / zip_name).stat().st_size
            shares = zip_shares(out / zip_name)
        elif step_share:
            tree, share = step_share
            shares = {share: tree_shares(run / "trees" / tree)[share]}
        rows.append((label, size, timing, shares, failed))

    base = next((r for r in rows if r[0].startswith("advzip")), None)
    header = f"{'':30} {'bytes':>11} {'/advzip':>7} {'wall s':>8} {'/advzip':>7} {'CPU s':>8} {'peak MiB':>8}" \
             + "".join(f" {s + ' MB':>11}" for s in SHARES)
    lines = [header, "-" * len(header)]
    for label, size, timing, shares, failed in rows:
        cells = [f"{label:30}", f"{size:>11,}" if size is not None else f"{'FAILED' if failed else '':>11}"]
        cells.append(f"{size / base[1]:>7.3f}" if size is not None and base and base[1] else f"{'':>7}")
        if timing:
            wall, cpu, peak = timing
            cells += [f"{wall:>8.1f}", f"{wall / base[2][0]:>7.2f}" if base and base[2][0] else f"{'':>7}",
                      f"{cpu:>8.1f}", f"{peak:>8.0f}"]
        else:
            cells += [f"{'':>8}", f"{'':>7}", f"{'':>8}", f"{'':>8}"]
        cells += [f"{mb(shares[s]) if shares and s in shares else '':>11}" for s in SHARES]
        lines.append(" ".join(cells))
    print("\n".join(lines))
    print()
    print("bytes: the output ZIP; /advzip: bytes and wall time over those of advzip -z -4 (zip -9 -r, then advzip).")
    print("Step rows (indented) give their share's bytes after the step, as files before zipping; a chain's")
    print("row adds up its steps' times and takes their largest peak. Peak: the largest single process")
    print("(parallel peers run many at once). Shares in a ZIP include their entries' headers; MB = 10^6 bytes.")

    texture_lines = []
    for label, mk_zip, mk_step, peer_zip, peer_steps in TEXTURE_ROWS:
        mk_time, peer_times = read_time(times, mk_step), [read_time(times, s) for s in peer_steps]
        if not (out / mk_zip).exists() or not (out / peer_zip).exists() or mk_time is None \
                or None in peer_times or mk_time[3] != 0 or any(t[3] != 0 for t in peer_times):
            continue
        mk_bytes, peer_bytes = zip_shares(out / mk_zip)["textures"], zip_shares(out / peer_zip)["textures"]
        peer_wall, peer_cpu = sum(t[0] for t in peer_times), sum(t[1] for t in peer_times)
        texture_lines.append(f"{label:42} {mb(mk_bytes):>9} {mb(peer_bytes):>9} {mk_bytes / peer_bytes:>6.3f}"
                             f" {mk_time[0]:>9.1f} {peer_wall:>9.1f} {mk_time[0] / peer_wall:>6.3f}"
                             f" {mk_time[1]:>9.1f} {peer_cpu:>9.1f}")
        alone = out / mk_zip.replace("marrowkit-", "marrowkit-textures-")
        if alone.exists() and zip_shares(alone)["textures"] != mk_bytes:
            texture_lines.append(f"{'':42} (its run on the textures alone: {mb(zip_shares(alone)['textures'])} MB)")
    if texture_lines:
        print()
        print("Textures, Marrowkit against each PNG peer:")
        header = f"{'Marrowkit / peer':42} {'MK MB':>9} {'peer MB':>9} {'/peer':>6} {'MK wall s':>9}" \
                 f" {'peer wall':>9} {'/peer':>6} {'MK CPU s':>9} {'peer CPU':>9}"
        print(header)
        print("-" * len(header))
        print("\n".join(texture_lines))
        print()
        print("MB: the texture share of the full runs' ZIPs (Marrowkit's, the peer chain's), entry headers")
        print("included. Wall and CPU s: Marrowkit on the pack's textures alone (with pack.mcmeta and the")
        print(".png.mcmeta files), writing its ZIP included; the peer's texture steps, zipping not included.")

    scaling = sorted((int(p.stem.split("-")[-1]), read_time(times, p.stem))
                     for p in times.glob("mk-threads-*.time"))
    if scaling:
        print()
        print("Thread scaling, Marrowkit with default options:")
        print(f"{'threads':>8} {'wall s':>8} {'CPU s':>8} {'peak MiB':>8} {'speed-up':>9} {'efficiency':>10}")
        one = next((t for n, t in scaling if n == 1), None)
        for n, (wall, cpu, peak, status) in scaling:
            speedup = one[0] / wall if one and status == 0 and wall else None
            print(f"{n:>8} {wall:>8.1f} {cpu:>8.1f} {peak:>8.0f} "
                  + (f"{speedup:>9.2f} {speedup / n:>10.2f}" if speedup else f"{'FAILED' if status else '':>9}"))

    for step, label in (("mk-default", "default options"), ("mk-lossless", "lossless options")):
        counts = marrowkit_statuses(run / "logs" / f"{step}.log")
        if counts:
            print()
            print(f"Marrowkit's file statuses, {label}:")
            for (share, status), n in sorted(counts.items()):
                print(f"  {share:9} {n:>6}  {status}")

    if (run / "checks.txt").exists():
        print()
        print("Checks:")
        print((run / "checks.txt").read_text().rstrip())
    print()
    for key in ("date", "machine", "load", "marrowkit", "pack", "pack digest", "pack files"):
        if key in meta:
            print(f"{key}: {meta[key]}")
    versions = key_values(run / "versions.txt")
    if versions:
        print("versions: " + ", ".join(f"{k} {v}" for k, v in versions.items()))


if __name__ == "__main__":
    main()
