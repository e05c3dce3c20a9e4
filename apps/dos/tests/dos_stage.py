#!/usr/bin/python3
"""The DOS build as a user meets it, one check a command, each run by CTest (apps/dos/tests).

GLASS.COM, GLASSTST.COM and GLASSFPS.COM run in DOSBox: the memory exit under LOADFIX, a run
ended by a held Esc, a screenshot of a held pass held against the emulated PC's picture of that
pass (with the built-in pages, or with a pages file that glasspane-pages made of --text words),
the pages files that cannot be had, the frame rate at a fixed cycle count. GLASS.COM runs under Bochs, which enforces real-mode
segment limits and so checks how the program reaches its memory. DOSBox's window, its screenshot
key and the held Esc need an X display: the xvfb-start and xvfb-stop commands are the fixture
that gives the checks one.

Every command prints one line that says what happened and exits 0 when the check holds, 1 when
it does not, 2 on bad arguments.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import png

PASSED, FAILED, BAD_ARGUMENTS = 0, 1, 2


class CheckFailed(Exception):
    """A check that does not hold; its message is the line that says why."""


def say(line):
    print(line, flush=True)


# --- The X display fixture ---------------------------------------------------------------------

def xvfb_start(args):
    state = Path(args.state)
    state.mkdir(parents=True, exist_ok=True)
    xvfb_stop(args, quiet=True)
    read_end, write_end = os.pipe()
    with open(state / "xvfb.log", "wb") as log:
        # A session of its own, and no pipe of CTest's left open: the display outlives this test.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=[write_end],
            start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_end, "rb", buffering=0) as display_fd:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = display_fd.read(16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        xvfb.kill()
        raise CheckFailed(f"Xvfb did not start: {(state / 'xvfb.log').read_text().strip()[-200:]}")
    (state / "xvfb.pid").write_text(f"{xvfb.pid}\n")
    (state / "display").write_text(f":{number.decode().strip()}\n")
    return f"Xvfb runs on display :{number.decode().strip()}"


def xvfb_stop(args, quiet=False):
    state = Path(args.state)
    pid_file = state / "xvfb.pid"
    if not pid_file.exists():
        return "no Xvfb of the DOS checks was running"
    pid = int(pid_file.read_text())
    try:
        # Only the Xvfb this fixture started, not a later process that got its number.
        if "Xvfb" in Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace"):
            os.kill(pid, signal.SIGTERM)
    except (FileNotFoundError, ProcessLookupError):
        pass
    pid_file.unlink()
    (state / "display").unlink(missing_ok=True)
    return f"Xvfb {pid} stopped"


def use_display(args):
    display = Path(args.state) / "display"
    if not display.exists():
        raise CheckFailed("no X display: the dos_xvfb fixture did not start Xvfb")
    os.environ["DISPLAY"] = display.read_text().strip()


# --- DOSBox -------------------------------------------------------------------------------------

class DosBox:
    """One DOSBox run in its own folder: a drive with the programs, a batch file, the outputs."""

    def __init__(self, args, work):
        self.work = work
        self.drive = work / "drive"
        self.capture = work / "capture"
        self.drive.mkdir()
        self.capture.mkdir()
        for name in ("GLASS.COM", "GLASSTST.COM", "GLASSFPS.COM"):
            shutil.copy(Path(args.programs) / name, self.drive)
        self.process = None

    def configure(self, cycles):
        # The dynamic core at full speed unless a run asks for a cycle count.
        (self.work / "dosbox.conf").write_text(
            f"[sdl]\nfullscreen=false\n[dosbox]\nmemsize=16\ncaptures={self.capture}\n"
            f"[cpu]\ncore=dynamic\ncycles={cycles}\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n")

    @staticmethod
    def run_lines(command, tag=""):
        """Batch lines that run one command with its output in OUT<tag>.TXT and its exit code in
        CODE<tag>.TXT: DOS has no other way to hand over an exit code. Batch labels keep eight
        characters: tags up to 99."""
        lines = [f"{command} > OUT{tag}.TXT"]
        lines += [f"if errorlevel {code} goto e{code}{tag}" for code in (255, 2, 1)]
        lines += [f"echo 0 > CODE{tag}.TXT", f"goto done{tag}"]
        for code in (255, 2, 1):
            lines += [f":e{code}{tag}", f"echo {code} > CODE{tag}.TXT", f"goto done{tag}"]
        return lines + [f":done{tag}"]

    def write_batch(self, lines):
        text = "".join(line + "\r\n" for line in ["@echo off", *lines, "exit"])
        (self.drive / "RUN.BAT").write_bytes(text.encode())
        for name in self.drive.glob("*.TXT"):
            name.unlink()

    def batch(self, command, setup=None, after=()):
        """RUN.BAT runs one command (OUT.TXT, CODE.TXT), then the lines of `after`, then leaves
        DOSBox."""
        self.write_batch(([setup] if setup else []) + self.run_lines(command) + list(after))


    def start(self, seconds, headless=False):
        env = dict(os.environ)
        if headless:
            env["SDL_VIDEODRIVER"] = "dummy"
        self.log = open(self.work / "dosbox.log", "wb")
        self.process = subprocess.Popen(
            ["timeout", str(seconds), "dosbox", "-conf", str(self.work / "dosbox.conf"),
             "-c", f"mount c {self.drive}", "-c", "c:", "-c", "RUN.BAT"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=env)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait(self):
        if self.process is not None:
            self.process.wait()
            self.process = None
            self.log.close()

    def stop(self):
        if self.running():
            self.process.terminate()
        self.wait()

    def last_log_line(self):
        lines = (self.work / "dosbox.log").read_text(errors="replace").strip().splitlines()
        return lines[-1] if lines else "(nothing in its log)"

    def exit_code(self, tag=""):
        code = self.drive / f"CODE{tag}.TXT"
        return "".join(c for c in code.read_text(errors="replace") if c.isdigit()) if code.exists() else ""

    def output(self, tag=""):
        out = self.drive / f"OUT{tag}.TXT"
        return out.read_bytes() if out.exists() else b""

    def wait_for_code(self, seconds):
        deadline = time.monotonic() + seconds
        while not self.exit_code() and time.monotonic() < deadline:
            time.sleep(0.2)
        return bool(self.exit_code())

    def open_window(self, seconds):
        """Starts DOSBox and waits for its window; starts it again when it cannot open the display."""
        for _ in range(3):
            self.start(seconds)
            for _ in range(100):
                found = subprocess.run(["xdotool", "search", "--name", "DOSBox"],
                                       capture_output=True, text=True).stdout.split()
                if found:
                    self.window = found[0]
                    return
                if not self.running():
                    break
                time.sleep(0.2)
            self.stop()
        raise CheckFailed(f"DOSBox did not open its window: {self.last_log_line()}")

    def keys(self, *arguments):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
        subprocess.run(["xdotool", *arguments], capture_output=True)

    def hold_esc_until_end(self):
        """A quick tap can fall between two reads of port 60h: the release code replaces the
        press. Esc is held for a quarter of a second, shorter than the keyboard's repeat delay
        (so no repeat reaches DOS after the program), and again while it has not ended."""
        for _ in range(20):
            self.keys("keydown", "Escape")
            time.sleep(0.25)
            self.keys("keyup", "Escape")
            if self.wait_for_code(5):
                return True
        return False

    def screenshots(self):
        return sorted(self.capture.glob("*.png"))


def snapshot(args, work, *arguments):
    """What the emulated PC shows or prints, from glasspane-snapshot."""
    out = work / ("snapshot-" + "-".join(Path(a).name.replace(":", "") for a in arguments))
    result = subprocess.run([args.snapshot, *arguments, "-o", str(out)], capture_output=True, text=True)
    if result.returncode != 0:
        raise CheckFailed(f"glasspane-snapshot {' '.join(arguments)}: {result.stderr.strip()}")
    return out


def own_words(args, work, drive=None):
    """The page pictures file that glasspane-pages makes of the check's --text words, or None
    when it has none; copied onto the DOS drive as WORDS.BIN when one is given."""
    if not args.text:
        return None
    if not args.pages_tool:
        raise CheckFailed("--pages-tool is needed for --text")
    words = work / "words.bin"
    texts = [part for text in args.text for part in ("--text", text)]
    result = subprocess.run([args.pages_tool, *texts, "-o", str(words)], capture_output=True, text=True)
    if result.returncode != 0:
        raise CheckFailed(f"glasspane-pages {' '.join(texts)}: {result.stderr.strip()}")
    if drive is not None:
        shutil.copy(words, drive / "WORDS.BIN")
    return words


def same_text(shown, wanted, what):
    if shown != wanted:
        raise CheckFailed(f"{what}: the program wrote {shown!r}, expected {wanted!r}")


def memory_exit(args, work):
    """LOADFIX leaves 500 KiB taken below the program, so it loads too high for its memory."""
    memory = snapshot(args, work, "--console", "memory").read_bytes()
    dosbox = DosBox(args, work)
    dosbox.configure("max")
    dosbox.batch("GLASS", setup="loadfix -500 > NUL")
    dosbox.start(120, headless=True)
    dosbox.wait()
    if dosbox.exit_code() != "1":
        raise CheckFailed(f"memory exit: exit code '{dosbox.exit_code()}', expected 1")
    same_text(dosbox.output(), memory, "memory exit")
    size = (Path(args.programs) / "GLASS.COM").stat().st_size
    return f"GLASS.COM ({size} bytes) under LOADFIX -500: the memory message and exit code 1"


def end_on_esc(dosbox, credits, what):
    if not dosbox.hold_esc_until_end():
        raise CheckFailed(f"{what} did not end on Esc")
    if dosbox.exit_code() != "0":
        raise CheckFailed(f"{what}: exit code '{dosbox.exit_code()}' after Esc, expected 0")
    same_text(dosbox.output(), credits, f"{what} after Esc")


# After the program, CHOICE takes the first key DOS has: Esc (choice 1) when the program left
# it in the BIOS's keyboard buffer, else the K the check types once it has seen CHOICE wait.
KEYS_AFTER = ["choice /c:\x1bk /n > NUL", "if errorlevel 2 goto empty", "echo held > KEYS.TXT",
              "goto keys", ":empty", "echo empty > KEYS.TXT", ":keys"]


def esc_exit(args, work):
    use_display(args)
    credits = snapshot(args, work, "--console", "esc").read_bytes()
    dosbox = DosBox(args, work)
    dosbox.configure("max")
    command = "GLASS WORDS.BIN" if own_words(args, work, dosbox.drive) else "GLASS"
    dosbox.batch(command, after=KEYS_AFTER)
    dosbox.open_window(180)
    keys = dosbox.drive / "KEYS.TXT"
    try:
        time.sleep(3)
        end_on_esc(dosbox, credits, command)
        time.sleep(1.5)
        if not keys.exists():
            dosbox.keys("key", "k")
            deadline = time.monotonic() + 10
            while not keys.exists() and time.monotonic() < deadline:
                time.sleep(0.2)
        left = keys.read_text(errors="replace").strip() if keys.exists() else ""
        if left != "empty":
            raise CheckFailed(f"after {command}, DOS's keyboard buffer " +
                              ("still held a key (Esc)" if left == "held" else "could not be read"))
    finally:
        dosbox.stop()
    return f"{command} ended by a held Esc: the credits text, exit code 0 and an empty keyboard buffer"


# --- Pictures -----------------------------------------------------------------------------------

def decode_png(path):
    """A screenshot as rows of (r, g, b) tuples."""
    width, height, rows, info = png.Reader(filename=str(path)).read()
    palette = info.get("palette")
    planes = info["planes"]
    picture = []
    for row in rows:
        row = list(row)
        if palette is not None:
            picture.append([tuple(palette[i][:3]) for i in row])
        else:
            picture.append([tuple(row[x * planes:x * planes + 3]) for x in range(width)])
    return width, height, picture


def read_snapshot(path):
    """A glasspane-snapshot picture as rows of (r, g, b) tuples."""
    data = path.read_bytes()
    magic, size, rest = data.split(b"\n", 2)
    width, height = (int(n) for n in size.split())
    if magic != b"glasspane snapshot" or len(rest) != 768 + width * height:
        raise CheckFailed(f"{path}: not a snapshot")
    palette = [tuple(rest[i * 3:i * 3 + 3]) for i in range(256)]
    indices = rest[768:]
    return width, height, [[palette[indices[y * width + x]] for x in range(width)] for y in range(height)]


def write_ppm(path, picture):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (len(picture[0]), len(picture)))
        out.write(bytes(c for row in picture for pixel in row for c in pixel))


def held(first, second):
    """Both screenshots show the same picture, and it is not black."""
    a, b = decode_png(first)[2], decode_png(second)[2]
    return a == b and any(pixel != (0, 0, 0) for row in a for pixel in row)


def match(shot, wanted, out):
    """DOSBox's screenshot doubles each pixel across (640 × 400); undoubled, it must be the
    emulated PC's 320 × 400 picture pixel for pixel. What it shows otherwise goes to out."""
    width, height, picture = decode_png(shot)
    want_width, want_height, want = read_snapshot(wanted)
    if (width, height) != (2 * want_width, want_height):
        raise CheckFailed(f"{shot.name}: {width} x {height}, expected {2 * want_width} x {want_height}")
    undoubled = sum(1 for row in picture for x in range(want_width) if row[2 * x] != row[2 * x + 1])
    shown = [[row[2 * x] for x in range(want_width)] for row in picture]
    differing = sum(1 for y in range(want_height) for x in range(want_width) if shown[y][x] != want[y][x])
    if undoubled or differing:
        out.parent.mkdir(parents=True, exist_ok=True)
        write_ppm(out, shown)
        raise CheckFailed(f"{differing} of {want_width * want_height} pixels differ from the emulated "
                          f"PC's picture, {undoubled} not doubled; what DOSBox shows is in {out}")
    return want_width * want_height


