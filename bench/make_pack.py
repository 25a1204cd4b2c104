#!/usr/bin/python3
"""Builds the benchmark's pack from unpacked Debian and npm packages.

    make_pack.py DATA_DIR PACK_DIR [--small]

DATA_DIR is the folder scripts/fetch-test-data fills (deb/<package>/,
npm/<package>/). The pack holds every kind of file Marrowkit recognises,
all from real data:

- textures: the PNG files of the game packages (Minetest and its mods keep
  one namespace per mod, the others one per package);
- sounds: their Ogg Vorbis files (many encoders and versions) and WAV files;
  of the WAV files, sorted by path, one in three is stored as FLAC (made with
  `flac`) and one in three as MP3 (made with `lame`; sounds under 50 ms stay
  WAV);
- JSON: block models, block states and item models of the npm
  minecraft-assets package, indented as the game's own files are; a
  sounds.json per namespace; animation metadata for Minetest's animated
  textures; shader program definitions for the shaders;
- other: GLSL shaders (glmark2, Minetest; less those that only compile
  with their engine's injected text: glmark2's template placeholders and
  precision macro, precision words Minetest's header defines away), legacy
  language files made from
  the Minetest translations, command functions made from the block states,
  items and English texts.

Every input list is sorted, so the same packages give the same pack, byte
for byte; every file gets one fixed modification time. --small keeps one
file in eight of every list. Writes PACK_DIR (replacing it) and
PACK_DIR.manifest.tsv (path, share, bytes, source).
"""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import wave
from pathlib import Path

MINECRAFT_ASSETS_VERSION = "1.20.2"
PACK_FORMAT = 18  # the resource pack format of 1.20.2
FIXED_MTIME = 1700000000  # 2023-11-14, so that ZIPs of the pack are the same every time
SMALL_KEEP_ONE_IN = 8

# Where each package's game data lives, and the namespace it gets. Minetest's
# packages use their mods' names instead (None).
ROOTS = [
    ("usr/share/games/minetest", None),
    ("usr/share/glmark2", "glmark2"),
    ("usr/share/games/frozen-bubble", "frozen_bubble"),
    ("usr/share/games/pingus", "pingus"),
    ("usr/share/games/chromium-bsu", "chromium_bsu"),
    ("usr/share/tuxpaint", "tuxpaint"),
    ("usr/share/ktuberling", "ktuberling"),
    ("usr/share/buckle", "bucklespring"),
    ("usr/share/sounds/alsa", "alsa"),
    ("usr/share/sounds/freedesktop", "freedesktop"),
]
MINETEST_MOD_FILE = re.compile(r"(?:.*/)?mods/(?:.*/)?([^/]+)/(textures|sounds|locale)/(.+)")
# Folders that would make the pack mostly one kind of file (thousands of
# frames of a few animations, one game's voice clips in 15 languages) give
# one file in n.
THINNED_DIRS = {("frozen_bubble", "gfx/pinguins"): 8, ("frozen_bubble", "gfx/menu/anims"): 8,
                ("ktuberling", "sounds"): 2}

MINECRAFT_LANGUAGE_CODES = {
    "de": "de_de", "de_DE": "de_de", "en": "en_gb", "eo": "eo_uy", "es": "es_es", "fr": "fr_fr",
    "id": "id_id", "it": "it_it", "ja": "ja_jp", "jbo": "jbo_en", "ms": "ms_my", "pl": "pl_pl",
    "pt": "pt_pt", "pt_BR": "pt_br", "ru": "ru_ru", "sk": "sk_sk", "sv": "sv_se", "tr": "tr_tr",
    "uk": "uk_ua", "zh_CN": "zh_cn", "zh_TW": "zh_tw",
}


def sanitize(component):
    return re.sub(r"[^a-z0-9_.-]", "_", component.lower())


def sanitize_path(path):
    return "/".join(sanitize(c) for c in path.split("/"))


def thin(items, small):
    items = sorted(items)
    return items[::SMALL_KEEP_ONE_IN] if small else items


class Pack:
    def __init__(self, root):
        self.root = root
        self.entries = {}  # pack path -> (share, source)

    def claim(self, path, share, source):
        """True when `path` is new; the first file to claim a path keeps it."""
        if path in self.entries:
            return False
        self.entries[path] = (share, source)
        (self.root / path).parent.mkdir(parents=True, exist_ok=True)
        return True

    def copy(self, path, share, source_file, source):
        if self.claim(path, share, source):
            shutil.copyfile(source_file, self.root / path)

    def write_text(self, path, share, text, source):
        if self.claim(path, share, source):
            (self.root / path).write_text(text, encoding="utf-8")

    def write_json(self, path, value, source):
        # Indented by two spaces, as the game's own generated files are.
        self.write_text(path, "json", json.dumps(value, indent=2, ensure_ascii=False) + "\n", source)


