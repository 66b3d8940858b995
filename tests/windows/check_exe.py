#!/usr/bin/env python3
"""Reads a built NejiKikaku.exe back and checks what Windows and the user see of the file.

    check_exe.py --arch i686|x86_64 [--version V] [--rcdata FILE ...] [--rcdata-list LIST] EXE

- the format: PE32 for i686, PE32+ for x86_64, the GUI subsystem, terminal-server aware;
- imports from system DLLs only (the C++ runtime, libgcc and winpthread are linked in);
- the icon group MAINICON: nine 24-bit images with a mask, 16 x 15 up to 256 x 255;
- the manifest, resource 1 of type 24: the program's identity at version V.0, Common
  Controls 6.0.0.0, run as invoker, aware of each monitor's DPI (dpiAwareness PerMonitorV2
  first, dpiAware true/pm), made for Windows 10 and 11, 8.1, 8, 7 and Vista (supportedOS);
- the version record: file and product version V.0, the strings FileVersion "V.0" and
  ProductVersion "V", the product and file names, the publisher and copyright (the
  installer's); V is the project's version (scripts/version.sh) unless --version names one;
- every FILE given with --rcdata, or named by a line of LIST (the build writes
  rcdata-files.txt), is an RCDATA resource of the exe, byte for byte.
Exits with 1 and a line per finding when anything is wrong.
"""

import argparse
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# What the exe says of its maker; the installer and its uninstall entry say the same
# (resources/installer/NejiKikaku.nsi).
PRODUCT = "ネジ規格"
PUBLISHER = "NejiKikaku project"
COPYRIGHT = "Copyright © 2026 the ネジ規格 contributors, MIT License"

# supportedOS in the manifest's compatibility block: Windows 10 and 11, 8.1, 8, 7, Vista.
SUPPORTED_OS = {
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Windows Vista",
}
IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE = 0x8000


def project_version():
    """The project's version, as scripts/version.sh reads it from CMakeLists.txt."""
    return subprocess.run(["bash", os.path.join(ROOT, "scripts", "version.sh")], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()


ICON_SIZES = [(16, 15), (24, 23), (32, 31), (48, 47), (64, 63), (96, 95), (144, 143), (192, 191), (256, 255)]

# DLLs that every Windows has; anything else would have to be shipped beside the exe.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll", "ole32.dll",
    "oleaut32.dll", "shell32.dll", "shlwapi.dll", "advapi32.dll", "msvcrt.dll", "imm32.dll",
    "uxtheme.dll", "windowscodecs.dll", "msimg32.dll", "version.dll", "dwmapi.dll", "winmm.dll",
    "oleacc.dll",
}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem, self.dll_characteristics = struct.unpack_from("<HH", data, opt + 68)
        dirs = opt + (96 if self.magic == 0x10B else 112)
        count = struct.unpack_from("<I", data, dirs - 4)[0]
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(count)]
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rsize), raw, rsize))

    def offset(self, rva):
        for vaddr, vsize, raw, rsize in self.sections:
            if vaddr <= rva < vaddr + vsize and rva - vaddr < rsize:
                return raw + rva - vaddr
        raise ValueError("address 0x%x is in no section" % rva)

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imports(self):
        rva, size = self.directories[1]
        names = []
        if not size:
            return names
        at = self.offset(rva)
        while True:
            fields = struct.unpack_from("<IIIII", self.data, at)
            if not any(fields):
                return names
            names.append(self.cstring(fields[3]))
            at += 20

    def resources(self):
        """{(type, name): bytes} for the first language of every resource."""
        rva, size = self.directories[2]
        if not size:
            return {}
        base = self.offset(rva)
        found = {}

        def ident(entry_name):
            if entry_name & 0x80000000:
                at = base + (entry_name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return entry_name

        def entries(table):
            _, _, _, _, named, numbered = struct.unpack_from("<IIHHHH", self.data, base + table)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, base + table + 16 + 8 * i)

        for type_name, type_table in entries(0):
            for res_name, res_table in entries(type_table & 0x7FFFFFFF):
                _, leaf = next(entries(res_table & 0x7FFFFFFF))
                data_rva, data_size, _, _ = struct.unpack_from("<IIII", self.data, base + leaf)
                start = self.offset(data_rva)
                found[(ident(type_name), ident(res_name))] = self.data[start:start + data_size]
        return found