def held_pass(args, work):
    """GLASSTST.COM's held pass against the emulated PC's picture of the same pass."""
    use_display(args)
    start, fps, held_pass = args.start, args.fps, args.held_pass
    dosbox = DosBox(args, work)
    words = own_words(args, work, dosbox.drive)
    name = f"GLASSTST {start} {fps} {held_pass}" + (" WORDS.BIN" if words else "")
    expected = snapshot(args, work, start, fps, held_pass, *(["--pages", str(words)] if words else []))
    credits = snapshot(args, work, "--console", "esc").read_bytes()
    dosbox.configure("max")
    dosbox.batch(name)
    dosbox.open_window(300)
    try:
        # The passes before the held one draw nothing, so the screen stays black until the held
        # pass is drawn; two equal screenshots that are not black show the held picture.
        shot = None
        previous = None
        deadline = time.monotonic() + 180
        while shot is None and time.monotonic() < deadline and dosbox.running():
            count = len(dosbox.screenshots())
            dosbox.keys("key", "ctrl+F5")
            for _ in range(50):
                if len(dosbox.screenshots()) > count:
                    break
                time.sleep(0.1)
            time.sleep(0.3)  # the file is written whole before the next shot is asked for
            shots = dosbox.screenshots()
            latest = shots[-1] if shots else None
            if previous and latest and latest != previous and held(previous, latest):
                shot = latest
            previous = latest
            time.sleep(0.5)
        if shot is None:
            raise CheckFailed(f"{name}: no held picture in DOSBox's screenshots")
        out = Path(args.output) / f"glasstst-{fps}-{held_pass}{'-words' if words else ''}-shown.ppm"
        try:
            pixels = match(shot, expected, out)
        except CheckFailed as failure:
            raise CheckFailed(f"{name}: {failure}") from None
        end_on_esc(dosbox, credits, name)
    finally:
        dosbox.stop()
    return f"{name}: the screenshot is the emulated PC's picture, all {pixels} pixels, and Esc ends it"