def package_files(data_dir, suffixes):
    """(package, namespace, kind, path under the namespace's folder, file) of
    every game data file with one of the suffixes, less the thinned folders'."""
    found = []
    for package_dir in sorted((data_dir / "deb").iterdir()):
        for root, namespace in ROOTS:
            base = package_dir / root
            if not base.is_dir():
                continue
            for file in base.rglob("*"):
                if not file.is_file() or file.suffix.lower() not in suffixes:
                    continue
                rel = file.relative_to(base).as_posix()
                if namespace is None:
                    match = MINETEST_MOD_FILE.fullmatch(rel)
                    if match:
                        found.append((package_dir.name, sanitize(match.group(1)), match.group(2), match.group(3), file))
                    elif rel.startswith("textures/"):
                        found.append((package_dir.name, "minetest", "textures", rel[len("textures/"):], file))
                else:
                    found.append((package_dir.name, namespace, None, rel, file))
    kept, seen = [], {}
    for f in sorted(found, key=lambda f: (f[1], f[3], f[0])):
        thinned = next((key for key in THINNED_DIRS if key[0] == f[1] and f[3].startswith(key[1] + "/")), None)
        if thinned:
            seen[thinned] = seen.get(thinned, 0) + 1
            if (seen[thinned] - 1) % THINNED_DIRS[thinned]:
                continue
        kept.append(f)
    return kept


def png_size(file):
    """Width and height from the IHDR chunk, or None when the file is no PNG
    that Pillow decodes (the pack holds only textures the game can load)."""
    from PIL import Image  # python3-pil

    try:
        with Image.open(file) as image:
            image.load()
        with open(file, "rb") as f:
            head = f.read(24)
        return struct.unpack(">II", head[16:24])
    except Exception:
        return None


def add_textures(pack, data_dir, small):
    textures = [(namespace, rel, package, file)
                for package, namespace, kind, rel, file in package_files(data_dir, {".png"})
                if kind in (None, "textures")]
    for namespace, rel, package, file in thin(textures, small):
        size = png_size(file)
        if size is None:
            print(f"make_pack: skipped {file}: not a PNG that decodes", file=sys.stderr)
            continue
        path = f"assets/{namespace}/textures/{sanitize_path(rel)}"
        pack.copy(path, "textures", file, package)
        width, height = size
        if "animated" in rel and height > width and height % width == 0:
            pack.write_json(path + ".mcmeta", {"animation": {"frametime": 2}}, package)


def ogg_channels(file):
    with open(file, "rb") as f:
        head = f.read(64)
    # First page: 27-byte header, segment table, then the identification packet.
    if head[:4] != b"OggS" or len(head) < 28 + head[26] + 12:
        return None
    ident = head[27 + head[26]:]
    return ident[11] if ident[1:7] == b"vorbis" else None


# The shortest sound made into an MP3 (tuxpaint's 71 ms scroll.wav gives one
# FFmpeg recognizes, pingus's 27 ms tick.wav one it does not).
MIN_MP3_SECONDS = 0.05


def wav_format(file):
    """(channels, rate, seconds), or None when `file` is no PCM WAV."""
    try:
        with wave.open(str(file), "rb") as w:
            return w.getnchannels(), w.getframerate(), w.getnframes() / w.getframerate()
    except Exception:
        return None