def check_icon(res, problems):
    group = res.get((RT_GROUP_ICON, "MAINICON"))
    if group is None:
        problems.append("no icon group MAINICON")
        return
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        w, h = w or 256, h or 256
        sizes.append((w, h))
        image = res.get((RT_ICON, icon_id))
        if image is None:
            problems.append("icon image %d (%dx%d) is missing" % (icon_id, w, h))
            continue
        if bits != 24:
            problems.append("icon %dx%d: the group says %d bits per pixel" % (w, h, bits))
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            problems.append("icon %dx%d is a PNG, not a 24-bit bitmap with a mask" % (w, h))
            continue
        _, bw, bh, _, bbits = struct.unpack_from("<IiiHH", image, 0)
        colour_rows = (w * 24 + 31) // 32 * 4 * h
        mask_rows = (w + 31) // 32 * 4 * h
        if (bw, bh, bbits) != (w, 2 * h, 24):
            problems.append("icon %dx%d: its bitmap is %dx%d at %d bits (want %dx%d, mask included, at 24)"
                            % (w, h, bw, bh, bbits, w, 2 * h))
        elif len(image) != 40 + colour_rows + mask_rows:
            problems.append("icon %dx%d: %d bytes, not a 24-bit image with a 1-bit mask (%d)"
                            % (w, h, len(image), 40 + colour_rows + mask_rows))
    if kind != 1 or sizes != ICON_SIZES:
        problems.append("icon sizes are %s, want %s" % (sizes, ICON_SIZES))


