#!/usr/bin/env python3
"""The Windows downloads, checked as a user meets them: each read back (the portable zip, the
32-bit exe, the installer's version record, branding and picture), and the installer run
under wine64 through one life of the program, step by step.

    wine-env.sh --wm --shell python3 tests/windows/test_installer.py [OUT]

OUT is the folder scripts/package-windows.sh wrote (default out/windows), at the project's
version (scripts/version.sh). For the upgrade and the refused downgrade the test makes a copy of
the working tree one patch version newer (tests/support/copy_at_version.sh), builds the 64-bit
program there and packs it (package-windows.sh --x64-only): everything built there must say
the newer version, --version included, and the upgrade must put that other exe in place.
Every step is a row of the steps: what it runs, the exit code it expects, and the state the
machine must be in afterwards (installed as version V, or nothing left, %TEMP% included).
Prints PASS or FAIL per check and "N passed, M failed"; exits 1 when anything failed.
Needs the environment of wine-env.sh (WINEPREFIX, NEJI_WINE, a display with a window manager)
and xdotool and wmctrl.
"""

import hashlib
import lzma
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
# Every limit of a wait below is a number of seconds times the tests' time factor.
from time_scale import scaled  # noqa: E402
from check_exe import COPYRIGHT, PRODUCT, PUBLISHER, PeFile, project_version, version_record  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\NejiKikaku"
# The project's home page, as the AppStream description names it.
HOMEPAGE = "https://nejikikaku.jp/"
# The end of the name of the marker an uninstallation leaves in %TEMP% while its helper may
# still delete its files (PENDING in resources/installer/NejiKikaku.nsi).
PENDING_MARKER = ".NejiKikaku-uninstallation"
# The Start-menu entry's description in the installer's languages (the AppStream summary).
SHORTCUT_DESCRIPTIONS = ("Dimensions of metric bolts and hexagon nuts by thread size", "メートルねじのボルト・ナット寸法")
WINE = os.environ.get("NEJI_WINE", "wine64")
# No menu entries of the host desktop made for wine's shortcuts.
os.environ["WINEDLLOVERRIDES"] = "winemenubuilder.exe=d"

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s  %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else ": " + detail))
    sys.stdout.flush()


def windows_text(path):
    """The repository's text file as the downloads carry it: byte-order mark, CRLF."""
    with open(path, "rb") as f:
        return b"\xef\xbb\xbf" + f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# --- Shell Link (.lnk) files ---------------------------------------------------------------

def read_shell_link(data):
    """{"target": the local path the link points to, "icon": its icon location or None,
    "description": its description (NAME_STRING) or None}."""
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        raise ValueError("not a Shell Link file")
    flags, = struct.unpack_from("<I", data, 0x14)
    at = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x02:  # HasLinkInfo
        info = at
        size, info_header, info_flags, _, base_off, _, suffix_off = struct.unpack_from("<7I", data, info)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if info_header >= 0x24:
                base_u, suffix_u = struct.unpack_from("<II", data, info + 28)
                target = utf16z(data, info + base_u) + utf16z(data, info + suffix_u)
            else:
                target = ansiz(data, info + base_off) + ansiz(data, info + suffix_off)
        at += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
        if flags & bit:
            count, = struct.unpack_from("<H", data, at)
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # wine counts a terminating NUL, which the format leaves out.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += 2 + count * width
    icon_index, = struct.unpack_from("<i", data, 0x38)
    icon = "%s,%d" % (strings["icon"], icon_index) if "icon" in strings else None
    return {"target": target, "icon": icon, "description": strings.get("name")}