def add_sounds(pack, data_dir, small, tools):
    sounds = [f for f in package_files(data_dir, {".ogg", ".oga", ".wav"}) if f[2] in (None, "sounds")]
    stems = set()
    wavs = []
    events = {}
    for package, namespace, _, rel, file in thin(sounds, small):
        stem = f"{namespace}/{sanitize_path(rel).rsplit('.', 1)[0]}"
        # Sounds are named without their extension in sounds.json, and the
        # optimized pack stores every one as .ogg: one file per name.
        if stem in stems:
            continue
        suffix = file.suffix.lower()
        if suffix == ".wav":
            fmt = wav_format(file)
            if fmt is None or fmt[0] > 2:
                print(f"make_pack: skipped {file}: not 1- or 2-channel PCM WAV", file=sys.stderr)
                continue
            wavs.append((stem, package, file, fmt[2]))
        else:
            channels = ogg_channels(file)
            if channels is None or channels > 2:
                print(f"make_pack: skipped {file}: not 1- or 2-channel Ogg Vorbis", file=sys.stderr)
                continue
            ns, name = stem.split("/", 1)
            pack.copy(f"assets/{ns}/sounds/{name}{suffix}", "sounds", file, package)
        stems.add(stem)
        events.setdefault(stem.split("/", 1)[0], []).append(stem)
    for i, (stem, package, file, seconds) in enumerate(wavs):
        ns, name = stem.split("/", 1)
        base = f"assets/{ns}/sounds/{name}"
        # An MP3 of a few frames is no file FFmpeg recognizes by its content
        # (nor does ffprobe): such a sound stays WAV.
        if i % 3 == 0 or (i % 3 == 2 and seconds < MIN_MP3_SECONDS):
            pack.copy(base + ".wav", "sounds", file, package)
        elif i % 3 == 1:
            if pack.claim(base + ".flac", "sounds", package + " (flac)"):
                subprocess.run([tools["flac"], "--silent", "--best", "-o", str(pack.root / (base + ".flac")), str(file)],
                               check=True, stderr=subprocess.DEVNULL)
        else:
            if pack.claim(base + ".mp3", "sounds", package + " (lame)"):
                subprocess.run([tools["lame"], "--quiet", str(file), str(pack.root / (base + ".mp3"))], check=True)
    for ns, stems_of_ns in sorted(events.items()):
        sounds_json = {}
        for stem in sorted(stems_of_ns):
            name = stem.split("/", 1)[1]
            sounds_json[name.replace("/", ".")] = {"category": "master", "sounds": [f"{ns}:{name}"]}
        pack.write_json(f"assets/{ns}/sounds.json", sounds_json, "generated")


def add_models_and_states(pack, data_dir, small):
    data = data_dir / "npm/minecraft-assets/minecraft-assets/data" / MINECRAFT_ASSETS_VERSION
    models = json.loads((data / "blocks_models.json").read_text())
    for name in thin(models, small):
        pack.write_json(f"assets/minecraft/models/block/{name}.json", models[name], "minecraft-assets")
    states = json.loads((data / "blocks_states.json").read_text())
    for name in thin(states, small):
        if states[name] is not None:
            pack.write_json(f"assets/minecraft/blockstates/{name}.json", states[name], "minecraft-assets")
    items = {i["name"]: i for i in json.loads((data / "items_textures.json").read_text())}
    for name in thin(items, small):
        item = items[name]
        if item.get("texture") and item["texture"].startswith("minecraft:item/"):
            model = {"parent": "minecraft:item/generated", "textures": {"layer0": item["texture"]}}
        elif item.get("model") in models:
            model = {"parent": f"minecraft:block/{item['model']}"}
        else:
            continue
        pack.write_json(f"assets/minecraft/models/item/{name}.json", model, "minecraft-assets")
    return states, items


UNIFORM = re.compile(r"^\s*uniform\s+(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*;", re.M)
ATTRIBUTE = re.compile(r"^\s*(?:attribute|in)\s+(?:(?:lowp|mediump|highp)\s+)?\w+\s+(\w+)\s*;", re.M)
UNIFORM_TYPES = {"float": ("float", 1), "vec2": ("float", 2), "vec3": ("float", 3), "vec4": ("float", 4),
                 "int": ("int", 1), "mat4": ("matrix4x4", 16), "mat3": ("matrix3x3", 9), "mat2": ("matrix2x2", 4)}


# Shader text that only its own engine makes GLSL when it loads the file,
# and that the game's shader loader leaves as it is: glmark2's template
# placeholders ($MAIN$) and its injected precision macro; the precision
# words of desktop GLSL below 1.30, which Minetest's header defines away.
GLMARK2_INJECTED = re.compile(r"\$[A-Z_]+\$|\bHIGHP_OR_DEFAULT\b")
PRECISION_WORD = re.compile(r"\b(?:lowp|mediump|highp|precision)\b")
VERSION_DIRECTIVE = re.compile(r"^\s*#\s*version\s+(\d+)", re.M)


def needs_engine_header(text):
    """Whether a Minetest shader uses precision words while declaring no
    version that has them (1.30 and later)."""
    code = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    version = VERSION_DIRECTIVE.search(code)
    return bool(PRECISION_WORD.search(code)) and not (version and int(version.group(1)) >= 130)


