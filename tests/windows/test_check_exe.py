#!/usr/bin/env python3
"""Shows that check_exe.py catches what it is for: each row spoils one thing in a copy of a
built exe and expects the check to fail with the matching finding (and the exe itself to pass).

    test_check_exe.py --arch x86_64 EXE
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_exe import project_version  # noqa: E402

VERSION = project_version()
# The same version with its last number changed, as long as the original.
OTHER_VERSION = VERSION[:-1] + ("1" if VERSION[-1] != "1" else "2")


def replace_once(data, old, new):
    assert len(old) == len(new)
    at = data.find(old)
    if at < 0 or data.find(old, at + 1) >= 0:
        raise AssertionError("%r is not in the exe exactly once" % old)
    return data[:at] + new + data[at + len(old):]


def utf16(text):
    return text.encode("utf-16-le")


def console_subsystem(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return data[:pe + 24 + 68] + struct.pack("<H", 3) + data[pe + 24 + 70:]


def not_terminal_server_aware(data):
    at = struct.unpack_from("<I", data, 0x3C)[0] + 24 + 70
    flags, = struct.unpack_from("<H", data, at)
    return data[:at] + struct.pack("<H", flags & ~0x8000) + data[at + 2:]


def fixed_file_version(data):
    # VS_FIXEDFILEINFO: the signature, the structure version, then dwFileVersionMS and LS; the
    # last number of the file version is the low half of LS.
    ls = data.find(struct.pack("<I", 0xFEEF04BD)) + 12
    build, = struct.unpack_from("<H", data, ls)
    return data[:ls] + struct.pack("<H", build + 1) + data[ls + 2:]


def icon_bits(data):
    # The first entry of the icon group: 16 x 15, planes 1, 24 bits, as the group stores it.
    return replace_once(data, bytes([16, 15, 0, 0, 1, 0, 24, 0]), bytes([16, 15, 0, 0, 1, 0, 32, 0]))


ROWS = [
    ("console subsystem", console_subsystem, "not the GUI subsystem"),
    ("a runtime DLL imported", lambda d: replace_once(d, b"KERNEL32.dll\0", b"libgcc_s.dll\0"),
     "libgcc_s.dll, which is not a system DLL"),
    ("not terminal-server aware", not_terminal_server_aware, "not terminal-server aware"),
    ("product version string", lambda d: replace_once(d, utf16("ProductVersion\0%s\0" % VERSION),
                                                      utf16("ProductVersion\0%s\0" % OTHER_VERSION)),
     "ProductVersion is '%s'" % OTHER_VERSION),
    ("fixed file version", fixed_file_version, "the file version is %s.1, want %s.0" % (VERSION, VERSION)),
    ("publisher", lambda d: replace_once(d, utf16("NejiKikaku project"), utf16("NejiKikaku projekt")),
     "CompanyName is 'NejiKikaku projekt'"),
    ("manifest of another version", lambda d: replace_once(d, b'name="NejiKikaku" version="%s.0"' % VERSION.encode(),
                                                          b'name="NejiKikaku" version="%s.0"' % OTHER_VERSION.encode()),
     "want NejiKikaku at version %s.0" % VERSION),
    ("no Windows 10 in the compatibility block",
     lambda d: replace_once(d, b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9b}"),
     "lacks supportedOS {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} (Windows 10 and 11)"),
    ("manifest asks for elevation", lambda d: replace_once(d, b'"asInvoker"', b'"asInvokex"'),
     "execution level is ['asInvokex']"),
    ("DPI awareness of the first monitor only", lambda d: replace_once(d, b">PerMonitorV2,", b">PerMonitorV1,"),
     "dpiAwareness is ['PerMonitorV1, PerMonitor']"),
    ("system DPI awareness for older systems", lambda d: replace_once(d, b">true/pm<", b">true/no<"),
     "dpiAware is ['true/no']"),
    ("old common controls", lambda d: replace_once(d, b'version="6.0.0.0"', b'version="5.8.0.0"'),
     "Common Controls 6.0.0.0"),
    ("icon of 32 bits", icon_bits, "icon 16x15: the group says 32 bits per pixel"),
]


def run_check(arch, exe):
    result = subprocess.run([sys.executable, os.path.join(HERE, "check_exe.py"), "--arch", arch, exe],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True)
    parser.add_argument("exe")
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        original = f.read()

    failures = []
    code, output = run_check(args.arch, args.exe)
    if code != 0:
        failures.append("the exe itself does not pass: " + output)
    with tempfile.TemporaryDirectory() as work:
        for name, spoil, finding in ROWS:
            path = os.path.join(work, "spoilt.exe")
            with open(path, "wb") as f:
                f.write(spoil(original))
            code, output = run_check(args.arch, path)
            if code == 0 or finding not in output:
                failures.append("%s: want a failure saying %r, got exit %d: %s" % (name, finding, code, output.strip()))
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("check_exe.py catches all %d spoilt copies of %s" % (len(ROWS), args.exe))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