# What a pages file that cannot be had gives: (the command, a file it finds on the drive as
# (name, what it holds, made from a good file's bytes; None for a folder) or None, the one line
# it prints). Every one ends with exit code 2.
PAGES_FILE_FAULTS = [
    ("GLASS NONE.BIN", None, "glasspane: NONE.BIN: cannot be opened (file not found)"),
    ("GLASS X:\\NONE.BIN", None, "glasspane: X:\\NONE.BIN: cannot be opened (path not found)"),
    ("GLASS SHORT.BIN", ("SHORT.BIN", lambda good: good[:-1]),
     "glasspane: SHORT.BIN: 39999 bytes, not the 40,000 of five page pictures"),
    ("GLASS EMPTY.BIN", ("EMPTY.BIN", lambda good: b""),
     "glasspane: EMPTY.BIN: 0 bytes, not the 40,000 of five page pictures"),
    ("GLASS LONG.BIN", ("LONG.BIN", lambda good: good + b"\0"),
     "glasspane: LONG.BIN: 40001 bytes, not the 40,000 of five page pictures"),
    ("GLASS HUGE.BIN", ("HUGE.BIN", lambda good: good * 2),
     "glasspane: HUGE.BIN: 80000 bytes, not the 40,000 of five page pictures"),
    ("GLASS FOLDER", ("FOLDER", None), "glasspane: FOLDER: cannot be opened (access denied)"),
    # A device's reads could wait for keys (CON) or never end.
    ("GLASS NUL", None, "glasspane: NUL: a device, not a page pictures file of 40,000 bytes"),
    ("GLASS CON", None, "glasspane: CON: a device, not a page pictures file of 40,000 bytes"),
    # Lettering is drawn one row lower and one column further right: nothing there would be seen.
    ("GLASS ROW.BIN", ("ROW.BIN", lambda good: set_bit(good, 2, 199, 100)),
     "glasspane: ROW.BIN: picture 3 of 5 has lettering in its last row, which must stay blank"),
    ("GLASS COLUMN.BIN", ("COLUMN.BIN", lambda good: set_bit(good, 4, 50, 319)),
     "glasspane: COLUMN.BIN: picture 5 of 5 has lettering in its last column, which must stay blank"),
    # The line is written whole: a "$" ends no text here.
    ("GLASS A$B.BIN", None, "glasspane: A$B.BIN: cannot be opened (file not found)"),
    ("GLASS WORDS.BIN MORE", None, "usage: GLASS [PAGES]"),
    ("GLASSTST 12:00:00.00 10 0 SHORT.BIN", None,
     "glasspane: SHORT.BIN: 39999 bytes, not the 40,000 of five page pictures"),
]