def add_shaders(pack, data_dir, small):
    # Shaders that need their engine's injected text are left out: a
    # Minecraft pack holds GLSL that the game's own loader compiles. A
    # glmark2 program goes whole or not at all.
    glmark = data_dir / "deb/glmark2-data/usr/share/glmark2/shaders"
    bases = sorted({f.stem for f in glmark.glob("*.vert")} & {f.stem for f in glmark.glob("*.frag")})
    for base in thin(bases, small):
        name = "glmark2_" + sanitize(base).replace("-", "_")
        vertex = (glmark / f"{base}.vert").read_text()
        fragment = (glmark / f"{base}.frag").read_text()
        if GLMARK2_INJECTED.search(vertex + fragment):
            print(f"make_pack: skipped glmark2 program {base}: needs glmark2's injected text", file=sys.stderr)
            continue
        program = f"assets/minecraft/shaders/program/{name}"
        pack.write_text(program + ".vsh", "other", vertex, "glmark2-data")
        pack.write_text(program + ".fsh", "other", fragment, "glmark2-data")
        uniforms, samplers = [], []
        for type_, uniform in dict.fromkeys(UNIFORM.findall(vertex + fragment)):
            if type_.startswith("sampler"):
                samplers.append({"name": uniform})
            elif type_ in UNIFORM_TYPES:
                kind, count = UNIFORM_TYPES[type_]
                identity = [1.0 if kind.startswith("matrix") and i % (int(count ** 0.5) + 1) == 0 else 0.0 for i in range(count)]
                uniforms.append({"name": uniform, "type": kind, "count": count, "values": identity})
        pack.write_json(program + ".json", {
            "blend": {"func": "add", "srcrgb": "one", "dstrgb": "zero"},
            "vertex": name, "fragment": name,
            "attributes": list(dict.fromkeys(ATTRIBUTE.findall(vertex))),
            "samplers": samplers, "uniforms": uniforms}, "generated")
    minetest = data_dir / "deb/minetest-data/usr/share/games/minetest/client/shaders"
    for file in thin(minetest.rglob("*.glsl"), small):
        rel = file.relative_to(minetest).as_posix().replace("/", "_")
        text = file.read_text()
        if needs_engine_header(text):
            print(f"make_pack: skipped {file}: needs Minetest's shader header", file=sys.stderr)
            continue
        pack.write_text(f"assets/minecraft/shaders/include/minetest_{sanitize(rel)}", "other", text, "minetest-data")


def unescape_tr(text):
    # Legacy language values are Java format strings: a literal % is %%.
    return re.sub(r"@(\d)", r"%\1$s", text.replace("%", "%%")).replace("@n", " ").replace("@=", "=").replace("@@", "@")


def split_tr(line):
    """Source and translation of a line of a Minetest translation file."""
    i = 0
    while True:
        i = line.find("=", i)
        if i < 0:
            return None
        if i == 0 or line[i - 1] != "@":
            return line[:i], line[i + 1:]
        i += 1


def slug(text, used):
    base = re.sub(r"[^a-z0-9]+", "_", text.lower()).strip("_")[:48] or "text"
    key, n = base, 2
    while key in used:
        key, n = f"{base}_{n}", n + 1
    used.add(key)
    return key


def add_languages(pack, data_dir, small):
    # domain -> source -> language -> translation; sources in file order.
    domains = {}
    for file in sorted((data_dir / "deb").rglob("*.tr")):
        match = re.fullmatch(r"(.+)\.([A-Za-z_]+)\.tr", file.name)
        if not match:
            continue
        domain, language = match.group(1), match.group(2)
        sources = domains.setdefault(sanitize(domain), {})
        for line in file.read_text(encoding="utf-8", errors="replace").splitlines():
            if line.startswith("#"):
                continue
            pair = split_tr(line)
            if pair and pair[0] and pair[1]:
                sources.setdefault(pair[0], {})[language] = pair[1]
    keys = {}
    for domain, sources in sorted(domains.items()):
        used = set()
        for source in sources:
            keys[(domain, source)] = f"{domain}.{slug(source, used)}"
    languages = sorted({MINECRAFT_LANGUAGE_CODES.get(l, f"{l.lower()}_{l.lower()}")
                        for sources in domains.values() for t in sources.values() for l in t})
    for code in thin(set(["en_us"] + languages), small):
        lines = [f"# {code}: texts of the Minetest game and its mods", ""]
        for domain, sources in sorted(domains.items()):
            block = []
            for source, translations in sources.items():
                if code == "en_us":
                    text = source
                else:
                    text = next((t for l, t in sorted(translations.items())
                                 if MINECRAFT_LANGUAGE_CODES.get(l, f"{l.lower()}_{l.lower()}") == code), None)
                if text is not None:
                    block.append(f"{keys[(domain, source)]}={unescape_tr(text)}")
            if block:
                lines += [f"# {domain}"] + block + [""]
        pack.write_text(f"assets/minecraft/lang/{code}.lang", "other", "\n".join(lines), "minetest translations")
    return {(d, s): unescape_tr(s) for d, sources in domains.items() for s in sources}