def utf16z(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def ansiz(data, at):
    return data[at:data.index(b"\0", at)].decode("latin-1")


# --- wine ------------------------------------------------------------------------------------

def wine(*args, timeout=120):
    return subprocess.run([WINE, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=scaled(timeout))


def unix_path(windows_path):
    out = subprocess.run([WINE, "winepath", "-u", windows_path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True).stdout
    return out.decode().strip()


def registry_values(key):
    """{name: str or int} of the key, None when it does not exist. reg export writes UTF-16
    (reg query writes in the console's code page, which loses the Japanese name)."""
    with tempfile.TemporaryDirectory(dir=os.path.join(os.environ["WINEPREFIX"], "drive_c")) as folder:
        target = os.path.join(folder, "key.reg")
        if wine("reg", "export", key, "C:\\" + os.path.basename(folder) + "\\key.reg", "/y").returncode:
            return None
        with open(target, "rb") as f:
            text = f.read().decode("utf-16")
    values = {}
    for line in text.splitlines():
        m = re.match(r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$', line)
        if m:
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s)  # noqa: E731
            values[unescape(m.group(1))] = int(m.group(3), 16) if m.group(3) else unescape(m.group(2))
    return values


def split_command(command):
    """A Windows command line of a quoted program and plain arguments; NSIS's _?=, always the
    last, takes the rest of the line."""
    m = re.match(r'^"([^"]*)"\s*(.*)$', command) or re.match(r"^(\S+)\s*(.*)$", command)
    rest, in_place = m.group(2), []
    if "_?=" in rest:
        rest, in_place = rest[:rest.index("_?=")], [rest[rest.index("_?="):]]
    return [m.group(1)] + rest.split() + in_place


# --- NSIS installers ---------------------------------------------------------------------------

def nsis_blocks(data):
    """The blocks of an NSIS installer's (or uninstaller's) data, as makensis wrote them with
    SetCompressor /SOLID lzma: the header first (pages, strings …), then every file. None when
    the data is not that."""
    at = data.find(b"\xef\xbe\xad\xdeNullsoftInst")
    if at < 4:
        return None
    body = data[at + 24:]
    props, dict_size = body[0], struct.unpack_from("<I", body, 1)[0]
    decoder = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[{
        "id": lzma.FILTER_LZMA1, "dict_size": dict_size, "lc": props % 9, "lp": props // 9 % 5, "pb": props // 45}])
    try:
        stream = decoder.decompress(body[5:])
    except lzma.LZMAError:
        return None
    blocks, pos = [], 0
    while pos + 4 <= len(stream):
        size = struct.unpack_from("<I", stream, pos)[0] & 0x7FFFFFFF
        blocks.append(stream[pos + 4:pos + 4 + size])
        pos += 4 + size
    return blocks


def check_nsis(name, data, version, wizard):
    """What an installer or its uninstaller shows of its maker: the branding line at the foot of
    its pages, and the finish page's picture (when it has one) ours, not NSIS's."""
    blocks = nsis_blocks(data)
    check("%s: its data can be read (solid LZMA)" % name, bool(blocks))
    if not blocks:
        return []
    header = blocks[0]
    branding = "%s %s" % (PRODUCT, version)
    check("%s: the branding text is %r" % (name, branding), branding.encode("utf-16-le") in header)
    check("%s: no Nullsoft branding" % name, "Nullsoft".encode("utf-16-le") not in header)
    with open("/usr/share/nsis/Contrib/Graphics/Wizard/win.bmp", "rb") as f:
        default_picture = f.read()
    pictures = [b for b in blocks if b[:2] == b"BM"]
    check("%s: no picture of NSIS's own" % name, default_picture not in blocks)
    if wizard is not None:
        check("%s: the finish page's picture is ours (from the icon)" % name, pictures == [wizard],
              "%d pictures" % len(pictures))
    return blocks


def windows_named(name, timeout=30):
    """Window ids whose title contains name, waiting up to timeout seconds for one."""
    deadline = time.time() + scaled(timeout)
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
        if out:
            return [int(w) for w in out]
        time.sleep(0.3)
    return []


# --- the machine's state -----------------------------------------------------------------

class Machine:
    def __init__(self, exes):
        out = wine("cmd", "/c", "echo %LOCALAPPDATA%& echo %APPDATA%& echo %TEMP%").stdout.decode().splitlines()
        self.local_appdata, self.appdata, temp = (line.strip() for line in out[:3])
        self.install_dir = self.local_appdata + r"\Programs\NejiKikaku"
        self.install_dir_unix = unix_path(self.install_dir)
        self.start_menu_unix = unix_path(self.appdata + r"\Microsoft\Windows\Start Menu\Programs")
        self.shortcut_unix = os.path.join(self.start_menu_unix, PRODUCT + ".lnk")
        self.temp_unix = unix_path(temp)
        self.temp_before = self.temp_entries()
        self.exes = exes  # {version: the x86_64 exe built at that version}
        self.step_started = time.time()

    def temp_entries(self):
        return set(os.listdir(self.temp_unix)) if os.path.isdir(self.temp_unix) else set()

    def installed(self, version):
        """The checks of an installed version: files, shortcut, uninstall entry."""
        folder, exe_win = self.install_dir_unix, self.install_dir + r"\NejiKikaku.exe"
        files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        yield ("the files in " + self.install_dir, files == ["LICENSE.txt", "NejiKikaku.exe", "Uninstall.exe"],
               repr(files))
        if "NejiKikaku.exe" in files:
            installed = os.path.join(folder, "NejiKikaku.exe")
            yield ("the exe is the x86_64 one built at " + version, sha256(installed) == sha256(self.exes[version]),
                   "other bytes")
            with open(installed, "rb") as f:
                record = version_record(PeFile(f.read()).resources()) or {}
            yield ("the installed exe says version %s.0" % version, record.get("file") == version + ".0",
                   repr(record.get("file")))
        if "LICENSE.txt" in files:
            with open(os.path.join(folder, "LICENSE.txt"), "rb") as f:
                yield "LICENSE.txt", f.read() == windows_text(os.path.join(ROOT, "LICENSE")), "other bytes"
        links = sorted(n for n in os.listdir(self.start_menu_unix) if n.endswith(".lnk"))
        yield "the Start menu's shortcut is " + PRODUCT + ".lnk", links == [PRODUCT + ".lnk"], repr(links)
        if os.path.exists(self.shortcut_unix):
            with open(self.shortcut_unix, "rb") as f:
                link = read_shell_link(f.read())
            yield ("the shortcut's target", (link["target"] or "").lower() == exe_win.lower(),
                   repr(link["target"]))
            yield ("the shortcut's icon", (link["icon"] or "").lower() == (exe_win + ",0").lower(),
                   repr(link["icon"]))
            yield ("the shortcut's description", link["description"] in SHORTCUT_DESCRIPTIONS,
                   repr(link["description"]))
        values = registry_values(UNINSTALL_KEY)
        yield "the uninstall entry " + UNINSTALL_KEY, values is not None, "missing"
        if values is None:
            return
        uninstaller = '"%s\\Uninstall.exe"' % self.install_dir
        in_place = "_?=" + self.install_dir
        expected = {
            "DisplayName": PRODUCT, "DisplayVersion": version, "Publisher": PUBLISHER,
            "DisplayIcon": exe_win + ",0", "InstallLocation": self.install_dir,
            "UninstallString": uninstaller + " " + in_place,
            "QuietUninstallString": uninstaller + " /S " + in_place,
            "NoModify": 1, "NoRepair": 1, "URLInfoAbout": HOMEPAGE,
        }
        for name, value in expected.items():
            yield "uninstall entry " + name, values.get(name) == value, "%r, not %r" % (values.get(name), value)
        # The one figure the directory page shows as the space required too: each file in
        # whole KiB, the uninstaller included.
        size = sum(-(-os.path.getsize(os.path.join(folder, n)) // 1024) for n in files)
        got = values.get("EstimatedSize")
        yield ("uninstall entry EstimatedSize: the files, each in whole KiB", got == size,
               "%r, the files are %d KiB" % (got, size))
        # The day of the installation, by the local clock (around midnight, either day).
        today = {time.strftime("%Y%m%d", time.localtime(t)) for t in (self.step_started, time.time())}
        yield ("uninstall entry InstallDate", values.get("InstallDate") in today,
               "%r, not one of %r" % (values.get("InstallDate"), sorted(today)))

    def nothing_left(self):
        programs = os.path.dirname(self.install_dir_unix)
        left = [n for n in os.listdir(programs) if "neji" in n.lower()] if os.path.isdir(programs) else []
        yield "no folder in " + self.install_dir.rsplit("\\", 1)[0], not left, repr(left)
        links = [n for n in os.listdir(self.start_menu_unix) if n.endswith(".lnk")]
        yield "no shortcut in the Start menu", not links, repr(links)
        yield "no uninstall entry", registry_values(UNINSTALL_KEY) is None, "the key is still there"
        new = sorted(self.temp_entries() - self.temp_before)
        yield "nothing left in %TEMP%", not new, repr(new)

    def exe_is(self, version):
        """Whether the installed exe is the one built at version."""
        installed = os.path.join(self.install_dir_unix, "NejiKikaku.exe")
        return os.path.exists(installed) and sha256(installed) == sha256(self.exes[version])

    def uninstalled(self):
        """The checks of an uninstallation that has returned: the program, its licence, the
        shortcut and the entry gone; at most the uninstaller's own file left, for its helper."""
        folder = self.install_dir_unix
        left = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        yield "at most Uninstall.exe left in the folder", left in ([], ["Uninstall.exe"]), repr(left)
        yield "no shortcut", not os.path.exists(self.shortcut_unix), "still there"
        yield "no uninstall entry", registry_values(UNINSTALL_KEY) is None, "the key is still there"

    def uninstall_entry(self):
        return registry_values(UNINSTALL_KEY) or {}


# --- the steps -----------------------------------------------------------------------------

def run_installer(setup, *args):
    return wine(setup, *args, timeout=180).returncode


def quiet_uninstall(machine):
    """The entry's QuietUninstallString, as a deployment tool runs it: its exit code."""
    command = machine.uninstall_entry().get("QuietUninstallString", "")
    if not command:
        return "no QuietUninstallString"
    return wine(*split_command(command), timeout=180).returncode


def run_uninstaller(machine):
    """The entry's QuietUninstallString. The uninstaller runs in place and returns when it has
    done its work: at once the program, its licence, the shortcut and the entry are gone. Its
    own file cannot go while it runs; it goes, with the folder, a moment after."""
    status = quiet_uninstall(machine)
    for name, ok, detail in machine.uninstalled():
        check("when the uninstaller has returned: " + name, ok, detail)
    wait_for_nothing_left(machine)
    return status


def uninstall_returned(machine):
    """The entry's QuietUninstallString, as a deployment tool runs it, and nothing else: when
    it returns, the uninstaller's helper may still be at work."""
    return quiet_uninstall(machine)


def helpers_done(machine, timeout=45):
    """Waits for the helpers of earlier uninstallations to have ended (each leaves a marker in
    %TEMP% while it may still delete files): 0 once they have."""
    t = time.time()
    while time.time() < t + scaled(timeout):
        if not [n for n in machine.temp_entries() if n.endswith(PENDING_MARKER)]:
            print("   (the uninstaller's helper gone %.1f s after)" % (time.time() - t))
            return 0
        time.sleep(0.25)
    return "a helper still at work after %d s" % scaled(timeout)


def uninstall_handed_over(machine):
    """Uninstall.exe /S started by hand, without _?=: NSIS runs a copy from %TEMP% and returns
    at once with 0; the copy removes everything, Uninstall.exe included, and itself after."""
    status = wine(machine.install_dir + r"\Uninstall.exe", "/S", timeout=180).returncode
    wait_for_nothing_left(machine)
    return status


def wait_for_nothing_left(machine, timeout=30):
    t = time.time()
    while time.time() < t + scaled(timeout) and (os.path.exists(machine.install_dir_unix)
                                         or machine.temp_entries() - machine.temp_before):
        time.sleep(0.25)
    print("   (the folder and %%TEMP%%'s additions gone %.1f s after)" % (time.time() - t))


def start_installed(machine):
    """Starts the exe the shortcut points to, sees its window, closes it: the exit code."""
    if not os.path.exists(machine.shortcut_unix):
        return "no shortcut"
    with open(machine.shortcut_unix, "rb") as f:
        target = read_shell_link(f.read())["target"]
    program = subprocess.Popen([WINE, target], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = [w for w in windows_named(PRODUCT) if window_name(w) == PRODUCT]
        check("the installed program's window " + PRODUCT + " appears", bool(found))
        if found:
            subprocess.run(["wmctrl", "-i", "-c", hex(found[0])], check=False)
        return program.wait(timeout=scaled(30))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace").strip()


def refuse_interactively(setup, older, newer):
    """The older installer started by hand over a newer install: a message box, and after
    OK the installer ends with status 2."""
    installer = subprocess.Popen([WINE, setup], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        boxes = windows_named(PRODUCT + " " + older)
        check("the older installer shows a window (its message)", bool(boxes),
              "no window titled %s %s" % (PRODUCT, older))
        if boxes:
            subprocess.run(["xdotool", "windowactivate", "--sync", str(boxes[0]), "key", "Return"], check=False)
        return installer.wait(timeout=scaled(30))
    finally:
        if installer.poll() is None:
            installer.kill()
            installer.wait()


def start_while_running(machine, *command):
    """An installer or uninstaller run while the program runs: its exit code."""
    program = subprocess.Popen([WINE, machine.install_dir + r"\NejiKikaku.exe"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        windows_named(PRODUCT)
        return wine(*command, timeout=180).returncode
    finally:
        subprocess.run(["wmctrl", "-c", PRODUCT], check=False)
        try:
            program.wait(timeout=scaled(30))
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


# --- by hand: the installer's pages as a user meets them ----------------------------------

LANGUAGES = {"ja": ("ja_JP", "ja_JP.UTF-8"), "en": ("en_US", "en_US.UTF-8")}
_locales = []


def language_environment(lang):
    """The environment for a program under wine in lang: wine takes its language from the
    locale, and its file names' encoding from that locale's too, so the locale must exist. It
    is made here, in a folder of the test's own (LOCPATH), from the locales package's sources."""
    if not _locales:
        _locales.append(tempfile.mkdtemp(prefix="neji-locales-"))
        for source, name in LANGUAGES.values():
            subprocess.run(["localedef", "-i", source, "-f", "UTF-8", os.path.join(_locales[0], name)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    name = LANGUAGES[lang][1]
    return dict(os.environ, LOCPATH=_locales[0], LANG=name, LC_ALL=name)


def shot(name):
    """The screen, as NEJI_INSTALLER_SHOTS/name, when that folder is given."""
    folder = os.environ.get("NEJI_INSTALLER_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        time.sleep(1)  # the page's last paint
        subprocess.run(["import", "-silent", "-window", "root", os.path.join(folder, name)], check=False)


def windows_titled(title):
    """The ids of the window manager's windows whose title contains title. (Asked of the
    window manager, which has each title in UTF-8: xdotool reads WM_NAME, which wine writes in
    the locale's encoding, and a Japanese locale this machine may not have.)"""
    out = subprocess.run(["wmctrl", "-l"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    found = []
    for line in out.decode("utf-8", "replace").splitlines():
        parts = line.split(None, 3)
        if len(parts) == 4 and title in parts[3]:
            found.append(int(parts[0], 16))
    return found


def new_window(title, known=(), timeout=30):
    """A window whose title contains title and that is not one of known: its id, or None."""
    deadline = time.time() + scaled(timeout)
    while True:
        found = [w for w in windows_titled(title) if w not in known]
        if found:
            return found[0]
        if time.time() > deadline:
            return None
        time.sleep(0.3)


def press(window, key):
    subprocess.run(["xdotool", "windowactivate", "--sync", str(window), "key", key], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def program_windows():
    """The program's windows: those titled exactly ネジ規格."""
    out = subprocess.run(["wmctrl", "-l"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return [int(line.split(None, 3)[0], 16) for line in out.decode("utf-8", "replace").splitlines()
            if len(line.split(None, 3)) == 4 and line.split(None, 3)[3] == PRODUCT]


def close_program(wait_for_one=0):
    """Closes the program's window, where there is one (waiting up to wait_for_one seconds for
    one to appear), and waits for it to go."""
    wait_until(program_windows, timeout=wait_for_one)
    for window in program_windows():
        subprocess.run(["wmctrl", "-i", "-c", hex(window)], check=False)
    wait_until(lambda: not program_windows(), timeout=15)


def by_hand(command, lang):
    return subprocess.Popen([WINE, *command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=language_environment(lang))


def ended(process, timeout=60):
    try:
        return process.wait(timeout=scaled(timeout))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return "still running after %d s" % scaled(timeout)


def wait_until(condition, timeout=60):
    deadline = time.time() + scaled(timeout)
    while time.time() < deadline and not condition():
        time.sleep(0.25)
    return condition()


def start_by_hand(command, lang, title, what):
    """Starts command under wine in lang, and waits for its window, whose title holds title:
    (the process, the window's id or None); checks what, that the window showed."""
    process = by_hand(command, lang)
    window = new_window(title)
    check("by hand (%s): %s" % (lang, what), window is not None)
    return process, window


def finish_by_hand(installer, window):
    """Finish on the finish page, which starts the program (closed again): the exit code."""
    press(window, "Return")
    status = ended(installer)
    close_program(wait_for_one=20)
    return status


def install_by_hand(machine, setup, version, lang):
    """A first installation: the folder page, Install, the finish page, Finish. Nothing is
    copied before Install."""
    installer, window = start_by_hand([setup], lang, "%s %s" % (PRODUCT, version), "the installer shows its first page")
    if window is None:
        return ended(installer, 5)
    shot("installer-%s-1-folder.png" % lang)
    check("by hand (%s): nothing copied while the first page shows" % lang,
          not os.path.exists(machine.install_dir_unix))
    press(window, "Return")
    check("by hand (%s): installed after Install" % lang,
          wait_until(lambda: machine.exe_is(version) and registry_values(UNINSTALL_KEY) is not None))
    shot("installer-%s-2-finish.png" % lang)
    return finish_by_hand(installer, window)


def upgrade_by_hand(machine, setup_newer, version, newer, lang):
    """An upgrade: the page that says what is installed and what replaces it shows before
    anything is copied; Upgrade, then Finish."""
    installer, window = start_by_hand([setup_newer], lang, "%s %s" % (PRODUCT, newer), "the upgrade shows a page first")
    if window is None:
        return ended(installer, 5)
    shot("installer-%s-3-upgrade.png" % lang)
    time.sleep(2)
    check("by hand (%s): while the upgrade page shows, %s is still the one installed" % (lang, version),
          machine.exe_is(version))
    press(window, "Return")
    check("by hand (%s): %s installed after Upgrade" % (lang, newer), wait_until(lambda: machine.exe_is(newer)))
    time.sleep(scaled(1))  # from the last file copied to the finish page, which no window tells
    return finish_by_hand(installer, window)


def in_use_by_hand(machine, setup, version, lang, retry):
    """Installing while the program runs: after the reinstall page, a box offers Retry and
    Cancel. Cancel ends the installation with status 2, nothing changed; Retry, once the
    program has been closed, installs."""
    program = subprocess.Popen([WINE, machine.install_dir + r"\NejiKikaku.exe"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_until(program_windows, timeout=30)
        title = "%s %s" % (PRODUCT, version)
        installer, window = start_by_hand([setup], lang, title, "the reinstall page shows")
        if window is None:
            return ended(installer, 5)
        shot("installer-%s-4-reinstall.png" % lang)
        press(window, "Return")
        box = new_window(title, known=[window])
        check("by hand (%s): a box says the program's file is in use" % lang, box is not None)
        if box is None:
            installer.kill()
            return ended(installer, 5)
        shot("installer-%s-5-in-use.png" % lang)
        if not retry:
            press(box, "Escape")
            return ended(installer)
        close_program()
        program.wait(timeout=scaled(30))
        press(box, "Return")
        check("by hand (%s): after Retry, the installation goes on" % lang,
              wait_until(lambda: not new_window(title, known=[window], timeout=1)))
        time.sleep(scaled(2))  # from the box's closing to the finish page, which no window tells
        return finish_by_hand(installer, window)
    finally:
        close_program()
        if program.poll() is None:
            program.kill()
            program.wait()


def uninstall_by_hand(machine, lang):
    """The entry's UninstallString: the confirmation page, Uninstall; the window closes by
    itself once everything is gone."""
    command = machine.uninstall_entry().get("UninstallString", "")
    if not command:
        return "no UninstallString"
    version = machine.uninstall_entry().get("DisplayVersion", "")
    uninstaller, window = start_by_hand(split_command(command), lang, "%s %s" % (PRODUCT, version),
                                        "the uninstaller shows its page")
    if window is None:
        return ended(uninstaller, 5)
    shot("installer-%s-6-uninstall.png" % lang)
    press(window, "Return")
    status = ended(uninstaller)
    wait_for_nothing_left(machine)
    return status


def check_zip(zip_path, exe, version):
    folder = "NejiKikaku-%s/" % version
    with zipfile.ZipFile(zip_path) as z:
        names = sorted(z.namelist())
        want = sorted(folder + n for n in ("NejiKikaku.exe", "LICENSE.txt", "ReadMe.txt"))
        check("zip: the files", names == want, repr(names))
        read = lambda n: z.read(folder + n) if folder + n in names else b""  # noqa: E731
        check("zip: the exe is the x86_64 one", hashlib.sha256(read("NejiKikaku.exe")).hexdigest() == sha256(exe))
        check("zip: LICENSE.txt", read("LICENSE.txt") == windows_text(os.path.join(ROOT, "LICENSE")))
        readme = read("ReadMe.txt")
        check("zip: ReadMe.txt names version %s, 64-bit and the installer" % version,
              readme.startswith(b"\xef\xbb\xbf") and b"\r\n" in readme and
              all(s.encode() in readme for s in (version, "64-bit", "NejiKikaku-%s-x64-setup.exe" % version)))
        check("zip: test of the archive's checksums", z.testzip() is None)
    return readme.decode("utf-8-sig", "replace")


def check_downloads(out, version, exe, arches, wizard):
    """The downloads of one version in OUT, read back: the zip (with EXE, the x86_64 program),
    the 32-bit exe (with i686 among ARCHES), the installer and its uninstaller (their picture
    WIZARD). Returns the installer's path."""
    print("== the downloads of %s in %s" % (version, out))
    readme = check_zip(os.path.join(out, "NejiKikaku-%s-x64-portable.zip" % version), exe, version)
    named = sorted(set(re.findall(r"NejiKikaku-[0-9.]+-[A-Za-z0-9-]+\.(?:exe|zip)", readme)))
    if "i686" in arches:  # all the downloads (--x64-only makes two of them)
        missing = [n for n in named if not os.path.exists(os.path.join(out, n))]
        check("zip: every download ReadMe.txt names is one (%s)" % ", ".join(named), not missing, repr(missing))
        x86 = os.path.join(out, "NejiKikaku-%s-x86.exe" % version)
        check("the 32-bit download is named in ReadMe.txt", os.path.basename(x86) in named)
        if os.path.exists(x86):
            result = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "windows", "check_exe.py"),
                                     "--arch", "i686", "--version", version, x86],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            check("the 32-bit download reads back as the i686 program of %s" % version, result.returncode == 0,
                  result.stdout.strip())
    setup = os.path.join(out, "NejiKikaku-%s-x64-setup.exe" % version)
    with open(setup, "rb") as f:
        data = f.read()
    pe = PeFile(data)
    check("the installer is a 64-bit GUI program (PE32+, x86-64)",
          pe.machine == 0x8664 and pe.magic == 0x20B and pe.subsystem == 2)
    check_record("the installer", pe, version, {
        "FileDescription": "%s %s セットアップ (x64)" % (PRODUCT, version),
        "OriginalFilename": "NejiKikaku-%s-x64-setup.exe" % version, "InternalName": "NejiKikaku-setup"})
    blocks = check_nsis("installer", data, version, wizard) or []
    uninstallers = [b for b in blocks[1:] if b[:2] == b"MZ" and b"\xef\xbe\xad\xdeNullsoftInst" in b]
    check("installer: holds one uninstaller", len(uninstallers) == 1, "%d" % len(uninstallers))
    for uninstaller in uninstallers[:1]:
        check_nsis("uninstaller", uninstaller, version, None)
        check_record("the uninstaller", PeFile(uninstaller), version, {
            "FileDescription": "%s アンインストーラー" % PRODUCT, "OriginalFilename": "Uninstall.exe",
            "InternalName": "Uninstall"})
    return setup


def check_record(name, pe, version, own):
    """An installer's or uninstaller's version record: the version, the program's publisher
    and copyright (©), and its own description and file names (own)."""
    record = version_record(pe.resources()) or {"strings": {}}
    strings = record["strings"]
    want = {"file": version + ".0", "product": version + ".0", "ProductVersion": version,
            "FileVersion": version + ".0", "ProductName": PRODUCT, "CompanyName": PUBLISHER,
            "LegalCopyright": COPYRIGHT, **own}
    got = {k: record.get(k, strings.get(k)) for k in want}
    check("%s's version record says %s, the program's publisher and copyright, its own description and names"
          % (name, version), got == want, "%r" % {k: v for k, v in got.items() if v != want[k]})


def build_newer(version, work):
    """A copy of the working tree at VERSION, its 64-bit program built and packed there:
    (the exe, the folder of its downloads)."""
    print("== a copy of the working tree at %s, built and packed" % version)
    copy = os.path.join(work, "copy")
    subprocess.run(["bash", os.path.join(ROOT, "tests", "support", "copy_at_version.sh"), version, copy], check=True)
    subprocess.run(["bash", os.path.join(copy, "scripts", "package-windows.sh"), "--x64-only"], check=True,
                   stdout=subprocess.DEVNULL)
    exe = os.path.join(copy, "out", "windows", "x86_64", "NejiKikaku.exe")
    result = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "windows", "check_exe.py"),
                             "--arch", "x86_64", "--version", version, exe],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check("the exe built at %s reads back as %s (version record, manifest)" % (version, version),
          result.returncode == 0, result.stdout.strip())
    answer = subprocess.run([WINE, exe, "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=scaled(60))
    check("the exe built at %s: --version prints NejiKikaku %s" % (version, version),
          answer.returncode == 0 and answer.stdout.decode(errors="replace").replace("\r", "") == "NejiKikaku %s\n" % version,
          "%d %r" % (answer.returncode, answer.stdout))
    return exe, os.path.join(copy, "out", "windows")


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "out", "windows"))
    version = project_version()
    major, minor, patch = map(int, version.split("."))
    newer = "%d.%d.%d" % (major, minor, patch + 1)
    exe = os.path.join(ROOT, "out", "windows", "x86_64", "NejiKikaku.exe")
    with tempfile.TemporaryDirectory() as folder:
        picture = os.path.join(folder, "wizard.bmp")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_installer_bitmap.py"),
                        os.path.join(ROOT, "resources", "icons", "hicolor", "128x128", "apps", "neji-kikaku.png"),
                        picture], check=True)
        with open(picture, "rb") as f:
            wizard = f.read()
    setup = check_downloads(out, version, exe, ["x86_64", "i686"], wizard)

    work = tempfile.mkdtemp(prefix="neji-installer-")
    try:
        exe_newer, out_newer = build_newer(newer, work)
        setup_newer = check_downloads(out_newer, newer, exe_newer, ["x86_64"], wizard)
        check("the exe built at %s is another file than the one at %s" % (newer, version),
              sha256(exe_newer) != sha256(exe))

        machine = Machine({version: exe, newer: exe_newer})
        uninstaller = os.path.join(machine.install_dir_unix, "Uninstall.exe")
        # name, action (its exit code), the exit code wanted, the state afterwards.
        steps = [
            ("install %s silently" % version, lambda: run_installer(setup, "/S"), 0,
             lambda: machine.installed(version)),
            ("start the program from the shortcut's target and close it", lambda: start_installed(machine), 0,
             lambda: machine.installed(version)),
            ("upgrade to %s silently" % newer, lambda: run_installer(setup_newer, "/S"), 0,
             lambda: machine.installed(newer)),
            ("downgrade to %s silently: refused, nothing changed" % version, lambda: run_installer(setup, "/S"), 2,
             lambda: machine.installed(newer)),
            ("downgrade to %s by hand: refused with a message" % version,
             lambda: refuse_interactively(setup, version, newer), 2, lambda: machine.installed(newer)),
            ("reinstall %s while the program runs: refused, nothing changed" % newer,
             lambda: start_while_running(machine, setup_newer, "/S"), 2, lambda: machine.installed(newer)),
            ("uninstall silently (QuietUninstallString) while the program runs: refused, nothing changed",
             lambda: start_while_running(machine, *split_command(machine.uninstall_entry().get(
                 "QuietUninstallString", "none"))), 2, lambda: machine.installed(newer)),
            ("uninstall silently (QuietUninstallString)", lambda: run_uninstaller(machine), 0,
             machine.nothing_left),
            ("install %s silently again" % newer, lambda: run_installer(setup_newer, "/S"), 0,
             lambda: machine.installed(newer)),
            ("uninstall by Uninstall.exe /S without _?= (NSIS's copy in %TEMP%)",
             lambda: uninstall_handed_over(machine), 0, machine.nothing_left),
        ]
        # A deployment tool that repairs by uninstalling and installing again, as fast as it
        # can: an installation made while the last uninstaller's helper may still be at work
        # stays whole (its Uninstall.exe too), and its own uninstallation then works.
        for n in range(1, 6):
            steps += [
                ("round %d of 5: install %s silently" % (n, newer), lambda: run_installer(setup_newer, "/S"), 0,
                 lambda: machine.installed(newer)),
                ("round %d of 5: the entry's quiet uninstall" % n, lambda: uninstall_returned(machine), 0,
                 machine.uninstalled),
                ("round %d of 5: install %s again at once" % (n, newer), lambda: run_installer(setup_newer, "/S"), 0,
                 lambda: machine.installed(newer)),
                ("round %d of 5: once the uninstaller's helper has ended, still installed" % n,
                 lambda: helpers_done(machine), 0, lambda: machine.installed(newer)),
                ("round %d of 5: the entry's quiet uninstall" % n, lambda: run_uninstaller(machine), 0,
                 machine.nothing_left),
            ]
        # By hand, in each language: a first installation, an upgrade, an installation while
        # the program runs (Cancel in one, Retry in the other), the uninstallation; the pages'
        # screenshots (NEJI_INSTALLER_SHOTS).
        for lang, retry in (("ja", False), ("en", True)):
            steps += [
                ("by hand (%s): install %s" % (lang, version),
                 lambda lang=lang: install_by_hand(machine, setup, version, lang), 0, lambda: machine.installed(version)),
                ("by hand (%s): upgrade to %s" % (lang, newer),
                 lambda lang=lang: upgrade_by_hand(machine, setup_newer, version, newer, lang), 0,
                 lambda: machine.installed(newer)),
                ("by hand (%s): install %s again while the program runs, %s" % (lang, newer,
                                                                              "Retry" if retry else "Cancel"),
                 lambda lang=lang, retry=retry: in_use_by_hand(machine, setup_newer, newer, lang, retry),
                 0 if retry else 2, lambda: machine.installed(newer)),
                ("by hand (%s): uninstall" % lang, lambda lang=lang: uninstall_by_hand(machine, lang), 0,
                 machine.nothing_left),
            ]
        for name, action, want, state in steps:
            print("== " + name)
            before = sha256(uninstaller) if want != 0 and os.path.exists(uninstaller) else None
            t = machine.step_started = time.time()
            try:
                status = action()
            except Exception as e:  # a step that breaks is a failure; the steps after it still run
                status = "%s: %s" % (type(e).__name__, e)
            check("exit code %r" % want, status == want, "%r (%.1f s)" % (status, time.time() - t))
            if before is not None:
                check("the uninstaller is the one installed before",
                      os.path.exists(uninstaller) and sha256(uninstaller) == before)
            try:
                for check_name, ok, detail in state():
                    check(check_name, ok, detail)
            except Exception as e:
                check("the state after the step can be read", False, "%s: %s" % (type(e).__name__, e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        for folder in _locales:
            shutil.rmtree(folder, ignore_errors=True)

    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
