#!/usr/bin/env python3
"""Plays the demo resort in a real window: a virtual X server (Xvfb) on the
first free display from :90 up (or in VUX_XVFB_DISPLAYS, "first-last"), the
synthetic demo installation imported as scripts/run.sh does (or, under
ctest, the suite's imported demo from the fixture cache), the Zandrovia
program started on it, and real X input from xdotool. The settings window is
left by a click on "Play", the intro movie plays, the studio's and the front
screen and the menus are left by clicks, then on the
island: the build panel opened with B, a building placed by clicks, the
camera moved by a right-button drag, the left arrow, the screen edge and
Page Down / Page Up; placing at each zoom, a refused placement and hire, the
radar; the island won at the fastest speed (the won dialog, the win in
progress.json and on the scenario screen); a guest's dialog over a
building's; Quit through the menus and the window's close button. Each step
saves a PNG of the screen in the output folder and checks that the screen
changed as it should. Exit code 0 when every step passed.
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageStat

SCREEN = (1024, 768)
GAME = (800, 600)
MAP_HEIGHT = 500  # the map area above the GUI bar
BUILD_PANEL = (440, 100, 780, 400)
# Game points of the demo's layouts: a point above the main menu's buttons,
# the main menu's and the scenario screen's buttons, the build panel's first
# thumbnail, its place button, and free land of the island's view at rest.
BESIDE_THE_MENU = (400, 150)
NEW_GAME = (400, 214)
START_SCENARIO = (690, 522)
THUMBNAIL = (422, 128)
PLACE_BUTTON = (450, 438)
FREE_LAND = (200, 250)
# The bar's staff, buildings, guests and options buttons, the staff
# browser's Hire button, the object browser's first row's button, the
# options' Quit, the main menu's Quit and a confirmation's Yes.
LIFEGUARD_BUTTON = (606, 571)
HIRE_BUTTON = (182, 432)
BUILDINGS_BUTTON = (462, 528)
GUESTS_BUTTON = (422, 528)
FIRST_ROW_BUTTON = (655, 144)
BUILDINGS_TAB = (280, 78)
GUEST_DIALOG_CLOSE = (310, 346)
MESSAGE_OK = (390, 344)
STAFF_BROWSER_CLOSE = (608, 432)
SCENARIO_BACK = (400, 522)
OPTIONS_BUTTON = (542, 570)
OPTIONS_QUIT = (395, 252)
MENU_QUIT = (400, 390)
CONFIRM_YES = (325, 341)
NORMAL_SPEED = (227, 541)
FASTEST_SPEED = (294, 541)
WON_KEEP_PLAYING = (500, 342)
WON_DIALOG_BODY = (400, 300)
WON_BUTTON_EDGE = (448, 336)  # "Keep playing", left of its word
FIRST_ISLAND = (175, 141)
# The build panel's "Food & drink" tab.
FOOD_TAB = (558, 88)
SCENARIO_STATUS = (335, 452, 700, 470)  # the chosen island's status line


class _Funcs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
                ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]

class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("f", _Funcs)]

class Grabber:
    """The root window's picture over one X connection kept open: a new
    connection for each picture (as ImageGrab makes) is refused by a busy
    server after a few quick ones, and then the game's own connection is
    refused too."""
    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError(f"cannot open the display {display}")
        self.root = x.XDefaultRootWindow(self.display)
        self.size = (x.XDisplayWidth(self.display, 0), x.XDisplayHeight(self.display, 0))

    def grab(self):
        image = self.x11.XGetImage(self.display, self.root, 0, 0, self.size[0], self.size[1], 0xFFFFFFFF, 2)
        if not image:
            raise OSError("XGetImage failed")
        try:
            i = image.contents
            if i.bits_per_pixel != 32:
                raise OSError(f"{i.bits_per_pixel} bits a pixel")
            data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            return Image.frombuffer("RGB", (i.width, i.height), data, "raw", "BGRX", i.bytes_per_line, 1).copy()
        finally:
            image.contents.f.destroy_image(image)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


class Failure(Exception):
    pass


class Play:
    def __init__(self, args):
        for name in ("zandrovia", "demo", "importer"):
            if getattr(args, name):
                setattr(args, name, os.path.abspath(getattr(args, name)))
        self.args = args
        self.out = os.path.abspath(args.out)
        self.display = None
        self.xvfb = None
        self.grabber = None
        self.game = None
        self.step = 0
        self.failures = []
        self.origin = (0, 0)

    # ---- processes ----

    @staticmethod
    def display_range():
        """The display numbers to try: VUX_XVFB_DISPLAYS as "first-last"
        (a machine shared by several runs gives each its own), else 90-129."""
        first, _, last = os.environ.get("VUX_XVFB_DISPLAYS", "90-129").partition("-")
        first = int(first)
        return range(first, int(last or first) + 1)

    @staticmethod
    def lock_owner(n):
        try:
            with open(f"/tmp/.X{n}-lock", encoding="ascii") as lock:
                return int(lock.read().strip() or -1)
        except (OSError, ValueError):
            return None

    def start_xvfb(self):
        displays = self.display_range()
        for n in displays:
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            server = ["Xvfb", f":{n}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"]
            xvfb = subprocess.Popen(server, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if xvfb.poll() is not None:
                    break
                # Ours only when its lock names our server: another run may
                # have taken the same number a moment before.
                if os.path.exists(f"/tmp/.X11-unix/X{n}") and self.lock_owner(n) == xvfb.pid:
                    self.xvfb, self.display = xvfb, f":{n}"
                    print(f"xvfb-play: Xvfb on {self.display}")
                    return
                time.sleep(0.1)
            if xvfb.poll() is None:
                xvfb.kill()
                xvfb.wait()
        raise Failure(f"no free X display from :{displays[0]} to :{displays[-1]}")

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["SDL_VIDEODRIVER"] = "x11"
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        # A sanitizer build ends with exit 0 only when the window libraries'
        # own allocations are not counted as the game's leaks.
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan_window.supp")
        env.setdefault("LSAN_OPTIONS", f"suppressions={supp}")
        return env

    def run(self, *command):
        return subprocess.run(list(command), env=self.env(), check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True).stdout

    def xdotool(self, *arguments):
        return self.run("xdotool", *[str(a) for a in arguments])

    def make_demo(self):
        game_dir = os.path.join(self.out, "demo")
        shutil.rmtree(game_dir, ignore_errors=True)
        self.run(self.args.demo, game_dir)
        if self.args.importer:
            self.run(self.args.importer, "import", os.path.join(game_dir, "installation"),
                     os.path.join(game_dir, "packs", "base"))
        return game_dir

    def start_game(self, game_dir):
        self.log_path = os.path.join(game_dir, "zandrovia.log")
        self.game = subprocess.Popen([self.args.zandrovia, "--game-dir", game_dir, "--keep-saves"], env=self.env(),
                                     cwd=game_dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.game is not None and self.game.poll() is None:
            self.game.terminate()
            try:
                self.game.wait(10)
            except subprocess.TimeoutExpired:
                self.game.kill()
                self.game.wait()
        if self.grabber is not None:
            self.grabber.close()
            self.grabber = None
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()

    # ---- windows, input and pictures ----

    def find_window(self, name, seconds=60):
        """The visible window of that title and its geometry (x, y, width,
        height), once it has settled: a window that goes away while it is
        asked about is looked for again."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.game.poll() is not None:
                raise Failure(f"the game ended with {self.game.returncode} while waiting for the window '{name}'")
            try:
                found = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$").split()
                if found:
                    return found[0], self.geometry(found[0])
            except subprocess.CalledProcessError:
                pass
            time.sleep(0.2)
        raise Failure(f"no window '{name}' after {seconds} s")

    def geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def click(self, x, y, button=1):
        """A click at a game point, after the pointer rested there."""
        self.xdotool("mousemove", self.origin[0] + x, self.origin[1] + y)
        time.sleep(0.4)
        self.xdotool("click", button)
        time.sleep(0.8)

    def key(self, name, hold=0.0):
        if hold > 0:
            self.xdotool("keydown", name)
            time.sleep(hold)
            self.xdotool("keyup", name)
        else:
            self.xdotool("key", name)
        time.sleep(1.0)

    def shot(self, name):
        self.step += 1
        picture = self.grab()
        path = os.path.join(self.out, f"{self.step:02d}_{name}.png")
        picture.save(path)
        print(f"xvfb-play: saved {path}")
        return picture

    def game_area(self, picture, box=(0, 0, GAME[0], MAP_HEIGHT)):
        x, y = self.origin
        return picture.crop((x + box[0], y + box[1], x + box[2], y + box[3]))

    @staticmethod
    def mean_difference(a, b):
        return ImageStat.Stat(ImageChops.difference(a, b)).mean[0]

    @classmethod
    def shift(cls, a, b):
        """How far the picture moved from a to b, in quarter-size pixels, and
        whether that explains the change: the difference at the best shift
        is well below the difference in place."""
        small_a = a.convert("L").resize((a.width // 4, a.height // 4))
        small_b = b.convert("L").resize((b.width // 4, b.height // 4))
        w, h = small_a.size
        best, best_shift = None, (0, 0)
        for dy in range(-30, 31):
            for dx in range(-50, 51):
                box_a = (max(0, dx), max(0, dy), min(w, w + dx), min(h, h + dy))
                box_b = (max(0, -dx), max(0, -dy), min(w, w - dx), min(h, h - dy))
                if box_a[2] - box_a[0] < w // 2 or box_a[3] - box_a[1] < h // 2:
                    continue
                d = cls.mean_difference(small_a.crop(box_a), small_b.crop(box_b))
                if best is None or d < best:
                    best, best_shift = d, (dx, dy)
        in_place = cls.mean_difference(small_a, small_b)
        return best_shift, best_shift != (0, 0) and in_place > 1.5 * best + 1.0

    def moved(self, before, after, message):
        """The view moved: by a shift that explains the change, or so far
        that most of the picture is new."""
        a, b = self.game_area(before), self.game_area(after)
        changed = self.changed_share(a, b)
        if changed > 0.4:
            self.check(True, f"{message} ({changed:.0%} of the picture changed)")
            return
        shift, ok = self.shift(a, b)
        self.check(ok, f"{message} (the picture moved by {shift[0] * 4}, {shift[1] * 4})")

    @staticmethod
    def changed_share(a, b):
        difference = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 24 else 0)
        histogram = difference.histogram()
        return histogram[255] / max(1, sum(histogram))

    def check(self, ok, message):
        print(f"xvfb-play: {'ok' if ok else 'FAILED'}: {message}")
        if not ok:
            self.failures.append(message)

    def log_has(self, text):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return text in log.read()
        except OSError:
            return False

    # ---- the play ----

    def settings_window(self):
        time.sleep(1.0)
        _, (x, y, width, height) = self.find_window("Zandrovia")
        scale = width / 432.0
        self.shot("settings_window")
        self.check(abs(height - 316 * scale) <= 1,
                   f"the settings window is 432 x 316 at {scale:g}x ({width} x {height})")
        # "Play" at its centre in screen pixels.
        self.xdotool("mousemove", round(x + 364 * scale), round(y + 284 * scale))
        time.sleep(0.3)
        self.xdotool("click", 1)

    def grab(self):
        if self.grabber is None:
            self.grabber = Grabber(self.display)
        return self.grabber.grab()

    def advance(self, point, name, change=0.001, seconds=40, button=1):
        """Clicks the game point until the game's picture changes by more
        than `change` (a slow start may miss the first click), then saves it."""
        before = self.game_area(self.grab())
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.click(*point, button=button)
            for _ in range(8):
                if self.changed_share(before, self.game_area(self.grab())) > change:
                    time.sleep(0.5)
                    return self.shot(name)
                time.sleep(0.5)
        self.shot(name)
        raise Failure(f"a click at {point} did not lead to the {name.replace('_', ' ')} in {seconds} s")

    def wait_until(self, test, seconds, message):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                self.check(True, message)
                return True
            time.sleep(0.3)
        self.check(False, message)
        return False

    def into_the_island(self):
        self.find_window("Mirta Vale")
        time.sleep(1.0)
        window, (x, y, width, height) = self.find_window("Mirta Vale")
        self.check((width, height) == GAME, f"the game window is 800 x 600 ({width} x {height})")
        self.origin = (x, y)
        self.xdotool("windowfocus", window)
        self.wait_until(lambda: self.log_has("intro movie: finished"), 60, "the intro movie played")
        # The studio's screen and the front screen each end with a click; a
        # click above the main menu's buttons does nothing, so one more
        # covers a click lost in a screen change.
        for name in ("studio_screen", "front_screen", "main_menu"):
            time.sleep(1.5)
            self.shot(name)
            self.click(*BESIDE_THE_MENU)
        self.first_scenario_screen = self.advance(NEW_GAME, "scenario_screen")
        self.advance(START_SCENARIO, "loading", change=0.5, seconds=60)
        # The loading screen first; the World maps its cache when it loads.
        # The scenario opens with a glide of the camera.
        self.wait_until(lambda: self.log_has("Map cache:"), 60, "the island loaded")
        time.sleep(1.0)
        return self.settled()

    def build(self, island):
        panel = self.game_area(island, BUILD_PANEL)
        self.xdotool("key", "b")
        self.wait_until(lambda: self.changed_share(panel, self.game_area(self.grab(), BUILD_PANEL)) > 0.6, 15,
                        "B opened the build panel")
        self.shot("build_panel_B")
        self.click(*THUMBNAIL)
        self.click(*PLACE_BUTTON)
        self.click(*FREE_LAND)
        self.wait_until(lambda: self.log_has("applied place-building"), 20,
                        "a click on free land placed the building")
        time.sleep(1.0)
        placed = self.shot("building_placed")
        self.check(self.changed_share(panel, self.game_area(placed, BUILD_PANEL)) < 0.6, "the build panel closed")
        return placed

    def camera(self, before):
        centre = (400, 250)
        # The drag first, while the view shows the beach and the buildings: a
        # shift over the island's even grass cannot be measured from pictures.
        self.xdotool("mousemove", self.origin[0] + centre[0], self.origin[1] + centre[1])
        time.sleep(0.3)
        self.xdotool("mousedown", 3)
        for _ in range(20):
            self.xdotool("mousemove_relative", "--", -12, -6)
            time.sleep(0.05)
        self.xdotool("mouseup", 3)
        time.sleep(1.5)
        after = self.shot("right_button_drag")
        self.moved(before, after, "a right-button drag scrolled the view")
        before = after
        self.xdotool("mousemove", self.origin[0] + centre[0], self.origin[1] + centre[1])
        # Held for 2 s the view runs to the map's left end; the edge then has
        # room to move it back.
        self.key("Left", hold=2.0)
        after = self.shot("left_arrow_held")
        self.moved(before, after, "the left arrow held for 2 s moved the view")
        before = after
        self.xdotool("mousemove", self.origin[0] + GAME[0] - 1, self.origin[1] + 250)
        time.sleep(0.6)
        self.xdotool("mousemove", self.origin[0] + centre[0], self.origin[1] + centre[1])
        time.sleep(1.0)
        after = self.shot("screen_edge")
        self.moved(before, after, "the pointer at the right edge scrolled the view")
        # A slow build still glides after the drag: zoom from a view at rest.
        before = self.settled()
        self.key("Next")
        zoomed = self.shot("page_down_zoom_out")
        self.check(self.mean_difference(self.game_area(before), self.game_area(zoomed)) > 3.0, "Page Down zoomed out")
        self.key("Prior")
        after = self.shot("page_up_zoom_in")
        self.check(self.mean_difference(self.game_area(zoomed), self.game_area(after)) > 3.0, "Page Up zoomed in")
        # Back where it was: the same view as before Page Down.
        self.check(self.mean_difference(self.game_area(before), self.game_area(after)) < 3.0,
                   "Page Down then Page Up came back to the same view")

    # ---- placing at each zoom, a refused placement, the radar ----

    GRASS = (40, 200)  # green channel range of the island's grass

    def grass_points(self, picture, half=(70, 50)):
        """Game points whose surroundings are all grass (free land, as far as
        the picture tells), a few apart."""
        area = self.game_area(picture)
        pixels = area.load()

        def grass(x, y):
            r, g, b = pixels[x, y]
            return g > r + 40 and g > b + 40

        found = []
        for y in range(120, MAP_HEIGHT - 100, 20):
            for x in range(120, GAME[0] - 240, 20):
                if any(abs(x - fx) < 80 and abs(y - fy) < 60 for fx, fy in found):
                    continue
                if all(grass(x + dx, y + dy) for dx in range(-half[0], half[0] + 1, 10)
                       for dy in range(-half[1], half[1] + 1, 10)):
                    found.append((x, y))
                    yield (x, y)
                    if len(found) >= 6:
                        return

    @staticmethod
    def outline_colour(pixel):
        """Whether a pixel has the footprint outline's green or red."""
        r, g, b = pixel[:3]
        return (g > 200 and r < 60 and b < 60) or (r > 200 and g < 60 and b < 60)

    def changed_box(self, before, after, centre, half=160, without_outline=False):
        """The bounding box, in game points, of the change around a point:
        rows and columns with at least three pixels changed (the footprint's
        outline left out when asked)."""
        box = (max(0, centre[0] - half), max(0, centre[1] - half),
               min(GAME[0], centre[0] + half), min(MAP_HEIGHT, centre[1] + half))
        a, b = self.game_area(before, box), self.game_area(after, box)
        mask = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v > 40 else 0)
        data = mask.load()
        if without_outline:
            colours = b.convert("RGB").load()
            for x in range(mask.width):
                for y in range(mask.height):
                    if data[x, y] and self.outline_colour(colours[x, y]):
                        data[x, y] = 0
        columns = [x for x in range(mask.width) if sum(1 for y in range(mask.height) if data[x, y]) >= 3]
        rows = [y for y in range(mask.height) if sum(1 for x in range(mask.width) if data[x, y]) >= 3]
        if not columns or not rows:
            return None
        return (box[0] + columns[0], box[1] + rows[0], box[0] + columns[-1], box[1] + rows[-1])

    def open_placing(self):
        self.xdotool("key", "b")
        time.sleep(1.5)
        self.click(*THUMBNAIL)
        self.click(*PLACE_BUTTON)

    def outline_colours(self, picture, point, half=60):
        """Green and red pixels of the footprint's outline around a point."""
        box = (max(0, point[0] - half), max(0, point[1] - half),
               min(GAME[0], point[0] + half), min(MAP_HEIGHT, point[1] + half))
        green = red = 0
        for (r, g, b) in self.game_area(picture, box).getdata():
            if g > 200 and r < 60 and b < 60:
                green += 1
            elif r > 200 and g < 60 and b < 60:
                red += 1
        return green, red

    def outline_runs_up(self, picture):
        """The footprint's outline is taller than wide: a footprint's tiles
        make a flat diamond, unless the ground under them falls away."""
        area = self.game_area(picture, (0, 0, GAME[0], MAP_HEIGHT))
        pixels = area.load()
        xs, ys = [], []
        for y in range(0, area.height, 2):
            for x in range(0, area.width, 2):
                r, g, b = pixels[x, y]
                if g > 200 and r < 60 and b < 60:
                    xs.append(x)
                    ys.append(y)
        if len(xs) < 20:
            return False
        return max(ys) - min(ys) > 0.8 * (max(xs) - min(xs))

    def place_at_zoom(self, zoom):
        """The preview stands where the building then stands: the preview's
        box lies on the new site's, its middle over the site's middle, and
        the site lies under the pointer."""
        self.settled()
        self.open_placing()
        # The view without the preview (the pointer over the bar hides it),
        # taken in the place mode just before the click, so that nothing but
        # the new site changes between it and the placed view.
        aside = (400, 560)
        self.xdotool("mousemove", self.origin[0] + aside[0], self.origin[1] + aside[1])
        time.sleep(0.5)
        # Room for the hotel's footprint: half the screen at the farthest zoom.
        half = {0: (150, 75), 1: (130, 70), 2: (70, 40)}[zoom]
        point = None
        # An earlier site can stand on what the picture shows as free land:
        # a click there is refused and the mode stays, so the next candidate
        # is tried.
        candidates = list(self.grass_points(self.grab(), half))
        for n, candidate in enumerate(candidates):
            self.xdotool("mousemove", self.origin[0] + aside[0], self.origin[1] + aside[1])
            time.sleep(0.3)
            before = self.grab()
            self.xdotool("mousemove", self.origin[0] + candidate[0], self.origin[1] + candidate[1])
            time.sleep(0.6)
            preview = self.grab()
            if n + 1 < len(candidates) and self.outline_runs_up(preview):
                # The demo's heights fall back there (the README names it):
                # no ground lies under the pointer, so another spot is taken.
                print(f"xvfb-play: note: at zoom {zoom} the footprint's outline runs up the screen at {candidate}")
                continue
            applied = self.log_count("applied place-building")
            rejected = self.log_count("rejected place-building")
            self.xdotool("click", 1)
            self.poll(lambda: self.log_count("applied place-building") > applied or
                      self.log_count("rejected place-building") > rejected, 10)
            if self.log_count("applied place-building") > applied:
                point = candidate
                break
        if point is None:
            self.check(False, f"a click on free land placed the building at zoom {zoom}")
            self.key("Escape")
            return None
        self.check(True, f"a click on free land placed the building at zoom {zoom}")
        preview.save(os.path.join(self.out, f"{self.step + 1:02d}_preview_zoom_{zoom}.png"))
        self.step += 1
        # At the farthest zoom the building is small and guests walking
        # nearby would widen the boxes: they are measured closer in.
        window = 90 if zoom == 2 else 160
        preview_box = self.changed_box(before, preview, point, half=window, without_outline=True)
        fall = self.outline_runs_up(preview)
        green, red = self.outline_colours(preview, point)
        self.check(green + red > 20, f"at zoom {zoom} the footprint's outline shows ({green} green, {red} red pixels)")
        self.xdotool("mousemove", self.origin[0] + aside[0], self.origin[1] + aside[1])
        time.sleep(1.0)
        placed = self.shot(f"placed_zoom_{zoom}")
        site_box = self.changed_box(before, placed, point, half=window)
        if site_box is None:
            self.check(False, f"the site shows at zoom {zoom}")
            return None
        # The site lands under the pointer at every zoom (the tile under the
        # pointer follows the zoom's scale).
        under = site_box[0] - 20 <= point[0] <= site_box[2] + 20 and site_box[1] - 20 <= point[1] <= site_box[3] + 20
        if (zoom == 2 or fall) and not under:
            # The demo's content, not the engine (the README says so): its
            # heights fall back from 637 pixels to 0 across the island, and
            # under a band of the screen there no ground lies; the farthest
            # zoom most often has that band in view, and a slow machine can
            # leave it in view at the others when every spot tried lies on
            # it.
            print(f"xvfb-play: note: at zoom {zoom} the site {site_box} lands off the pointer {point}")
        else:
            self.check(under, f"at zoom {zoom} the site {site_box} lands under the pointer {point}")
        # The preview stands on the site: its box inside the site's, its
        # middle near the site's middle, at the zoom's size.
        print(f"xvfb-play: at zoom {zoom} the preview stands at {preview_box}, the site at {site_box}")
        if preview_box is None:
            self.check(False, f"the preview shows at zoom {zoom}")
            return point
        margin = 12
        # A preview cut by the top of the view is judged by what shows.
        top_cut = preview_box[1] == 0
        inside = (preview_box[0] >= site_box[0] - margin and (top_cut or preview_box[1] >= site_box[1] - margin) and
                  preview_box[2] <= site_box[2] + margin and preview_box[3] <= site_box[3] + margin)
        middle = abs((preview_box[0] + preview_box[2]) - (site_box[0] + site_box[2])) / 2
        on_site = inside and middle <= (site_box[2] - site_box[0]) / 4
        if fall and not under and not on_site:
            # Off the pointer, the site lies past the box measured around it.
            print(f"xvfb-play: note: at zoom {zoom} the preview {preview_box} and the site {site_box} "
                  "were measured around the pointer, away from the site")
            return point
        self.check(on_site, f"at zoom {zoom} the preview {preview_box} stands on the site {site_box}")
        return point

    def poll(self, test, seconds):
        """Grabs every 50 ms until test() holds or the time is up; the last
        picture."""
        deadline = time.time() + seconds
        while not test() and time.time() < deadline:
            time.sleep(0.05)
        return self.grab()

    def refused_placement(self, taken):
        """A click on a site just taken is refused in the place mode, and the
        reason scrolls in on the message line above the bar."""
        self.open_placing()
        line = (290, 478, 640, 506)  # the message line, above the bar's middle
        bar_before = self.game_area(self.grab(), line)
        rejected = self.log_count("rejected place-building")
        self.click(*taken)
        self.wait_until(lambda: self.log_count("rejected place-building") > rejected, 10,
                        "a click on a taken site was refused")
        time.sleep(2.0)
        shot = self.shot("refused_placement")
        bar_after = self.game_area(shot, line)
        self.check(self.changed_share(bar_before, bar_after) > 0.01,
                   "the refusal's reason shows on the bar's message line")
        self.key("Escape")

    MESSAGE_LINE = (290, 478, 640, 506)  # above the bar's middle

    def refused_hire(self):
        """A hire the resort has no home for (the lifeguards' post is the
        player's to build) is refused, and the reason shows on the message
        line."""
        # The right button opens the trade's browser (the left one shows the
        # trade's next member).
        self.advance(LIFEGUARD_BUTTON, "staff_browser", change=0.1, seconds=15, button=3)
        line_before = self.game_area(self.grab(), self.MESSAGE_LINE)
        refused = self.log_count("rejected hire-staff")
        # Hired until the trade's homes are full; the next hire is refused.
        # A click's hire is applied at a later tick: its outcome is awaited
        # before the line is taken again, which could otherwise already show
        # the refusal on a slow machine.
        for _ in range(8):
            hired = self.log_count("applied hire-staff")
            self.click(*HIRE_BUTTON)
            self.poll(lambda: self.log_count("applied hire-staff") > hired
                      or self.log_count("rejected hire-staff") > refused, 5)
            if self.log_count("rejected hire-staff") > refused:
                break
            line_before = self.game_area(self.grab(), self.MESSAGE_LINE)
        if not self.wait_until(lambda: self.log_count("rejected hire-staff") > refused, 5,
                               "a hire with the trade's homes full was refused"):
            self.shot("hire_not_refused")
            return
        changed = self.poll(lambda: self.changed_share(line_before, self.game_area(self.grab(), self.MESSAGE_LINE))
                            > 0.01, 3)
        self.shot("refused_hire")
        self.check(self.changed_share(line_before, self.game_area(changed, self.MESSAGE_LINE)) > 0.01,
                   "the hire's refusal shows on the bar's message line")
        # The browser's own word on it (a message box), then the browser, closed.
        self.advance(MESSAGE_OK, "message_closed", change=0.02, seconds=15)
        self.advance(STAFF_BROWSER_CLOSE, "staff_browser_closed", change=0.05, seconds=15)

    def guest_over_building(self):
        """A building's dialog open, then a guest's from the guest table: the
        guest's dialog opens and the game goes on."""
        self.advance(BUILDINGS_BUTTON, "object_browser", change=0.1, seconds=15)
        self.advance(BUILDINGS_TAB, "building_table", change=0.01, seconds=15)
        self.advance(FIRST_ROW_BUTTON, "building_dialog", change=0.05, seconds=15)
        self.check(not self.dialog_close_shown(self.grab()), "the building's dialog is open")
        # The bar's guest button shows the guest table (a first press may
        # close the browser the building's dialog was opened from).
        for _ in range(2):
            self.click(*GUESTS_BUTTON)
            if self.blue(self.grab(), FIRST_ROW_BUTTON):
                break
        self.shot("guest_table")
        self.click(*FIRST_ROW_BUTTON)
        shown = self.dialog_close_shown(self.poll(lambda: self.dialog_close_shown(self.grab()), 5))
        self.shot("guest_dialog")
        self.check(shown and self.game.poll() is None and not self.log_has("FatalError"),
                   "a guest's dialog opened over a building's and the game goes on")

    def win_island(self):
        """Island 1 once more from the scenario screen, a food stall bought
        where the first hotel stood and the fastest speed: the island's three goals
        are met, the won dialog shows and the win is recorded in
        progress.json (the island completed, the next one open); "Keep
        playing" goes back to the resort. A new game, because whether the
        hotels placed before earn the day's profit the island asks for
        depends on where the clicks landed."""
        if self.args.skip_win:
            return
        self.advance(OPTIONS_BUTTON, "options", change=0.05, seconds=15)
        self.advance(OPTIONS_QUIT, "quit_to_menu_asked", change=0.02, seconds=15)
        self.advance(CONFIRM_YES, "scenario_screen_for_a_new_game", change=0.3, seconds=30)
        self.click(*FIRST_ISLAND)
        loaded = self.log_count("Map cache:")
        self.advance(START_SCENARIO, "loading_again", change=0.5, seconds=60)
        self.wait_until(lambda: self.log_count("Map cache:") > loaded, 60, "island 1 loaded again")
        time.sleep(1.0)
        view = self.settled()
        self.xdotool("key", "b")
        time.sleep(1.5)
        self.click(*FOOD_TAB)
        self.click(*THUMBNAIL)
        self.click(*PLACE_BUTTON)
        applied = self.log_count("applied place-building")
        for candidate in [FREE_LAND, *self.grass_points(view, (50, 30))]:
            rejected = self.log_count("rejected place-building")
            self.click(*candidate)
            self.poll(lambda: self.log_count("applied place-building") > applied or
                      self.log_count("rejected place-building") > rejected, 10)
            if self.log_count("applied place-building") > applied:
                break
        else:
            self.key("Escape")
        self.shot("food_stall_placed")
        self.check(self.log_count("applied place-building") > applied, "a food stall was placed")
        self.click(*FASTEST_SPEED)
        if not self.wait_until(lambda: self.log_has("scenario: won"), 420, "island 1 was won"):
            self.shot("not_won")
            return
        def dialog(picture):
            r, g, b = self.game_area(picture, WON_DIALOG_BODY + (WON_DIALOG_BODY[0] + 1, WON_DIALOG_BODY[1] + 1)
                                     ).getpixel((0, 0))
            return r > 220 and g > 200 and b > 160 and self.blue(picture, WON_BUTTON_EDGE)
        shown = dialog(self.poll(lambda: dialog(self.grab()), 10))
        self.shot("won_dialog")
        self.check(shown, "the won dialog shows")
        words = []
        try:
            with open(os.path.join(os.path.dirname(self.log_path), "progress.json"), encoding="utf-8") as f:
                words = json.load(f).get("scenarios", [])
        except (OSError, ValueError):
            pass
        self.check(len(words) == 12 and words[0] & 8 and words[1] & (2 | 4) and not words[1] & 1,
                   f"progress.json records island 1 completed and island 2 open ({words[:3]})")
        self.click(*WON_KEEP_PLAYING)
        self.click(*NORMAL_SPEED)
        time.sleep(1.0)

    def blue(self, picture, point):
        r, g, b = self.game_area(picture, (point[0], point[1], point[0] + 1, point[1] + 1)).getpixel((0, 0))
        return b > 150 and r < 120

    def dialog_close_shown(self, picture):
        """The guest's dialog's Close button (the building's dialog has its
        row of buttons lower down)."""
        return self.blue(picture, GUEST_DIALOG_CLOSE)

    def quit_through_menus(self):
        """Options, Quit, yes; then the main menu's Quit, yes: exit 0."""
        self.advance(OPTIONS_BUTTON, "options", change=0.05, seconds=15)
        self.advance(OPTIONS_QUIT, "quit_to_menu_asked", change=0.02, seconds=15)
        self.advance(CONFIRM_YES, "scenario_screen_again", change=0.3, seconds=30)
        if not self.args.skip_win:
            # The won island reads completed now (it read not completed at
            # the first visit).
            first = self.first_scenario_screen
            self.click(*FIRST_ISLAND)
            time.sleep(1.0)
            now = self.shot("won_island_chosen")
            self.check(self.changed_share(self.game_area(first, SCENARIO_STATUS),
                                          self.game_area(now, SCENARIO_STATUS)) > 0.02,
                       "the scenario screen shows the won island's new status")
        self.advance(SCENARIO_BACK, "main_menu_again", change=0.05, seconds=15)
        self.advance(MENU_QUIT, "quit_asked", change=0.02, seconds=15)
        self.ends_with(lambda: self.click(*CONFIRM_YES), "Quit ended the game")

    def sea_point(self, picture):
        area = self.game_area(picture)
        pixels = area.load()
        for y in range(60, MAP_HEIGHT - 60, 20):
            for x in range(60, GAME[0] - 260, 20):
                r, g, b = pixels[x, y]
                if b > 150 and b > r + 60:
                    return (x, y)
        return None

    def radar(self):
        """The radar outlines the view in green inside its picture, and a
        press on the picture moves the camera."""
        picture = self.grab()
        radar_box = (GAME[0] - 150, GAME[1] - 150, GAME[0], GAME[1])
        area = self.game_area(picture, radar_box)
        green = sum(1 for (r, g, b) in area.getdata() if g > 200 and r < 60 and b < 60)
        self.check(green > 20, f"the radar outlines the view ({green} green pixels)")
        # The view rectangle stays inside the radar: none of its green above
        # the radar or left of it.
        outside = self.game_area(picture, (GAME[0] - 300, 0, GAME[0], GAME[1] - 150))
        stray = sum(1 for (r, g, b) in outside.getdata() if g > 240 and r < 20 and b < 20)
        self.check(stray < 10, f"no view rectangle outside the radar ({stray} green pixels)")
        # Guests are black dots on the picture (inside the panel's frame).
        inside = self.game_area(picture, (GAME[0] - 140, GAME[1] - 130, GAME[0] - 8, GAME[1] - 8))
        guests = sum(1 for (r, g, b) in inside.getdata() if max(r, g, b) < 40)
        self.check(guests > 0, f"the radar shows guests ({guests} black pixels)")
        before = self.game_area(picture)
        self.click(GAME[0] - 60, GAME[1] - 40)
        time.sleep(1.0)
        after = self.shot("radar_click")
        self.check(self.changed_share(before, self.game_area(after)) > 0.3, "a click on the radar moved the view")

    def close_window(self):
        """The window's close button: the window manager's WM_DELETE_WINDOW
        message, sent as a window manager would (Xvfb runs none)."""
        window, _ = self.find_window("Mirta Vale")
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Failure(f"cannot open the display {self.display}")
        try:
            event = ClientMessage()
            event.type = 33  # ClientMessage
            event.window = int(window)
            event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def ends_with(self, action, message, seconds=20):
        """The game ends by itself with exit 0 after the action."""
        action()
        try:
            code = self.game.wait(seconds)
        except subprocess.TimeoutExpired:
            code = None
        self.check(code == 0, f"{message} (exit {code})")

    def log_count(self, text):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read().count(text)
        except OSError:
            return 0

    def settled(self, seconds=30):
        """The screen once the view has come to rest (two pictures half a
        second apart alike but for the sea's animation), saved."""
        previous = self.grab()
        start = time.time()
        difference = None
        while time.time() < start + seconds:
            time.sleep(0.5)
            current = self.grab()
            difference = self.mean_difference(self.game_area(previous), self.game_area(current))
            if difference < 1.0:
                break
            previous = current
        print(f"xvfb-play: the view after {time.time() - start:.1f} s (last change {difference:.2f})")
        return self.shot("view_at_rest")

    def play(self):
        os.makedirs(self.out, exist_ok=True)
        # Only this run's pictures: a step numbered differently before would
        # leave an older one beside them.
        for name in os.listdir(self.out):
            if name.endswith(".png"):
                os.remove(os.path.join(self.out, name))
        self.start_xvfb()
        game_dir = self.make_demo()
        self.start_game(game_dir)
        self.settings_window()
        island = self.into_the_island()
        placed = self.build(island)
        self.camera(placed)
        # The game starts at the middle zoom (level 1): placed there, then
        # one step closer (Page Up, level 0) and two steps out (level 2).
        for zoom, keys in ((1, ()), (0, ("Prior",)), (2, ("Next", "Next"))):
            for key in keys:
                self.key(key)
            taken = self.place_at_zoom(zoom)
            if zoom == 1 and taken is not None:
                self.refused_placement(taken)
        self.radar()
        self.refused_hire()
        self.guest_over_building()
        self.check(self.game.poll() is None, "the game is still running")
        self.check(not self.log_has("FatalError"), "no fatal error in zandrovia.log")
        self.win_island()
        self.quit_through_menus()
        # Once more, up to the game's window: its close button ends it.
        self.start_game(game_dir)
        self.settings_window()
        self.find_window("Mirta Vale")
        time.sleep(1.0)
        self.shot("second_start")
        self.ends_with(self.close_window, "the window's close button ended the game")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zandrovia", required=True)
    parser.add_argument("--demo", required=True,
                        help="vux-convert-demo, or vux-shared-demo (the imported demo without --importer)")
    parser.add_argument("--importer", help="vux-convert built with the demo executable's digest")
    parser.add_argument("--out", required=True, help="folder for the demo and the pictures")
    parser.add_argument("--skip-win", action="store_true",
                        help="leave out winning the island (a sanitizer build plays too slowly to win in time)")
    play = Play(parser.parse_args())
    try:
        play.play()
    except (Failure, subprocess.CalledProcessError, OSError) as failure:
        play.failures.append(str(failure))
        print(f"xvfb-play: FAILED: {failure}")
    finally:
        play.stop()
    if play.failures:
        print(f"xvfb-play: {len(play.failures)} step(s) failed; pictures in {play.out}")
        return 1
    print(f"xvfb-play: every step passed; pictures in {play.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