def add_functions(pack, states, items, english, small):
    functions = {}
    # One function per family of blocks (by the last word of the name) placing
    # every state of every block in a row.
    families = {}
    for name, state in sorted(states.items()):
        if state is None:
            continue
        variants = list(state.get("variants", {"": None}))
        families.setdefault(name.rsplit("_", 1)[-1], []).append((name, variants))
    for family, blocks in families.items():
        lines = [f"# Places every state of the {family} blocks in a row, one block apart,",
                 "# starting next to the executing position.", "",
                 f'tellraw @s {{"text":"Placing {sum(len(v) for _, v in blocks)} {family} states","color":"gold"}}']
        x = 1
        for name, variants in blocks:
            lines.append(f"\n# minecraft:{name}")
            for variant in variants:
                properties = f"[{variant}]" if variant else ""
                lines.append(f"setblock ~{x} ~ ~ minecraft:{name}{properties} replace")
                x += 2
        lines += ["", f"playsound minecraft:block.note_block.chime master @s ~ ~ ~ 1 1"]
        functions[f"data/showcase/functions/place/{sanitize(family)}.mcfunction"] = "\n".join(lines) + "\n"
    # Kits: one per first letter of the item names.
    kits = {}
    for name in sorted(items):
        kits.setdefault(name[0], []).append(name)
    for letter, names in kits.items():
        lines = [f"# Gives the executing player one of every item whose name begins with '{letter}'.", ""]
        lines += [f"give @s minecraft:{n} 1" for n in names]
        lines += ["", "execute as @s at @s run playsound minecraft:entity.item.pickup player @s ~ ~ ~"]
        functions[f"data/showcase/functions/kit/{letter}.mcfunction"] = "\n".join(lines) + "\n"
    # Messages: the English texts of each translation domain, said in turn.
    by_domain = {}
    for (domain, _), text in sorted(english.items()):
        by_domain.setdefault(domain, []).append(text)
    for domain, texts in by_domain.items():
        lines = [f"# Shows the texts of the {domain} mod, one per line, to everyone.", ""]
        for text in texts:
            lines.append("    tellraw @a " + json.dumps({"text": text, "color": "yellow"}, ensure_ascii=False))
        functions[f"data/showcase/functions/messages/{domain}.mcfunction"] = "\n".join(lines) + "\n\n"
    kept = thin(functions, small)
    for path in kept:
        pack.write_text(path, "other", functions[path], "generated")
    loads = [p[len("data/showcase/functions/"):-len(".mcfunction")] for p in kept if "/kit/" in p][:1]
    pack.write_json("data/minecraft/tags/functions/load.json", {"values": [f"showcase:{p}" for p in loads]}, "generated")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data_dir", type=Path)
    parser.add_argument("pack_dir", type=Path)
    parser.add_argument("--small", action="store_true")
    args = parser.parse_args()
    tools = {t: shutil.which(t) for t in ("flac", "lame")}
    missing = [t for t, p in tools.items() if p is None]
    if missing:
        sys.exit(f"make_pack: missing {', '.join(missing)} (bench/install-deps installs them)")

    partial = args.pack_dir.with_name(args.pack_dir.name + ".partial")
    shutil.rmtree(partial, ignore_errors=True)
    partial.mkdir(parents=True)
    pack = Pack(partial)
    pack.write_json("pack.mcmeta", {"pack": {"pack_format": PACK_FORMAT,
                                             "description": "Marrowkit benchmark pack, made from Debian and npm packages"}},
                    "generated")
    logo = args.data_dir / "deb/minetest-data/usr/share/games/minetest/textures/base/pack/logo.png"
    pack.copy("pack.png", "textures", logo, "minetest-data")
    add_textures(pack, args.data_dir, args.small)
    add_sounds(pack, args.data_dir, args.small, tools)
    states, items = add_models_and_states(pack, args.data_dir, args.small)
    add_shaders(pack, args.data_dir, args.small)
    english = add_languages(pack, args.data_dir, args.small)
    add_functions(pack, states, items, english, args.small)

    for dirpath, _, filenames in os.walk(partial):
        for name in filenames + [""]:
            os.utime(os.path.join(dirpath, name), (FIXED_MTIME, FIXED_MTIME))
    with open(str(args.pack_dir) + ".manifest.tsv", "w") as manifest:
        for path, (share, source) in sorted(pack.entries.items()):
            manifest.write(f"{path}\t{share}\t{(partial / path).stat().st_size}\t{source}\n")
    shutil.rmtree(args.pack_dir, ignore_errors=True)
    partial.rename(args.pack_dir)


if __name__ == "__main__":
    main()
