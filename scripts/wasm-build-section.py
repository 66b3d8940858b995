"""Appends a custom section "neji-build" holding BUILD (ASCII) to a WebAssembly module, so that
the page can read which build a module it has compiled is of
(WebAssembly.Module.customSections). A custom section at the end changes nothing else of the
module.

    wasm-build-section.py MODULE.wasm BUILD
"""

import sys


def leb128(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def main():
    path, build = sys.argv[1], sys.argv[2].encode("ascii")
    with open(path, "rb") as f:
        module = f.read()
    if module[:4] != b"\0asm":
        raise SystemExit("wasm-build-section: %s is no WebAssembly module" % path)
    name = b"neji-build"
    payload = leb128(len(name)) + name + build
    with open(path, "ab") as f:
        f.write(b"\0" + leb128(len(payload)) + payload)


if __name__ == "__main__":
    main()
