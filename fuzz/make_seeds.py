#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/ from the game's real files:
its levels, the test data's texts, the settings and profile formats as the game writes them,
and a small module. Run again only when a format changes; the seeds are kept in the repo."""
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def put(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def settings_seeds():
    lines = ["mute=0", "sfxVolume=0.8", "musicVolume=0.6", "screenWidth=640",
             "screenHeight=480", "colorDepth=32", "fullscreen=1", "fpsDisplay=0",
             "averageFps=1", "particleEffects=1", "debugFlag1=0", "debugFlag2=0",
             "debugFlag3=0", "contentLogging=0", "disableQuestionaire=1", "disableUpdater=1",
             "shouldCache=1", "shouldCacheBigStuff=1", "guid=12345", "yieldCPU=1"]
    put("settings", "written", "\n".join(lines) + "\n")
    put("settings", "page_line", 'caption="Play \\"now\\"" x=10 y=20 3 action=quit\n')
    put("settings", "crlf", "mute=1\r\nsfxVolume=0.25\r\nscreenWidth=800x\r\n")


def prefs_seeds():
    lines = ["mute=0", "sfxVolume=1", "musicVolume=0.5", "fullscreen=0", "particleEffects=1",
             "swapButtons=0", "hideHelp=1", "idleHelpDelay=500", "showQuickHelp=1",
             "difficulty=2"]
    put("prefs", "written", "\n".join(lines) + "\n")
    put("prefs", "quoted", 'hideHelp="1" difficulty=-7 idleHelpDelay=99999999999\n')


def profile_seeds():
    def profile(ident, name, password, spent, levels):
        data = b"kxo2" + ident + b"\0" + name + b"\0" + password + b"\0"
        data += struct.pack("<I", spent)
        for level, score, stars in levels:
            data += struct.pack("<HiB", level, score, stars)
        return data

    put("profile_file", "fresh", profile(b"0", b"Player", b"", 0, []))
    put("profile_file", "played", profile(b"18446744073709551615", b"Ann Lee", b"", 7,
                                          [(1, 4200, 3), (2, 100, 31), (180, -5, 255)]))
    hashed = (b"$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA"
              b"$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")
    put("profile_file", "password", profile(b"42", b"Bo", hashed, 1, [(3, 9, 1)]))


def level_seeds():
    for source in sorted((ROOT / "data" / "levels").glob("*/*.level")):
        text = source.read_bytes()
        header, _, body = text.partition(b"\n\n")
        cells = []
        for line in body.splitlines():
            parts = line.split()
            if len(parts) == 2 and not line.startswith(b"#"):
                cells.append((int(parts[0]), int(parts[1])))
        records = b"".join(struct.pack(">H", index * 32 + kind) for index, kind in cells)
        stem = source.parent.name + "_" + source.stem
        put("level_file", stem + "_v3", header + b"\n\n" + records)
        put("level_file", stem + "_v2", b"v2\n" + records)
    # Version 1 names cells by grid point; and a file with no version line at all.
    put("level_file", "v1", "v1\n0 1\n2\n1 0\n3\n-1 1\n4\n")
    put("level_file", "bare", "0 1\n2\n")


def tiny_module(title):
    orders, rows = 2, 32
    pattern_offset_at = 192 + orders
    pattern_at = pattern_offset_at + 4
    module = bytearray(pattern_at + 8 + rows)
    module[0:4] = b"IMPM"
    module[4:4 + len(title)] = title[:25]
    struct.pack_into("<HHHHHHH", module, 32, orders, 0, 0, 1, 0x0214, 0x0214, 9)
    module[48:53] = bytes([128, 48, 1, 255, 128])
    for channel in range(64):
        module[64 + channel] = 32
        module[128 + channel] = 64
    module[192] = 0
    module[193] = 255
    struct.pack_into("<I", module, pattern_offset_at, pattern_at)
    struct.pack_into("<HH", module, pattern_at, rows, rows)
    return bytes(module)


def real_module():
    """The smallest module the build composed, when there is a build to take it from and it is
    small enough to keep the runs quick."""
    found = sorted(ROOT.glob("build/data/audio/**/*.it"), key=lambda p: p.stat().st_size)
    return found[0].read_bytes() if found and found[0].stat().st_size <= 65536 else None


def datafile_object(name, kind, body, properties=(), children=None):
    out = b""
    for ident, value in (("NAME", name),) + tuple(properties):
        out += b"prop" + ident.encode() + struct.pack(">I", len(value)) + value.encode()
    if children is not None:
        body = datafile_objects(children)
    return out + kind + struct.pack(">II", len(body), len(body)) + body


def datafile_objects(objects):
    return struct.pack(">I", len(objects)) + b"".join(objects)


def module_and_datafile_seeds():
    module = tiny_module(b"seed")
    put("module", "tiny", module)
    real = real_module()
    if real:
        put("module", "composed", real)

    texts = ROOT / "tests" / "data"
    note = (texts / "bg" / "note.txt").read_bytes()
    picture = struct.pack(">hHH", -32, 2, 2) + b"\x10\x20\x30\xff" * 4
    sample = struct.pack(">HHI", 8, 22050, 64) + b"\x80" * 64
    objects = [
        datafile_object("single/note", b"DATA", note),
        datafile_object("shared", b"DATA", (texts / "shared-whole.txt").read_bytes()),
        datafile_object("single", b"FILE", b"", children=[
            datafile_object("pic/", b"BMP ", picture, (("TIME", "25"),))]),
        datafile_object("sfx/pop", b"SAMP", sample, (("SOND", "pop"),)),
        datafile_object("music/level_1", b"IT  ", module),
    ]
    put("datafile", "mixed", b"ALL." + datafile_objects(objects))
    put("datafile", "texts", b"ALL." + datafile_objects(objects[:2]))
    # Level and page names that resolve to every kind of object: only the data is read.
    level = b"v3\ntitle=Seed\nindex=3\n\n\x00\x25\x00\x46"
    put("datafile", "names-of-every-kind", b"ALL." + datafile_objects([
        datafile_object("levels", b"FILE", b"", children=[
            datafile_object("1", b"DATA", level),
            datafile_object("2", b"BMP ", picture),
            datafile_object("3", b"FILE", b"", children=[datafile_object("x", b"DATA", level)]),
            datafile_object("4", b"IT  ", module),
            datafile_object("5", b"SAMP", sample)]),
        datafile_object("gui", b"FILE", b"", children=[
            datafile_object("menu", b"DATA", b"Window title=Seed\nText text=Hello 0 0 0 0\n"),
            datafile_object("picture", b"BMP ", picture),
            datafile_object("module", b"IT  ", module)]),
        datafile_object("single", b"FILE", b"", children=[
            datafile_object("note", b"BMP ", picture)]),
        datafile_object("shared", b"IT  ", module),
    ]))


def update_seeds():
    def packet(data):
        return str(len(data)).encode().ljust(20, b"\0") + data.ljust(2048, b"\0")

    answer = b"6".ljust(10, b"\0")
    build = bytes(range(256)) * 9
    trailer = b"\0" * 64 + b"QUORBSIG"
    stream = build + trailer
    put("update_client", "download", answer + packet(stream[:2048]) + packet(stream[2048:]))
    put("update_client", "same_version", b"5".ljust(10, b"\0"))
    put("update_client", "bad_length", answer + packet(b"x")[:20].replace(b"1", b"9") + b"x")


def main():
    settings_seeds()
    prefs_seeds()
    profile_seeds()
    level_seeds()
    module_and_datafile_seeds()
    update_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
