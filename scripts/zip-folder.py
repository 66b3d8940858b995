#!/usr/bin/env python3
"""Packs a folder into a zip that is the same bytes whenever and wherever it is made.

    zip-folder.py FOLDER TOP ZIP

Every file under FOLDER goes in as TOP/<its path>, in the order of the paths' bytes, dated
SOURCE_DATE_EPOCH (in UTC; scripts/release-env.sh sets it to the commit's time), with the mode
0644 (0755 where its owner may run it), deflated at level 9; no folder entries, no extra
fields, no comment. The zip is written beside ZIP and renamed when complete.
"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    folder, top, target = sys.argv[1:]
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        sys.exit("zip-folder: SOURCE_DATE_EPOCH is not set (scripts/release-env.sh sets it)")
    # A zip's dates start in 1980.
    date_time = time.gmtime(max(int(epoch), 315532800))[:6]
    names = []
    for root, dirs, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    names.sort(key=lambda n: n.encode())
    with zipfile.ZipFile(target + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            source = os.path.join(folder, name)
            info = zipfile.ZipInfo(f"{top}/{name}", date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the mode below counts
            mode = 0o755 if os.stat(source).st_mode & 0o100 else 0o644
            info.external_attr = (0o100000 | mode) << 16
            with open(source, "rb") as f:
                z.writestr(info, f.read(), compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