def check_manifest(res, problems, version):
    manifest = res.get((RT_MANIFEST, 1))
    if manifest is None:
        problems.append("no manifest (resource 1 of type 24)")
        return
    try:
        root = ET.fromstring(manifest)
    except ET.ParseError as error:
        problems.append("the manifest is not well-formed XML: %s" % error)
        return
    identities = [e.attrib for e in root.iter() if e.tag.endswith("}assemblyIdentity")]
    own = [e.attrib for e in root if e.tag == "{urn:schemas-microsoft-com:asm.v1}assemblyIdentity"]
    if [(a.get("name"), a.get("version")) for a in own] != [("NejiKikaku", version + ".0")]:
        problems.append("the manifest's own assemblyIdentity is %s, want NejiKikaku at version %s.0"
                        % ([(a.get("name"), a.get("version")) for a in own], version))
    compatibility = "{urn:schemas-microsoft-com:compatibility.v1}"
    supported = {(e.attrib.get("Id") or "").lower() for e in root.iter() if e.tag == compatibility + "supportedOS"}
    for guid, system in SUPPORTED_OS.items():
        if guid not in supported:
            problems.append("the manifest's compatibility block lacks supportedOS %s (%s)" % (guid, system))
    if not any(a.get("name") == "Microsoft.Windows.Common-Controls" and a.get("version") == "6.0.0.0"
               for a in identities):
        problems.append("the manifest does not ask for Common Controls 6.0.0.0")
    levels = [e.attrib.get("level") for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append("the manifest's execution level is %s, want asInvoker" % levels)
    settings = [e for e in root.iter() if e.tag == "{urn:schemas-microsoft-com:asm.v3}windowsSettings"]
    def setting(namespace, name):
        return [(e.text or "").strip() for s in settings for e in s if e.tag == "{%s}%s" % (namespace, name)]
    awareness = setting("http://schemas.microsoft.com/SMI/2016/WindowsSettings", "dpiAwareness")
    if len(awareness) != 1 or awareness[0].split(",")[0].strip().lower() != "permonitorv2":
        problems.append("the manifest's dpiAwareness is %s, want PerMonitorV2 first" % awareness)
    aware = setting("http://schemas.microsoft.com/SMI/2005/WindowsSettings", "dpiAware")
    if [a.lower() for a in aware] != ["true/pm"]:
        problems.append("the manifest's dpiAware is %s, want true/pm" % aware)


def version_blocks(data, at=0):
    """Parses one VERSIONINFO block: (key, value bytes, value is text, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        block = version_blocks(data, child)
        children.append(block)
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, is_text, children


def version_record(res):
    """The version record as Explorer shows it: {"file": "a.b.c.d", "product": "a.b.c.d",
    "strings": {name: text}}; None when the file has none (or one without fixed information)."""
    record = res.get((RT_VERSION, 1))
    if record is None:
        return None
    key, fixed, _, children = version_blocks(record)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
        return None
    dotted = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)  # noqa: E731
    strings = {}
    for child_key, _, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, _, values in tables:
                for name, value, _, _ in values:
                    strings[name] = value.decode("utf-16-le").rstrip("\0")
    return {"file": dotted(file_ms, file_ls), "product": dotted(product_ms, product_ls), "strings": strings}


def check_version(res, problems, version):
    record = version_record(res)
    if record is None:
        problems.append("no version record with fixed file information (resource 1 of type 16)")
        return
    for what in ("file", "product"):
        if record[what] != version + ".0":
            problems.append("the %s version is %s, want %s.0" % (what, record[what], version))
    strings = record["strings"]
    for name, want in (("ProductVersion", version), ("FileVersion", version + ".0"), ("ProductName", PRODUCT),
                       ("FileDescription", PRODUCT), ("OriginalFilename", "NejiKikaku.exe"),
                       ("CompanyName", PUBLISHER), ("LegalCopyright", COPYRIGHT)):
        if strings.get(name) != want:
            problems.append("the version string %s is %r, want %r" % (name, strings.get(name), want))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--version", help="the version the exe must say (default: the project's)")
    parser.add_argument("--rcdata", nargs="*", default=[], metavar="FILE")
    parser.add_argument("--rcdata-list", metavar="LIST")
    parser.add_argument("exe")
    args = parser.parse_args()

    version = args.version or project_version()
    files = list(args.rcdata)
    if args.rcdata_list:
        with open(args.rcdata_list, encoding="utf-8") as f:
            files += [line.rstrip("\n") for line in f if line.strip()]
    problems = []
    if args.rcdata_list and not files:
        problems.append("%s names no files" % args.rcdata_list)
    with open(args.exe, "rb") as f:
        pe = PeFile(f.read())
    want_magic, want_machine, kind = {"i686": (0x10B, 0x14C, "PE32"), "x86_64": (0x20B, 0x8664, "PE32+")}[args.arch]
    if (pe.magic, pe.machine) != (want_magic, want_machine):
        problems.append("not a %s file for %s (magic 0x%x, machine 0x%x)" % (kind, args.arch, pe.magic, pe.machine))
    if pe.subsystem != 2:
        problems.append("subsystem %d, not the GUI subsystem (2)" % pe.subsystem)
    if not pe.dll_characteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE:
        problems.append("not terminal-server aware (DllCharacteristics 0x%04x lacks 0x8000)" % pe.dll_characteristics)
    for dll in pe.imports():
        if dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith("api-ms-win-"):
            problems.append("imports %s, which is not a system DLL" % dll)

    res = pe.resources()
    check_icon(res, problems)
    check_manifest(res, problems, version)
    check_version(res, problems, version)
    rcdata = [data for (type_id, _), data in res.items() if type_id == RT_RCDATA]
    for path in files:
        with open(path, "rb") as f:
            if f.read() not in rcdata:
                problems.append("%s is not among the RCDATA resources" % path)

    for problem in problems:
        print("%s: %s" % (args.exe, problem), file=sys.stderr)
    if not problems:
        print("%s: %s, GUI, terminal-server aware, system DLLs only, icon, manifest, version record of %s"
              " and %d files as resources" % (args.exe, kind, version, len(files)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