# GLASS /? says how to use it, and ends with exit code 0.
GLASS_USAGE = (b"usage: GLASS [PAGES]\r\n"
               b"The glasspane display until Esc; PAGES is a page pictures file of\r\n"
               b"40,000 bytes, your own words as glasspane-pages sets them.\r\n")


def set_bit(pages, picture, row, column):
    changed = bytearray(pages)
    changed[picture * 8000 + row * 40 + column // 8] |= 0x80 >> (column % 8)
    return bytes(changed)


def pages_file_faults(args, work):
    """Every way a pages file cannot be had, in one DOSBox run without a window."""
    dosbox = DosBox(args, work)
    words = own_words(args, work, dosbox.drive)
    if words is None:
        raise CheckFailed("pages-file-faults needs --text, for a good file to spoil")
    good = words.read_bytes()
    for _, made, _ in PAGES_FILE_FAULTS:
        if made is not None:
            name, content = made
            if content is None:
                (dosbox.drive / name).mkdir()
            else:
                (dosbox.drive / name).write_bytes(content(good))
    # Then, with LOADFIX holding 500 KiB below the program, too little memory: the file is read
    # before the memory test, so a bad one is still refused as bad input and a good one is read
    # and leads to the memory exit.
    memory = snapshot(args, work, "--console", "memory").read_bytes()
    cases = [(command, (line + "\r\n").encode(), "2") for command, _, line in PAGES_FILE_FAULTS]
    cases.append(("GLASS /?", GLASS_USAGE, "0"))
    short = next(text for command, text, _ in cases if command == "GLASS SHORT.BIN")
    short_of_memory = [("GLASS SHORT.BIN", short, "2"), ("GLASS WORDS.BIN", memory, "1")]
    lines = [line for n, (command, _, _) in enumerate(cases, 1) for line in dosbox.run_lines(command, n)]
    lines.append("loadfix -500 > NUL")
    lines += [line for n, (command, _, _) in enumerate(short_of_memory, len(cases) + 1)
              for line in dosbox.run_lines(command, n)]
    dosbox.configure("max")
    dosbox.write_batch(lines)
    dosbox.start(120, headless=True)
    dosbox.wait()
    for n, (command, text, code) in enumerate(cases + short_of_memory, 1):
        what = f"{command}{' under LOADFIX' if n > len(cases) else ''}"
        same_text(dosbox.output(n), text, what)
        if dosbox.exit_code(n) != code:
            raise CheckFailed(f"{what}: exit code '{dosbox.exit_code(n)}', expected {code}")
    return (f"{len(cases) - 1} pages files that cannot be had: one line each and exit code 2; GLASS /? "
            f"its usage and exit code 0; under LOADFIX a short file still so, a good one the memory exit")


def frame_rate(args, work):
    """The frame rate at a fixed cycle count (60000 unless one is given): a figure, not a pass or
    fail."""
    cycles = int(args.cycles)
    dosbox = DosBox(args, work)
    dosbox.configure(cycles)
    dosbox.batch("GLASSFPS 300")
    dosbox.start(240, headless=True)
    dosbox.wait()
    fields = dosbox.output().split()
    if dosbox.exit_code() != "0" or len(fields) < 4 or not fields[0].isdigit() or not fields[3].isdigit() \
            or int(fields[3]) == 0:
        raise CheckFailed(f"GLASSFPS.COM did not report its passes: exit code '{dosbox.exit_code()}', "
                          f"output {dosbox.output()!r}")
    passes, hundredths = int(fields[0]), int(fields[3])
    tenths = passes * 1000 // hundredths
    return (f"frame rate in DOSBox at {cycles} cycles: {passes} passes in {hundredths} hundredths, "
            f"{tenths // 10}.{tenths % 10} passes a second")


# --- Bochs --------------------------------------------------------------------------------------

def bochs(args, work):
    """GLASS.COM booted under Bochs from a floppy with apps/dos/bochs/mini_dos.S, which faults on
    an offset past a real-mode segment's limit. Loaded at the highest segment at which its memory
    fits (delta 0) it runs past a page switch without a fault and ends on Esc with the credits;
    one paragraph higher (delta 1) it takes the memory exit."""
    program = Path(args.programs) / "GLASS.COM"
    delta = int(args.load_delta)
    if delta == 0:
        wanted, code = snapshot(args, work, "--console", "esc").read_bytes(), "00"
    else:
        wanted, code = snapshot(args, work, "--console", "memory").read_bytes(), "01"
    # One floppy: the boot sector and the stand-in for DOS, the program behind it. Esc from
    # 12 seconds of the run on: past the first page switch.
    obj, elf, image = work / "mini_dos.o", work / "mini_dos.elf", work / "floppy.img"
    steps = [
        [args.cc, "-m16", "-march=i386", "-c", f"-DCOM_BYTES={program.stat().st_size}",
         f"-DLOAD_DELTA={delta}", "-DESC_TICK=220", f"-I{args.source_include}", "-Wa,--fatal-warnings",
         args.mini_dos, "-o", str(obj)],
        [args.ld, "-m", "elf_i386", "-nostdlib", "-static", "-Ttext", "0x7c00", "-e", "_start",
         "--no-warn-rwx-segments", "-o", str(elf), str(obj)],
        [args.objcopy, "-O", "binary", "-j", ".text", str(elf), str(image)],
    ]
    for step in steps:
        result = subprocess.run(step, capture_output=True, text=True)
        if result.returncode != 0:
            raise CheckFailed(f"the Bochs floppy did not build: {result.stderr.strip()}")
    with open(image, "ab") as floppy:
        floppy.write(program.read_bytes())
        floppy.truncate(1474560)
    # Emulated time follows the instruction count (10 million a second), so a run is the same on
    # a loaded machine, only slower. The program's texts and exit code reach port E9h; Bochs
    # draws into the fixture's display.
    (work / "bochsrc").write_text(
        f"megs: 4\nromimage: file=/usr/share/bochs/BIOS-bochs-latest\n"
        f"vgaromimage: file=/usr/share/vgabios/vgabios.bin\n"
        f"floppya: 1_44={image}, status=inserted\nboot: floppy\ndisplay_library: x\n"
        f"clock: sync=none, time0=43200\ncpu: ips=10000000\nport_e9_hack: enabled=1\n"
        f"log: {work / 'bochs.log'}\npanic: action=fatal\nerror: action=report\n"
        f"info: action=ignore\ndebug: action=ignore\nmouse: enabled=0\n")
    # Debian's Bochs starts in its debugger: tell it to carry on.
    (work / "commands").write_text("c\nquit\n")
    use_display(args)
    with open(work / "bochs.out", "wb") as out, open(work / "bochs.err", "wb") as err:
        subprocess.run(["timeout", "600", "bochs", "-q", "-f", str(work / "bochsrc"),
                        "-rc", str(work / "commands")], stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    out = (work / "bochs.out").read_bytes()
    where = f"GLASS.COM under Bochs at load delta {delta}"
    if b"<<fault" in out:
        fault = out[out.index(b"<<fault"):].split(b">>")[0].decode(errors="replace")
        raise CheckFailed(f"{where}: {fault}>> (a processor fault)")
    if f"<<exit {code}>>".encode() not in out or b"<<start>>" not in out:
        marks = [part.split(b">>")[0] for part in out.split(b"<<")[1:]]
        last = marks[-1].decode(errors="replace") if marks else "nothing"
        raise CheckFailed(f"{where}: no exit with code {code}; the last mark is <<{last}>>")
    text = out.split(b"<<start>>", 1)[1].rsplit(b"<<exit ", 1)[0]
    same_text(text, wanted, where)
    if delta == 0:
        return f"{where}: the highest segment that fits; it runs past a page switch and ends on Esc"
    return f"{where}: one paragraph higher than fits; the memory message and exit code 1"


def cycle_count(word):
    if not word.isdigit() or not 1000 <= int(word) <= 1000000:
        raise argparse.ArgumentTypeError(f"{word!r}: a cycle count is a whole number 1000..1000000")
    return word


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--state", help="the display fixture's folder (display number, pid)")
    parser.add_argument("--programs", help="the folder of GLASS.COM, GLASSTST.COM and GLASSFPS.COM")
    parser.add_argument("--snapshot", help="the glasspane-snapshot tool")
    parser.add_argument("--work", help="a scratch folder, made empty for the check")
    parser.add_argument("--output", help="where a differing screenshot is left for a person")
    parser.add_argument("--mini-dos", help="the Bochs stand-in for DOS (mini_dos.S)")
    parser.add_argument("--source-include", help="the project's src/, for the stand-in's includes")
    parser.add_argument("--pages-tool", help="glasspane-pages, which makes the --text words' pages file")
    parser.add_argument("--text", action="append", help="a page's text, for a check with your own words")
    parser.add_argument("--cc", default="cc")
    parser.add_argument("--ld", default="ld")
    parser.add_argument("--objcopy", default="objcopy")
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("xvfb-start")
    commands.add_parser("xvfb-stop")
    commands.add_parser("memory-exit")
    commands.add_parser("esc-exit")
    held_parser = commands.add_parser("held-pass")
    held_parser.add_argument("start")
    held_parser.add_argument("fps")
    held_parser.add_argument("held_pass")
    rate_parser = commands.add_parser("frame-rate")
    rate_parser.add_argument("cycles", nargs="?", default="60000", type=cycle_count)
    commands.add_parser("pages-file-faults")
    bochs_parser = commands.add_parser("bochs")
    bochs_parser.add_argument("load_delta", choices=["0", "1"])
    args = parser.parse_args()

    fixtures = {"xvfb-start": xvfb_start, "xvfb-stop": xvfb_stop}
    checks = {"memory-exit": memory_exit, "esc-exit": esc_exit, "held-pass": held_pass,
              "frame-rate": frame_rate, "pages-file-faults": pages_file_faults, "bochs": bochs}
    try:
        if args.command in fixtures:
            if not args.state:
                parser.error("--state is needed")
            say(fixtures[args.command](args))
            return PASSED
        if not (args.work and args.programs and args.snapshot):
            parser.error("--work, --programs and --snapshot are needed")
        work = Path(args.work)
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        say(checks[args.command](args, work))
        shutil.rmtree(work, ignore_errors=True)
        return PASSED
    except CheckFailed as failure:
        say(f"FAIL: {failure}")
        return FAILED


if __name__ == "__main__":
    sys.exit(main())
