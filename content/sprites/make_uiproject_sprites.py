#!/usr/bin/env python3
"""Draws the screen sprites of content/sprites/uiproject/ with ImageMagick (convert).

One look throughout: a bright casual palette, thick dark outlines, rounded buttons with a darker lip at the
bottom and a soft highlight at the top. The PNGs and each atlas's atlas.json are committed; run this again
only to change them (README.md lists every sprite and the palette).
"""
import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "uiproject")

# Palette (also in README.md).
INK = "#3b2a20"  # outlines and dark text
WHITE = "#ffffff"
CREAM = "#fff6e0"  # panel body
CREAM_DARK = "#f1dcb0"  # panel inset and shade
WOOD = "#c98a4b"  # panel border
WOOD_DARK = "#7a4a1e"
GREEN = ("#8ee66b", "#4cbf3a", "#2e8a22", "#1f5e17")  # light, base, dark, outline
ORANGE = ("#ffc94d", "#ff9a1f", "#d96f00", "#8a4300")
BLUE = ("#7fd0ff", "#2f9bef", "#1c6cc0", "#0f3f75")
RED = ("#ff8a7a", "#f24b3d", "#c22a1f", "#7a1212")
GREY = ("#e2e2e2", "#b8b8b8", "#8c8c8c", "#555555")
PURPLE = ("#c9a2ff", "#9a5cf0", "#6f35c4", "#3f1a7a")
GOLD = ("#fff08a", "#ffd23f", "#e0a000", "#8a5a00")
CYAN = ("#b8fbff", "#4fe3f0", "#1fb2d6", "#0d6e8a")
SKY = ("#8fd8ff", "#d8f3ff")  # backdrop sky top, bottom
GRASS = ("#7ccf4f", "#4f9e34")
NIGHT = "#1a2233"  # dark overlays
# Weapon tiers (bow_1 ... bow_6): limb colour, limb highlight, trim (tips, grip binding, arrow head), fletching.
BOW_TIERS = [
    ("#c98a4b", "#e0a765", "#7a4a1e", "#f24b3d"),
    ("#8a5a34", "#a8744a", "#9aa3ad", "#2f9bef"),
    ("#3fae7a", "#6fd4a0", "#ffd23f", "#8ee66b"),
    ("#2f7fd0", "#7fd0ff", "#e2e2e2", "#ffffff"),
    ("#d8382c", "#ff8a7a", "#ffd23f", "#ffc94d"),
    ("#f0b820", "#fff08a", "#9a5cf0", "#c9a2ff"),
]

atlases = {}  # atlas name -> {sprite: settings}


def run(args):
    subprocess.run(["convert"] + args, check=True)


def save(atlas, name, args, size, settings=None):
    """Draws one sprite: a transparent canvas of `size` with the ImageMagick arguments applied."""
    folder = os.path.join(ROOT, atlas)
    os.makedirs(folder, exist_ok=True)
    w, h = size
    run(["-size", f"{w}x{h}", "xc:none"] + args +
        ["-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, name)}.png"])
    atlases.setdefault(atlas, {})[name] = settings or {}


def rr(x0, y0, x1, y1, r):
    return ["-draw", f"roundrectangle {x0},{y0} {x1},{y1} {r},{r}"]


def button_layers(w, h, r, pal, lip=None):
    """Outline, dark lip, body and a soft top highlight of a rounded button."""
    light, base, dark, line = pal
    lip = lip if lip is not None else max(6, h // 10)
    o = max(3, min(w, h) // 24)
    return (["-fill", line, "-stroke", "none"] + rr(0, 0, w - 1, h - 1, r) +
            ["-fill", dark] + rr(o, o, w - 1 - o, h - 1 - o, r - o) +
            ["-fill", base] + rr(o, o, w - 1 - o, h - 1 - o - lip, r - o) +
            ["-fill", light] + rr(o + 4, o + 3, w - 1 - o - 4, int((h - lip) * 0.45), max(2, r - o - 4)) +
            ["-fill", "rgba(255,255,255,0.5)"] +
            rr(o + r // 2, o + 6, o + r // 2 + max(8, w // 8), o + 6 + max(4, h // 12), max(2, h // 24)))


def round_layers(d, pal):
    light, base, dark, line = pal
    c = d / 2
    o = max(3, d // 24)
    lip = max(5, d // 14)
    return ["-fill", line, "-draw", f"circle {c},{c} {c},0",
            "-fill", dark, "-draw", f"circle {c},{c} {c},{o}",
            "-fill", base, "-draw", f"circle {c},{c - lip / 2} {c},{o}",
            "-fill", light, "-draw", f"ellipse {c},{d * 0.34} {d * 0.3},{d * 0.17} 0,360",
            "-fill", "rgba(255,255,255,0.55)", "-draw", f"ellipse {d * 0.33},{d * 0.25} {d * 0.08},{d * 0.045} 0,360"]


TMP = tempfile.mkdtemp(prefix="uisprites_")
atexit.register(shutil.rmtree, TMP, True)


def glyph(shapes, outline=INK, o=5, fill=WHITE, size=96, at=(0, 0)):
    """Arguments that lay a glyph over the canvas at `at`: the shapes filled in one colour inside an outline
    grown around their silhouette. Each shape is ("fill", draw) or ("line", width, draw)."""
    draw = []
    for sh in shapes:
        if sh[0] == "fill":
            draw += ["-fill", fill, "-stroke", "none", "-draw", sh[1]]
        else:
            draw += ["-fill", "none", "-stroke", fill, "-strokewidth", str(sh[1]), "-draw", sh[2]]
    path = os.path.join(TMP, f"glyph{len(os.listdir(TMP))}.png")
    run(["-size", f"{size}x{size}", "xc:none"] + draw +
        ["(", "+clone", "-alpha", "extract", "-morphology", "Dilate", f"Disk:{o}", "-background", outline,
         "-alpha", "shape", ")", "+swap", "-compose", "over", "-composite", f"PNG32:{path}"])
    return ["(", path, ")", "-geometry", f"+{at[0]}+{at[1]}", "-compose", "over", "-composite"]


def star_points(cx, cy, ro, ri):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = ro if i % 2 == 0 else ri
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return "polygon " + " ".join(pts)


# ---- shapes shared by several sprites ----

def coin(d):
    c = d / 2
    return ["-fill", GOLD[3], "-draw", f"circle {c},{c} {c},1",
            "-fill", GOLD[2], "-draw", f"circle {c},{c} {c},{d * 0.08}",
            "-fill", GOLD[1], "-draw", f"circle {c},{c - d * 0.03} {c},{d * 0.1}",
            "-fill", GOLD[0], "-draw", f"circle {c},{c - d * 0.03} {c},{d * 0.24}",
            "-fill", GOLD[2], "-draw", f"roundrectangle {c - d * 0.07},{d * 0.3} {c + d * 0.07},{d * 0.66} 4,4",
            "-fill", "rgba(255,255,255,0.7)", "-draw", f"ellipse {d * 0.34},{d * 0.3} {d * 0.07},{d * 0.04} 0,360"]


def diamond(d):
    s = d / 96
    p = lambda pts: " ".join(f"{x * s:.1f},{y * s:.1f}" for x, y in pts)
    return ["-fill", CYAN[3], "-draw", "polygon " + p([(24, 12), (72, 12), (92, 38), (48, 90), (4, 38)]),
            "-fill", CYAN[1], "-draw", "polygon " + p([(28, 18), (68, 18), (84, 38), (48, 80), (12, 38)]),
            "-fill", CYAN[0], "-draw", "polygon " + p([(28, 18), (48, 18), (40, 38), (12, 38)]),
            "-fill", CYAN[2], "-draw", "polygon " + p([(40, 38), (84, 38), (48, 80)]),
            "-fill", "rgba(255,255,255,0.8)", "-draw", "polygon " + p([(50, 18), (68, 18), (58, 38), (42, 38)])]


def star(d, filled):
    c = d / 2
    outer, inner = star_points(c, c * 1.06, d * 0.48, d * 0.2), star_points(c, c * 1.06, d * 0.36, d * 0.15)
    if filled:
        return ["-fill", GOLD[3], "-draw", outer, "-fill", GOLD[1], "-draw", inner,
                "-fill", GOLD[0], "-draw", star_points(c, c * 0.98, d * 0.22, d * 0.09)]
    return ["-fill", GREY[3], "-draw", outer, "-fill", "#d9d2c3", "-draw", inner]


def bulb(d, lit=True):
    s = d / 96
    glass = GOLD[1] if lit else GREY[0]
    return ["-fill", INK, "-draw", f"circle {48 * s},{40 * s} {48 * s},{6 * s}",
            "-draw", f"roundrectangle {30 * s},{52 * s} {66 * s},{88 * s} {8 * s},{8 * s}",
            "-fill", glass, "-draw", f"circle {48 * s},{40 * s} {48 * s},{12 * s}",
            "-draw", f"roundrectangle {36 * s},{50 * s} {60 * s},{64 * s} {4 * s},{4 * s}",
            "-fill", "#9aa3ad", "-draw", f"roundrectangle {35 * s},{66 * s} {61 * s},{82 * s} {5 * s},{5 * s}",
            "-fill", INK, "-draw", f"rectangle {35 * s},{72 * s} {61 * s},{75 * s}",
            "-fill", "rgba(255,255,255,0.75)", "-draw", f"ellipse {38 * s},{30 * s} {6 * s},{9 * s} 0,360"]


def video(d, pal=PURPLE):
    s = d / 96
    return (["-fill", pal[3]] + rr(4 * s, 18 * s, 92 * s, 80 * s, 16 * s) +
            ["-fill", pal[1]] + rr(10 * s, 24 * s, 86 * s, 74 * s, 11 * s) +
            ["-fill", pal[0]] + rr(14 * s, 27 * s, 82 * s, 42 * s, 7 * s) +
            ["-fill", pal[3], "-draw", f"polygon {38 * s},{30 * s} {38 * s},{68 * s} {68 * s},{49 * s}",
             "-fill", WHITE, "-draw", f"polygon {42 * s},{37 * s} {42 * s},{61 * s} {61 * s},{49 * s}"])


def bow_icon():
    """A bow drawn upright with its string and an arrow nocked across it."""
    shapes = [("line", 9, "arc 8,8 72,88 -72,72"), ("line", 3, "line 50,11 50,85"),
              ("line", 5, "line 14,48 78,48"), ("fill", "polygon 92,48 76,38 76,58"),
              ("fill", "polygon 12,48 4,38 20,38 26,48 20,58 4,58")]
    return (glyph(shapes, fill=WOOD, o=4) +
            ["-fill", "none", "-stroke", "#f5efe0", "-strokewidth", "2", "-draw", "line 50,12 50,84",
             "-stroke", "none", "-fill", "#9aa3ad", "-draw", "polygon 90,48 78,40 78,56",
             "-fill", RED[1], "-draw", "polygon 13,48 7,41 18,41 23,48 18,55 7,55"])


# ---- Common: buttons, frames and icons every screen uses ----

def make_common():
    A = "Common"
    for name, pal in (("btn_green", GREEN), ("btn_orange", ORANGE), ("btn_blue", BLUE), ("btn_red", RED),
                      ("btn_grey", GREY), ("btn_purple", PURPLE)):
        save(A, name, button_layers(240, 112, 40, pal), (240, 112), {"border": [48, 48, 48, 48]})
    save(A, "btn_bg", button_layers(120, 48, 16, ORANGE, lip=6), (120, 48), {"border": [18, 18, 18, 18]})
    for name, pal in (("btn_round_green", GREEN), ("btn_round_orange", ORANGE), ("btn_round_blue", BLUE),
                      ("btn_round_red", RED), ("btn_round_purple", PURPLE)):
        save(A, name, round_layers(128, pal), (128, 128))

    # Popup and panel frames (sliced).
    save(A, "panel_frame",
         ["-fill", WOOD_DARK] + rr(0, 0, 239, 239, 44) + ["-fill", WOOD] + rr(6, 6, 233, 227, 38) +
         ["-fill", "#e0a765"] + rr(10, 8, 229, 40, 30) + ["-fill", CREAM] + rr(18, 18, 221, 215, 28),
         (240, 240), {"border": [64, 64, 64, 64]})
    save(A, "panel_inner", ["-fill", CREAM_DARK] + rr(0, 0, 119, 119, 24) + ["-fill", "#fffbf0"] +
         rr(4, 6, 115, 115, 20), (120, 120), {"border": [32, 32, 32, 32]})
    save(A, "panel_title",
         ["-fill", RED[3], "-draw", "polygon 0,20 36,20 36,92 0,92 14,56",
          "-draw", "polygon 319,20 283,20 283,92 319,92 305,56"] +
         ["-fill", RED[2], "-draw", "polygon 4,26 34,26 34,86 4,86 16,56",
          "-draw", "polygon 315,26 285,26 285,86 315,86 303,56"] +
         ["-fill", RED[3]] + rr(26, 0, 293, 95, 22) + ["-fill", RED[2]] + rr(30, 4, 289, 91, 18) +
         ["-fill", RED[1]] + rr(30, 4, 289, 80, 18) + ["-fill", RED[0]] + rr(38, 8, 281, 34, 12),
         (320, 96), {"border": [72, 40, 72, 40]})
    save(A, "popup_bg", ["-fill", "rgba(26,34,51,0.72)", "-draw", "rectangle 0,0 15,15"], (16, 16))
    save(A, "white", ["-fill", WHITE, "-draw", "rectangle 0,0 15,15"], (16, 16))
    save(A, "bubble", ["-fill", INK] + rr(0, 0, 159, 119, 36) + ["-fill", WHITE] + rr(4, 4, 155, 115, 32),
         (160, 120), {"border": [44, 44, 44, 44]})
    save(A, "bubble_tail", ["-fill", INK, "-draw", "polygon 0,0 48,0 24,30", "-fill", WHITE,
                            "-draw", "polygon 5,-2 43,-2 24,24"], (48, 32))
    save(A, "stock_bg", ["-fill", "rgba(59,42,32,0.55)"] + rr(0, 0, 199, 71, 35) +
         ["-fill", "rgba(255,255,255,0.12)"] + rr(6, 4, 193, 30, 14), (200, 72), {"border": [40, 36, 40, 36]})
    save(A, "bar_bg", ["-fill", INK] + rr(0, 0, 199, 55, 27) + ["-fill", "#5b4536"] + rr(4, 4, 195, 51, 23),
         (200, 56), {"border": [30, 28, 30, 28]})
    save(A, "bar_fill", ["-fill", GREEN[2]] + rr(0, 0, 199, 47, 23) + ["-fill", GREEN[1]] +
         rr(0, 0, 199, 38, 20) + ["-fill", GREEN[0]] + rr(8, 5, 191, 17, 6), (200, 48),
         {"border": [26, 24, 26, 24]})
    save(A, "red_dot", ["-fill", RED[3], "-draw", "circle 20,20 20,1", "-fill", RED[1],
                        "-draw", "circle 20,20 20,5", "-fill", "rgba(255,255,255,0.7)",
                        "-draw", "ellipse 15,13 5,3 0,360"], (40, 40))
    save(A, "divider", ["-fill", CREAM_DARK] + rr(0, 0, 199, 7, 3), (200, 8), {"border": [8, 0, 8, 0]})
    save(A, "select_frame", ["-fill", "none", "-stroke", GOLD[3], "-strokewidth", "10"] + rr(5, 5, 154, 154, 28) +
         ["-stroke", GOLD[1], "-strokewidth", "6"] + rr(5, 5, 154, 154, 28), (160, 160),
         {"border": [40, 40, 40, 40]})

    # Item icons, full colour.
    save(A, "icon_coin", coin(80), (80, 80))
    save(A, "icon_diamond", diamond(80), (80, 80))
    save(A, "icon_star", star(96, True), (96, 96))
    save(A, "icon_star_empty", star(96, False), (96, 96))
    save(A, "icon_clue", bulb(96), (96, 96))
    save(A, "icon_video", video(96), (96, 96))
    save(A, "icon_gift",
         ["-fill", INK] + rr(10, 38, 86, 90, 8) + rr(4, 26, 92, 48, 8) +
         ["-fill", RED[1]] + rr(16, 44, 80, 84, 5) + ["-fill", RED[0]] + rr(10, 30, 86, 44, 5) +
         ["-fill", GOLD[1], "-draw", "rectangle 42,30 54,84",
          "-fill", INK, "-draw", "ellipse 34,22 16,11 0,360", "-draw", "ellipse 62,22 16,11 0,360",
          "-fill", GOLD[1], "-draw", "ellipse 34,22 11,6 0,360", "-draw", "ellipse 62,22 11,6 0,360",
          "-fill", GOLD[2], "-draw", "circle 48,27 48,20"], (96, 96))
    save(A, "icon_weapon", bow_icon(), (96, 96))
    save(A, "icon_lock",
         glyph([("line", 10, "arc 26,10 70,62 180,360")], outline=INK, fill="#9aa3ad", o=4) +
         ["-fill", INK] + rr(14, 38, 82, 90, 12) + ["-fill", GOLD[1]] + rr(19, 43, 77, 85, 8) +
         ["-fill", GOLD[0]] + rr(23, 46, 73, 56, 4) +
         ["-fill", INK, "-draw", "circle 48,62 48,56", "-draw", "rectangle 45,62 51,76"], (96, 96))
    save(A, "icon_arrow",
         glyph([("line", 6, "line 18,78 70,26"), ("fill", "polygon 84,12 62,20 76,34"),
                ("fill", "polygon 20,64 10,60 14,70 26,82 30,76"), ("fill", "polygon 32,76 22,86 34,84")],
               fill=WOOD, o=4), (96, 96))
    # The tutorial's double arrow: two heads pointing in at the highlighted widget from either side. It is
    # stretched to the widget's width plus 200, so only its clear middle stretches.
    save(A, "guide_arrows",
         glyph([("fill", "polygon 8,26 44,26 44,12 76,32 44,52 44,38 8,38"),
                ("fill", "polygon 232,26 196,26 196,12 164,32 196,52 196,38 232,38")],
               fill=GOLD[1], o=4, size=240), (240, 64), {"border": [100, 0, 100, 0]})
    save(A, "icon_hand",
         glyph([("fill", "roundrectangle 34,6 50,58 8,8"), ("fill", "roundrectangle 50,30 64,64 7,7"),
                ("fill", "roundrectangle 64,36 78,66 7,7"), ("fill", "roundrectangle 22,44 38,72 8,8"),
                ("fill", "roundrectangle 26,50 80,92 18,18")], fill="#ffe0c2", o=4), (96, 96))
    save(A, "icon_mute", ["-stroke", RED[3], "-strokewidth", "16", "-draw", "line 14,14 82,82",
                          "-stroke", RED[1], "-strokewidth", "9", "-draw", "line 14,14 82,82"], (96, 96))

    # Glyphs for round buttons: white with the dark outline.
    g = {
        "icon_pause": [("fill", "roundrectangle 26,20 42,76 5,5"), ("fill", "roundrectangle 54,20 70,76 5,5")],
        "icon_close": [("line", 14, "line 26,26 70,70"), ("line", 14, "line 70,26 26,70")],
        "icon_home": [("fill", "polygon 48,10 88,46 78,46 78,86 58,86 58,62 38,62 38,86 18,86 18,46 8,46")],
        "icon_restart": [("line", 12, "arc 20,20 76,76 20,290"), ("fill", "polygon 44,4 82,22 46,42")],
        "icon_levellist": [("fill", "roundrectangle 12,14 32,34 5,5"), ("fill", "roundrectangle 40,16 86,32 5,5"),
                           ("fill", "roundrectangle 12,38 32,58 5,5"), ("fill", "roundrectangle 40,40 86,56 5,5"),
                           ("fill", "roundrectangle 12,62 32,82 5,5"), ("fill", "roundrectangle 40,64 86,80 5,5")],
        "icon_sound_on": [("fill", "polygon 12,36 30,36 52,16 52,80 30,60 12,60"),
                          ("line", 7, "arc 46,30 70,66 -60,60"), ("line", 7, "arc 44,16 88,80 -60,60")],
        "icon_sound_off": [("fill", "polygon 12,36 30,36 52,16 52,80 30,60 12,60"),
                           ("line", 8, "line 62,34 86,62"), ("line", 8, "line 86,34 62,62")],
        "icon_music_on": [("fill", "ellipse 28,72 14,11 0,360"), ("fill", "ellipse 70,62 14,11 0,360"),
                          ("fill", "rectangle 34,18 42,72"), ("fill", "rectangle 76,8 84,62"),
                          ("fill", "polygon 34,18 84,8 84,24 34,34")],
        "icon_music_off": [("fill", "ellipse 28,72 14,11 0,360"), ("fill", "ellipse 70,62 14,11 0,360"),
                           ("fill", "rectangle 34,18 42,72"), ("fill", "rectangle 76,8 84,62"),
                           ("fill", "polygon 34,18 84,8 84,24 34,34")],
    }
    import math
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        x, y = 48 + 42 * math.cos(a), 48 + 42 * math.sin(a)
        teeth.append(("line", 15, f"line {48 + 24 * math.cos(a):.1f},{48 + 24 * math.sin(a):.1f} {x:.1f},{y:.1f}"))
    g["icon_settings"] = teeth + [("fill", "circle 48,48 48,19")]
    for name, shapes in g.items():
        args = glyph(shapes)
        if name == "icon_settings":
            args += ["-fill", BLUE[2], "-draw", "circle 48,48 48,35"]
        if name == "icon_music_off":
            args += ["-stroke", INK, "-strokewidth", "16", "-draw", "line 12,12 84,84",
                     "-stroke", RED[1], "-strokewidth", "8", "-draw", "line 12,12 84,84", "-stroke", "none"]
        save(A, name, args, (96, 96))


# ---- Game: the in-level HUD (sprites it swaps by name are in its panel atlas) ----

def make_game():
    A = "Game"
    # Clue button faces: unlocked (a lit bulb) and locked behind a video (a bulb with a play badge).
    save(A, "icon_idea", round_layers(128, ORANGE) + shift(bulb(96), 16, 14), (128, 128))
    save(A, "icon_ads", round_layers(128, PURPLE) + shift(bulb(96, lit=False), 10, 8) +
         shift(video(54, RED), 70, 70), (128, 128))
    # The cancel line above the cancel band: a dashed red line, pale while the finger is above it and deep once
    # it is in the band.
    for name, colour, alpha in (("icon_cancelLineRed", RED[1], 0.55), ("icon_cancelLineRed_deep", RED[2], 1.0)):
        dashes = []
        for x in range(8, 512, 40):
            dashes += rr(x, 6, x + 26, 17, 5)
        save(A, name, ["-fill", f"rgba(255,255,255,{0.6 * alpha:.2f})"] + rr(0, 2, 519, 21, 10) +
             ["-fill", colour] + dashes + ["-channel", "A", "-evaluate", "multiply", str(alpha), "+channel"],
             (520, 24), {"border": [40, 0, 40, 0]})
    # Scope reticle as a still image (the animated one is a skeleton) and the crosshair.
    save(A, "scope", ["-fill", "none", "-stroke", INK, "-strokewidth", "22", "-draw", "circle 160,160 160,14",
                      "-stroke", "#5b6470", "-strokewidth", "12", "-draw", "circle 160,160 160,14"] + crosshair(320),
         (320, 320))
    save(A, "crosshair", crosshair(160), (160, 160))
    # Clock: a dark disc with the radial fill on top and a white ring.
    save(A, "clock_bg", ["-fill", INK, "-draw", "circle 64,64 64,1", "-fill", "#5b4536",
                         "-draw", "circle 64,64 64,9", "-fill", WHITE, "-draw", "roundrectangle 54,0 74,12 4,4"],
         (128, 128))
    save(A, "clock_fill", ["-fill", "rgba(242,75,61,0.85)", "-draw", "circle 55,55 55,0"], (110, 110))
    save(A, "icon_arrows", ["-fill", "rgba(59,42,32,0.55)"] + rr(0, 0, 111, 111, 28) +
         glyph([("line", 6, "line 18,78 70,26"), ("fill", "polygon 84,12 62,20 76,34"),
                ("fill", "polygon 20,64 10,60 14,70 26,82 30,76")], fill=WOOD, o=4, at=(8, 8)), (112, 112))
    save(A, "prop_banner", ["-fill", INK] + rr(0, 0, 359, 111, 30) + ["-fill", ORANGE[1]] + rr(5, 5, 354, 100, 26) +
         ["-fill", ORANGE[0]] + rr(14, 10, 345, 40, 14), (360, 112), {"border": [44, 44, 44, 44]})
    save(A, "aim_effect", ["-fill", "none", "-stroke", "rgba(255,255,255,0.7)", "-strokewidth", "6",
                           "-draw", "circle 96,96 96,8", "-stroke", "rgba(242,75,61,0.8)", "-strokewidth", "3",
                           "-draw", "circle 96,96 96,20"], (192, 192))
    save(A, "cancel_band", ["-fill", "rgba(194,42,31,0.35)", "-draw", "rectangle 0,0 15,15"], (16, 16))


def crosshair(d):
    c = d / 2
    gap, arm = d * 0.08, d * 0.4
    lines = []
    for colour, w in ((INK, 9), (RED[1], 4)):
        lines += ["-fill", "none", "-stroke", colour, "-strokewidth", str(w),
                  "-draw", f"line {c},{c - arm} {c},{c - gap}", "-draw", f"line {c},{c + gap} {c},{c + arm}",
                  "-draw", f"line {c - arm},{c} {c - gap},{c}", "-draw", f"line {c + gap},{c} {c + arm},{c}"]
    return lines + ["-stroke", "none", "-fill", RED[1], "-draw", f"circle {c},{c} {c},{c - 4}"]


# ---- GameStart: the level card and the level map backdrops ----

def backdrop(w, h, scene):
    """A scene behind the level card: sky, far hills, ground and the scene's own shapes."""
    a = ["-size", f"{w}x{h}", f"gradient:{SKY[0]}-{SKY[1]}", "-compose", "over"]
    hills = ["-fill", "#a5d98a", "-draw", f"ellipse {w * 0.2},{h * 0.78} {w * 0.4},{h * 0.22} 180,360",
             "-fill", "#93cf77", "-draw", f"ellipse {w * 0.8},{h * 0.8} {w * 0.45},{h * 0.25} 180,360",
             "-fill", "rgba(255,255,255,0.85)"] + cloud(w * 0.24, h * 0.16, w * 0.08) + cloud(w * 0.74, h * 0.26, w * 0.06)
    ground = ["-fill", GRASS[1], "-draw", f"rectangle 0,{h * 0.78} {w},{h}",
              "-fill", GRASS[0], "-draw", f"rectangle 0,{h * 0.78} {w},{h * 0.82}"]
    return a, hills + scene(w, h) + ground


def cloud(x, y, r):
    return ["-draw", f"ellipse {x - r * 0.7},{y + r * 0.15} {r * 0.75},{r * 0.45} 0,360",
            "-draw", f"ellipse {x},{y - r * 0.1} {r * 0.7},{r * 0.6} 0,360",
            "-draw", f"ellipse {x + r * 0.75},{y + r * 0.18} {r * 0.65},{r * 0.4} 0,360"]


def roof(x0, x1, y, rise, colour):
    return ["-fill", INK, "-draw", f"polygon {x0 - 6},{y + 4} {(x0 + x1) / 2},{y - rise - 4} {x1 + 6},{y + 4}",
            "-fill", colour, "-draw", f"polygon {x0},{y} {(x0 + x1) / 2},{y - rise} {x1},{y}"]


def block(x0, y0, x1, y1, colour):
    return ["-fill", INK, "-draw", f"rectangle {x0 - 3},{y0 - 3} {x1 + 3},{y1}",
            "-fill", colour, "-draw", f"rectangle {x0},{y0} {x1},{y1}"]


STONE, PLASTER, TILE, REDWOOD = "#c9c1b3", "#f3e6c8", "#4f6d8f", "#b5462f"

SCENES = {
    "map_gate": lambda w, h: block(w * 0.3, h * 0.38, w * 0.7, h * 0.8, STONE) + roof(w * 0.24, w * 0.76, h * 0.38, h * 0.12, TILE) +
    ["-fill", INK, "-draw", f"roundrectangle {w * 0.43},{h * 0.52} {w * 0.57},{h * 0.8} 30,30",
     "-fill", "#6b4a2e", "-draw", f"roundrectangle {w * 0.445},{h * 0.54} {w * 0.555},{h * 0.8} 24,24"],
    "map_market": lambda w, h: sum((block(x, h * 0.6, x + w * 0.16, h * 0.8, PLASTER) +
                                    ["-fill", c, "-draw", f"polygon {x - 10},{h * 0.6} {x + w * 0.08},{h * 0.5} {x + w * 0.16 + 10},{h * 0.6}"]
                                    for x, c in ((w * 0.1, RED[1]), (w * 0.42, ORANGE[1]), (w * 0.74, BLUE[1]))), []),
    "map_tavern": lambda w, h: block(w * 0.25, h * 0.45, w * 0.75, h * 0.8, PLASTER) + roof(w * 0.2, w * 0.8, h * 0.45, h * 0.16, REDWOOD) +
    block(w * 0.45, h * 0.62, w * 0.55, h * 0.8, "#6b4a2e") + block(w * 0.3, h * 0.52, w * 0.4, h * 0.6, GOLD[0]) +
    block(w * 0.6, h * 0.52, w * 0.7, h * 0.6, GOLD[0]),
    "map_bamboo": lambda w, h: sum((block(x, h * 0.12, x + 14, h * 0.8, "#6fbf4a") +
                                    ["-fill", INK, "-draw", f"rectangle {x - 3},{h * 0.3} {x + 17},{h * 0.32}",
                                     "-draw", f"rectangle {x - 3},{h * 0.55} {x + 17},{h * 0.57}"]
                                    for x in [w * f for f in (0.08, 0.17, 0.3, 0.62, 0.74, 0.86, 0.93)]), []),
    "map_temple": lambda w, h: block(w * 0.36, h * 0.55, w * 0.64, h * 0.8, REDWOOD) + roof(w * 0.28, w * 0.72, h * 0.55, h * 0.1, TILE) +
    block(w * 0.4, h * 0.36, w * 0.6, h * 0.5, REDWOOD) + roof(w * 0.33, w * 0.67, h * 0.38, h * 0.1, TILE) +
    ["-fill", GOLD[1], "-draw", f"rectangle {w * 0.49},{h * 0.14} {w * 0.51},{h * 0.28}"],
    "map_ferry": lambda w, h: ["-fill", "#4aa8e0", "-draw", f"rectangle 0,{h * 0.62} {w},{h * 0.8}",
                               "-fill", "#7ccaf2", "-draw", f"rectangle 0,{h * 0.62} {w},{h * 0.65}",
                               "-fill", INK, "-draw", f"polygon {w * 0.32},{h * 0.62} {w * 0.68},{h * 0.62} {w * 0.62},{h * 0.72} {w * 0.38},{h * 0.72}",
                               "-fill", "#8a5a34", "-draw", f"polygon {w * 0.34},{h * 0.63} {w * 0.66},{h * 0.63} {w * 0.61},{h * 0.7} {w * 0.39},{h * 0.7}",
                               "-fill", INK, "-draw", f"rectangle {w * 0.495},{h * 0.3} {w * 0.51},{h * 0.63}",
                               "-fill", WHITE, "-draw", f"polygon {w * 0.515},{h * 0.32} {w * 0.62},{h * 0.56} {w * 0.515},{h * 0.56}"],
    "map_wall": lambda w, h: block(0, h * 0.5, w, h * 0.8, STONE) + sum((block(x, h * 0.44, x + w * 0.06, h * 0.5, STONE)
                                                                        for x in [w * i / 10 + w * 0.02 for i in range(10)]), []),
    "map_palace": lambda w, h: block(w * 0.15, h * 0.56, w * 0.85, h * 0.8, REDWOOD) + roof(w * 0.08, w * 0.92, h * 0.56, h * 0.16, GOLD[2]) +
    block(w * 0.3, h * 0.64, w * 0.7, h * 0.8, PLASTER) + block(w * 0.46, h * 0.68, w * 0.54, h * 0.8, "#6b4a2e"),
    "map_fort": lambda w, h: block(w * 0.2, h * 0.5, w * 0.8, h * 0.8, "#a89a86") + block(w * 0.12, h * 0.32, w * 0.28, h * 0.8, "#a89a86") +
    block(w * 0.72, h * 0.32, w * 0.88, h * 0.8, "#a89a86") + roof(w * 0.1, w * 0.3, h * 0.32, h * 0.12, REDWOOD) +
    roof(w * 0.7, w * 0.9, h * 0.32, h * 0.12, REDWOOD) + ["-fill", RED[1], "-draw", f"polygon {w * 0.5},{h * 0.3} {w * 0.6},{h * 0.34} {w * 0.5},{h * 0.38}",
                                                           "-fill", INK, "-draw", f"rectangle {w * 0.49},{h * 0.3} {w * 0.5},{h * 0.5}"],
}


def save_backdrop(atlas, name, w, h, scene):
    folder = os.path.join(ROOT, atlas)
    os.makedirs(folder, exist_ok=True)
    sky, shapes = backdrop(w, h, scene)
    # Rounded corners and a frame line so the map reads as a picture on the card.
    run(sky + shapes + ["(", "-size", f"{w}x{h}", "xc:none", "-fill", WHITE, "-draw",
                        f"roundrectangle 0,0 {w - 1},{h - 1} 24,24", ")", "-compose", "DstIn", "-composite",
                        "-compose", "over", "-fill", "none", "-stroke", INK, "-strokewidth", "6", "-draw",
                        f"roundrectangle 3,3 {w - 4},{h - 4} 22,22", "-strip", "-define",
                        "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, name)}.png"])
    atlases.setdefault(atlas, {})[name] = {}


def make_gamestart():
    A = "GameStart"
    for name, scene in SCENES.items():
        save_backdrop(A, name, 640, 400, scene)
    save(A, "levelcard_frame",
         ["-fill", WOOD_DARK] + rr(0, 0, 299, 299, 48) + ["-fill", ORANGE[2]] + rr(6, 6, 293, 287, 42) +
         ["-fill", ORANGE[1]] + rr(6, 6, 293, 120, 42) + ["-fill", ORANGE[0]] + rr(20, 12, 279, 44, 18) +
         ["-fill", CREAM] + rr(22, 96, 277, 271, 26), (300, 300), {"border": [72, 72, 72, 110]})
    save(A, "tip_frame", ["-fill", CREAM_DARK] + rr(0, 0, 159, 79, 20) + ["-fill", "#fffbf0"] + rr(4, 4, 155, 73, 16),
         (160, 80), {"border": [28, 28, 28, 28]})


# ---- Home: the backdrop behind the hero ----

def make_home():
    A = "Home"
    folder = os.path.join(ROOT, A)
    os.makedirs(folder, exist_ok=True)
    w, h = 540, 960
    sky, shapes = backdrop(w, h, lambda w, h: block(w * 0.05, h * 0.6, w * 0.3, h * 0.8, PLASTER) +
                           roof(0, w * 0.35, h * 0.6, h * 0.06, REDWOOD) +
                           block(w * 0.72, h * 0.56, w * 0.97, h * 0.8, PLASTER) + roof(w * 0.68, w, h * 0.56, h * 0.07, TILE))
    run(sky + shapes + ["-fill", "#b98a5a", "-draw", f"ellipse {w / 2},{h * 0.86} {w * 0.3},{h * 0.035} 0,360",
                        "-fill", "#d9a86f", "-draw", f"ellipse {w / 2},{h * 0.855} {w * 0.26},{h * 0.025} 0,360",
                        "-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, 'home_bg')}.png"])
    atlases.setdefault(A, {})["home_bg"] = {}
    save(A, "level_plate", ["-fill", INK] + rr(0, 0, 399, 111, 40) + ["-fill", BLUE[2]] + rr(5, 5, 394, 106, 36) +
         ["-fill", BLUE[1]] + rr(5, 5, 394, 92, 36) + ["-fill", BLUE[0]] + rr(20, 10, 379, 36, 12), (400, 112),
         {"border": [48, 48, 48, 48]})
    save(A, "drawer_bg", ["-fill", "rgba(59,42,32,0.7)"] + rr(0, 0, 143, 319, 48), (144, 320),
         {"border": [56, 56, 56, 56]})


# ---- Over: the level-end screen ----

def make_over():
    A = "Over"
    save(A, "icon_idea2", round_layers(128, ORANGE) + shift(bulb(96), 16, 14), (128, 128))
    save(A, "icon_video", round_layers(128, PURPLE) + shift(video(88, RED), 20, 22), (128, 128))
    import math
    rays = []
    for i in range(12):
        a0, a1 = i * math.pi / 6, i * math.pi / 6 + math.pi / 14
        rays += ["-draw", f"polygon 200,200 {200 + 200 * math.cos(a0):.1f},{200 + 200 * math.sin(a0):.1f} "
                          f"{200 + 200 * math.cos(a1):.1f},{200 + 200 * math.sin(a1):.1f}"]
    save(A, "glow", ["-fill", "rgba(255,240,138,0.45)"] + rays + ["-fill", "rgba(255,255,255,0.35)",
                                                                   "-draw", "circle 200,200 200,120"], (400, 400))
    save(A, "banner_victory", ribbon(GOLD), (480, 140), {"border": [110, 60, 110, 60]})
    save(A, "banner_fail", ribbon(GREY), (480, 140), {"border": [110, 60, 110, 60]})
    save(A, "guide_arrow", glyph([("fill", "polygon 48,90 14,50 34,50 34,8 62,8 62,50 82,50")], fill=GOLD[1], o=5),
         (96, 96))


def make_reward():
    """The reward popup's panel atlas: the item icons it swaps by item, drawn larger than Common's."""
    A = "Reward"
    save(A, "icon_coin", coin(150), (150, 150))
    save(A, "icon_diamond", diamond(150), (150, 150))
    # Experience: a blue orb with a white arrow up.
    save(A, "icon_exp", ["-fill", BLUE[3], "-draw", "circle 75,75 75,2",
                         "-fill", BLUE[2], "-draw", "circle 75,75 75,12",
                         "-fill", BLUE[1], "-draw", "circle 75,70 75,16",
                         "-fill", BLUE[0], "-draw", "ellipse 52,44 18,10 0,360"] +
         shift(glyph([("fill", "polygon 48,10 84,50 62,50 62,86 34,86 34,50 12,50")], o=5), 27, 28), (150, 150))


def ribbon(pal):
    light, base, dark, line = pal
    return (["-fill", line, "-draw", "polygon 0,40 80,40 80,130 0,130 26,85",
             "-draw", "polygon 479,40 399,40 399,130 479,130 453,85",
             "-fill", dark, "-draw", "polygon 6,46 78,46 78,124 6,124 30,85",
             "-draw", "polygon 473,46 401,46 401,124 473,124 449,85"] +
            ["-fill", line] + rr(50, 0, 429, 119, 26) + ["-fill", dark] + rr(56, 6, 423, 113, 20) +
            ["-fill", base] + rr(56, 6, 423, 100, 20) + ["-fill", light] + rr(68, 12, 411, 40, 12))


# ---- Choose: prop icons (the prop sheet's `icon`) on round badges ----

def make_choose():
    A = "Choose"
    badge = lambda pal: round_layers(160, pal)
    props = {
        "prop_speed": (BLUE, glyph([("fill", "polygon 58,6 22,54 46,54 36,90 74,38 50,38 62,6")], fill=GOLD[1])),
        "prop_slow": (BLUE, glyph([("fill", "polygon 24,10 72,10 52,48 72,86 24,86 44,48"),
                                   ("line", 6, "line 18,8 78,8"), ("line", 6, "line 18,88 78,88")], fill=CYAN[0])),
        "prop_buff": (GREEN, glyph([("fill", "path 'M48,84 C10,58 6,30 26,20 C38,14 46,22 48,28 C50,22 58,14 70,20 C90,30 86,58 48,84 Z'")],
                                   fill=RED[1])),
        "prop_debuff": (PURPLE, glyph([("fill", "path 'M48,84 C10,58 6,30 26,20 C38,14 46,22 48,28 L40,44 L54,54 L46,70 Z'"),
                                       ("fill", "path 'M52,30 C54,22 60,14 72,20 C90,30 86,58 52,82 L58,62 L46,52 L60,40 Z'")],
                                      fill=GREY[1])),
        "prop_bighead": (ORANGE, glyph([("fill", "circle 48,42 48,8"), ("fill", "roundrectangle 36,70 60,90 8,8")],
                                       fill="#f2c29b") + ["-fill", INK, "-draw", "circle 38,40 38,35", "-draw", "circle 58,40 58,35",
                                                          "-fill", "none", "-stroke", INK, "-strokewidth", "3",
                                                          "-draw", "arc 36,46 60,62 20,160", "-stroke", "none"]),
        "prop_quiver": (ORANGE, glyph([("fill", "roundrectangle 30,34 66,92 10,10"), ("line", 5, "line 38,34 30,6"),
                                       ("line", 5, "line 48,34 48,4"), ("line", 5, "line 58,34 66,6")], fill=WOOD)),
        "prop_mask": (PURPLE, glyph([("fill", "path 'M8,34 C30,24 66,24 88,34 C88,60 70,72 48,60 C26,72 8,60 8,34 Z'")],
                                    fill=INK, outline=WHITE, o=4) +
                      ["-fill", WHITE, "-draw", "ellipse 30,44 9,6 0,360", "-draw", "ellipse 66,44 9,6 0,360"]),
        "prop_mark": (RED, glyph([("fill", "circle 48,48 48,8")], fill=WHITE) +
                      ["-fill", RED[1], "-draw", "circle 48,48 48,16", "-fill", WHITE, "-draw", "circle 48,48 48,26",
                       "-fill", RED[1], "-draw", "circle 48,48 48,38"]),
        "prop_lantern": (RED, glyph([("fill", "ellipse 48,52 30,28 0,360"), ("fill", "rectangle 38,14 58,26"),
                                     ("fill", "rectangle 40,78 56,90")], fill=RED[1]) +
                         ["-fill", GOLD[1], "-draw", "rectangle 38,14 58,24", "-draw", "rectangle 40,80 56,88",
                          "-fill", "rgba(255,240,138,0.8)", "-draw", "ellipse 48,52 14,20 0,360"]),
        "prop_steady": (GREEN, glyph([("fill", "roundrectangle 14,40 82,58 9,9"), ("fill", "polygon 48,12 66,40 30,40"),
                                      ("fill", "polygon 48,86 66,58 30,58")], fill=WHITE) +
                        ["-fill", GREEN[2], "-draw", "rectangle 22,47 74,51"]),
    }
    for name, (pal, art) in props.items():
        save(A, name, badge(pal) + ["-compose", "over"] + shift(art, 32, 30), (160, 160))


# ---- Weapon: the weapon screens' tier pictures and frames ----

def weapon_picture(limb, light, trim, feather, tier):
    """A bow drawn upright with an arrow nocked across it, in the tier's colours; gems on the grip by tier."""
    arc = "arc 30,20 290,300 125,235"
    out = (["-fill", "none", "-stroke", INK, "-strokewidth", "34", "-draw", arc,
            "-stroke", limb, "-strokewidth", "22", "-draw", arc,
            "-stroke", light, "-strokewidth", "6", "-draw", "arc 38,30 282,290 135,225",
            "-stroke", INK, "-strokewidth", "7", "-draw", "line 86,46 86,274",
            "-stroke", "#f5efe0", "-strokewidth", "3", "-draw", "line 86,46 86,274",
            # the arrow: shaft, head and fletching
            "-stroke", INK, "-strokewidth", "14", "-draw", "line 40,160 262,160",
            "-stroke", "#d9b382", "-strokewidth", "6", "-draw", "line 40,160 262,160", "-stroke", "none",
            "-fill", INK, "-draw", "polygon 306,160 250,130 250,190",
            "-fill", trim, "-draw", "polygon 294,160 257,140 257,180",
            "-fill", INK, "-draw", "polygon 30,160 62,132 92,132 68,160 92,188 62,188",
            "-fill", feather, "-draw", "polygon 40,160 65,138 80,138 60,160 80,182 65,182",
            # tips and the grip binding
            "-fill", INK, "-draw", "circle 86,46 86,28", "-draw", "circle 86,274 86,256"] +
           rr(14, 122, 56, 198, 12) +
           ["-fill", trim, "-draw", "circle 86,46 86,36", "-draw", "circle 86,274 86,264"] + rr(20, 128, 50, 192, 8))
    for i in range(tier - 1):
        y = 140 + (i % 3) * 20 if tier > 1 else 160
        out += ["-fill", INK, "-draw", f"circle 35,{y} 35,{y - 8}", "-fill", CYAN[1] if i < 3 else RED[1],
                "-draw", f"circle 35,{y} 35,{y - 5}"]
    return out


def make_weapon():
    A = "Weapon"
    for i, (limb, light, trim, feather) in enumerate(BOW_TIERS):
        save(A, f"weapon_{i + 1}", weapon_picture(limb, light, trim, feather, i + 1), (320, 320))
    # The round stage behind the main picture and the boxes of the upgrade's two tiers.
    save(A, "weapon_stage", ["-fill", WOOD_DARK, "-draw", "circle 200,200 200,2", "-fill", WOOD,
                             "-draw", "circle 200,200 200,12", "-fill", CREAM_DARK, "-draw", "circle 200,200 200,26",
                             "-fill", CREAM, "-draw", "circle 200,200 200,46"], (400, 400))
    save(A, "tier_box", ["-fill", WOOD_DARK] + rr(0, 0, 199, 199, 36) + ["-fill", WOOD] + rr(6, 6, 193, 193, 30) +
         ["-fill", CREAM] + rr(16, 16, 183, 183, 24), (200, 200), {"border": [48, 48, 48, 48]})
    save(A, "next_arrow", glyph([("fill", "polygon 90,48 50,12 50,34 8,34 8,62 50,62 50,84")], fill=GREEN[1], o=5),
         (96, 96))
    import math
    rays = []
    for i in range(16):
        a0, a1 = i * math.pi / 8, i * math.pi / 8 + math.pi / 18
        rays += ["-draw", f"polygon 200,200 {200 + 200 * math.cos(a0):.1f},{200 + 200 * math.sin(a0):.1f} "
                          f"{200 + 200 * math.cos(a1):.1f},{200 + 200 * math.sin(a1):.1f}"]
    save(A, "weapon_glow", ["-fill", "rgba(255,240,138,0.5)"] + rays +
         ["-fill", "rgba(255,255,255,0.45)", "-draw", "circle 200,200 200,110"], (400, 400))
    save(A, "forge_spark", ["-fill", "rgba(255,154,31,0.55)", "-draw", "circle 100,100 100,10",
                            "-fill", "rgba(255,240,138,0.85)"] + star_points_draw(100, 100, 92, 34) +
         ["-fill", "rgba(255,255,255,0.9)", "-draw", "circle 100,100 100,78"], (200, 200))


def star_points_draw(cx, cy, ro, ri):
    import math
    pts = []
    for k in range(16):
        r = ro if k % 2 == 0 else ri
        a = k * math.pi / 8
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return ["-draw", "polygon " + " ".join(pts)]


def shift(args, dx, dy):
    """Draw arguments moved by (dx, dy): composites at their offset, draws through a translation."""
    out = []
    it = iter(args)
    for a in it:
        if a == "-geometry":
            x, y = next(it).lstrip("+").split("+")
            out += ["-geometry", f"+{int(x) + dx}+{int(y) + dy}"]
        elif a == "-draw":
            out += ["-draw", f"translate {dx},{dy} {next(it)}"]
        else:
            out.append(a)
    return out


# ---- Story: the chapters' backdrops (four layers each) and the two characters' poses ----

DUSK = ("#f7a66b", "#ffe3b0")  # the second chapter's evening sky, top and bottom
NIGHT_SKY = ("#3a4a7a", "#f2b58a")


def save_run(atlas, name, args, mirror=False):
    folder = os.path.join(ROOT, atlas)
    os.makedirs(folder, exist_ok=True)
    run(args + (["-flop"] if mirror else []) +
        ["-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, name)}.png"])
    atlases.setdefault(atlas, {})[name] = {}


def story_sky(chapter, w=540, h=960):
    top, bottom = (SKY if chapter == 1 else NIGHT_SKY)
    sun = (["-fill", "rgba(255,250,220,0.9)", "-draw", f"circle {w * 0.78},{h * 0.14} {w * 0.78},{h * 0.09}"]
           if chapter == 1 else
           ["-fill", "rgba(255,214,120,0.95)", "-draw", f"circle {w * 0.25},{h * 0.42} {w * 0.25},{h * 0.36}"])
    clouds = ["-fill", "rgba(255,255,255,0.8)" if chapter == 1 else "rgba(255,226,200,0.6)"]
    clouds += cloud(w * 0.22, h * 0.12, w * 0.09) + cloud(w * 0.62, h * 0.24, w * 0.07) + cloud(w * 0.86, h * 0.34, w * 0.05)
    return ["-size", f"{w}x{h}", f"gradient:{top}-{bottom}", "-compose", "over"] + sun + clouds


def story_vision(chapter, w=540, h=960):
    """The distant scene: the city's roofs (chapter 1) or the mountain fort (chapter 2)."""
    if chapter == 1:
        far = ["-fill", "#9cc9e0", "-draw", f"ellipse {w * 0.3},{h * 0.62} {w * 0.5},{h * 0.12} 180,360",
               "-fill", "#86bcd6", "-draw", f"ellipse {w * 0.85},{h * 0.63} {w * 0.4},{h * 0.1} 180,360"]
        houses = []
        for i, (x, top, colour) in enumerate(((0.02, 0.52, TILE), (0.2, 0.48, REDWOOD), (0.4, 0.5, TILE),
                                              (0.6, 0.44, REDWOOD), (0.8, 0.5, TILE))):
            x0, x1 = w * x, w * (x + 0.2)
            houses += block(x0 + 6, h * top, x1 - 6, h * 0.66, PLASTER) + roof(x0, x1, h * top, h * 0.04, colour)
            houses += block(x0 + w * 0.07, h * (top + 0.05), x0 + w * 0.13, h * (top + 0.09), GOLD[0])
        pagoda = (block(w * 0.64, h * 0.3, w * 0.72, h * 0.44, REDWOOD) + roof(w * 0.6, w * 0.76, h * 0.3, h * 0.03, TILE) +
                  roof(w * 0.62, w * 0.74, h * 0.36, h * 0.03, TILE))
        return far + pagoda + houses
    peaks = ["-fill", "#6b5a8a", "-draw", f"polygon 0,{h * 0.66} {w * 0.22},{h * 0.3} {w * 0.45},{h * 0.66}",
             "-draw", f"polygon {w * 0.3},{h * 0.66} {w * 0.62},{h * 0.2} {w},{h * 0.66}",
             "-fill", "#8a76a8", "-draw", f"polygon {w * 0.5},{h * 0.66} {w * 0.8},{h * 0.36} {w},{h * 0.5} {w},{h * 0.66}",
             "-fill", "rgba(255,255,255,0.7)", "-draw", f"polygon {w * 0.56},{h * 0.26} {w * 0.62},{h * 0.2} {w * 0.68},{h * 0.26} {w * 0.62},{h * 0.245}"]
    fort = (block(w * 0.54, h * 0.22, w * 0.7, h * 0.28, "#a89a86") + roof(w * 0.5, w * 0.74, h * 0.22, h * 0.04, REDWOOD) +
            ["-fill", RED[1], "-draw", f"polygon {w * 0.62},{h * 0.13} {w * 0.68},{h * 0.15} {w * 0.62},{h * 0.17}",
             "-fill", INK, "-draw", f"rectangle {w * 0.615},{h * 0.13} {w * 0.622},{h * 0.22}"])
    path = ["-fill", "none", "-stroke", "#c9b08a", "-strokewidth", "6",
            "-draw", f"path 'M {w * 0.4},{h * 0.66} C {w * 0.7},{h * 0.55} {w * 0.45},{h * 0.4} {w * 0.6},{h * 0.29}'",
            "-stroke", "none"]
    return peaks + path + fort


def story_wall(chapter, w=540, h=420):
    """The near band the characters stand in: the city wall (1) or the rocks at the fort's foot (2)."""
    ground = ["-fill", GRASS[1] if chapter == 1 else "#8a7a5a", "-draw", f"rectangle 0,{h * 0.62} {w},{h}",
              "-fill", GRASS[0] if chapter == 1 else "#a8966e", "-draw", f"rectangle 0,{h * 0.62} {w},{h * 0.67}"]
    if chapter == 1:
        wall = block(0, h * 0.22, w, h * 0.62, STONE)
        for x in range(0, w, 60):
            wall += block(x + 6, h * 0.12, x + 36, h * 0.22, STONE)
        for y in (0.34, 0.48):
            wall += ["-fill", "#b3aa9a", "-draw", f"rectangle 0,{h * y} {w},{h * y + 3}"]
        gate = ["-fill", INK, "-draw", f"roundrectangle {w * 0.4},{h * 0.3} {w * 0.6},{h * 0.62} 40,40",
                "-fill", "#6b4a2e", "-draw", f"roundrectangle {w * 0.415},{h * 0.33} {w * 0.585},{h * 0.62} 34,34"]
        return ["-size", f"{w}x{h}", "xc:none"] + wall + gate + ground
    rocks = []
    for x, r, colour in ((0.1, 0.16, "#7a6e60"), (0.32, 0.1, "#8c8072"), (0.78, 0.18, "#7a6e60"), (0.95, 0.12, "#8c8072")):
        rocks += ["-fill", INK, "-draw", f"ellipse {w * x},{h * 0.64} {w * r + 4},{h * r * 1.6 + 4} 180,360",
                  "-fill", colour, "-draw", f"ellipse {w * x},{h * 0.64} {w * r},{h * r * 1.6} 180,360"]
    pines = []
    for x in (0.2, 0.6, 0.88):
        pines += ["-fill", "#6b4a2e", "-draw", f"rectangle {w * x - 5},{h * 0.3} {w * x + 5},{h * 0.64}",
                  "-fill", "#2f6b3a", "-draw", f"polygon {w * x - 50},{h * 0.42} {w * x},{h * 0.08} {w * x + 50},{h * 0.42}",
                  "-fill", "#3f8a4a", "-draw", f"polygon {w * x - 38},{h * 0.3} {w * x},{h * 0.02} {w * x + 38},{h * 0.3}"]
    return ["-size", f"{w}x{h}", "xc:none"] + pines + rocks + ground


def story_qiao(chapter, w=540, h=220):
    """An upturned eave over the top left of the scene, the tiles of the chapter's roof."""
    tile, beam = (TILE, REDWOOD) if chapter == 1 else ("#5a4a3a", "#7a3a2a")
    eave = ["-fill", INK, "-draw", f"polygon 0,0 {w * 0.74},0 {w * 0.62},{h * 0.5} {w * 0.7},{h * 0.78} {w * 0.52},{h * 0.58} 0,{h * 0.66}",
            "-fill", tile, "-draw", f"polygon 0,0 {w * 0.7},0 {w * 0.59},{h * 0.46} {w * 0.64},{h * 0.68} {w * 0.5},{h * 0.52} 0,{h * 0.58}"]
    lines = []
    for x in range(20, int(w * 0.6), 34):
        lines += ["-fill", "rgba(0,0,0,0.18)", "-draw", f"rectangle {x},0 {x + 6},{h * 0.5}"]
    beams = ["-fill", INK, "-draw", f"rectangle 0,{h * 0.58} {w * 0.5},{h * 0.7}",
             "-fill", beam, "-draw", f"rectangle 0,{h * 0.6} {w * 0.49},{h * 0.68}",
             "-fill", RED[1], "-draw", f"ellipse {w * 0.3},{h * 0.86} 16,22 0,360",
             "-fill", GOLD[1], "-draw", f"rectangle {w * 0.3 - 3},{h * 0.68} {w * 0.3 + 3},{h * 0.76}"]
    return ["-size", f"{w}x{h}", "xc:none"] + eave + lines + beams


def figure(robe, trim, hair, skin="#ffe0c2", pose=1, hat=None, weapon=None, w=300, h=560):
    """A standing character in the screens' cartoon style: outlined head, robe, sleeves; pose 1 arms down,
    2 one hand raised, 3 holding the weapon up."""
    cx = w / 2
    out = ["-size", f"{w}x{h}", "xc:none", "-stroke", INK, "-strokewidth", "6"]
    # Legs and shoes.
    out += ["-fill", "#5b4536", "-draw", f"roundrectangle {cx - 50},{h - 90} {cx - 12},{h - 14} 10,10",
            "-draw", f"roundrectangle {cx + 12},{h - 90} {cx + 50},{h - 14} 10,10"]
    # Robe: a wide trapezoid with a sash.
    out += ["-fill", robe, "-draw", f"polygon {cx - 70},{h * 0.34} {cx + 70},{h * 0.34} {cx + 100},{h - 60} {cx - 100},{h - 60}",
            "-fill", trim, "-draw", f"polygon {cx - 8},{h * 0.34} {cx + 8},{h * 0.34} {cx + 18},{h - 60} {cx - 18},{h - 60}",
            "-draw", f"rectangle {cx - 78},{h * 0.52} {cx + 78},{h * 0.56}"]
    # Arms by pose.
    left = f"polygon {cx - 66},{h * 0.36} {cx - 100},{h * 0.6} {cx - 76},{h * 0.63} {cx - 46},{h * 0.42}"
    right = f"polygon {cx + 66},{h * 0.36} {cx + 100},{h * 0.6} {cx + 76},{h * 0.63} {cx + 46},{h * 0.42}"
    hand_r = (cx + 90, h * 0.62)
    if pose == 2:
        right = f"polygon {cx + 60},{h * 0.36} {cx + 128},{h * 0.2} {cx + 140},{h * 0.25} {cx + 70},{h * 0.45}"
        hand_r = (cx + 136, h * 0.2)
    if pose == 3:
        right = f"polygon {cx + 60},{h * 0.36} {cx + 120},{h * 0.3} {cx + 124},{h * 0.37} {cx + 64},{h * 0.46}"
        hand_r = (cx + 124, h * 0.33)
    out += ["-fill", robe, "-draw", left, "-draw", right,
            "-fill", skin, "-draw", f"circle {cx - 88},{h * 0.62} {cx - 88},{h * 0.62 - 14}",
            "-draw", f"circle {hand_r[0]},{hand_r[1]} {hand_r[0]},{hand_r[1] - 14}"]
    if weapon == "bow" and pose == 3:
        bx, by = hand_r
        out += ["-fill", "none", "-stroke", INK, "-strokewidth", "14", "-draw", f"arc {bx - 60},{by - 150} {bx + 16},{by + 150} -80,80",
                "-stroke", WOOD, "-strokewidth", "7", "-draw", f"arc {bx - 60},{by - 150} {bx + 16},{by + 150} -80,80",
                "-stroke", "#f5efe0", "-strokewidth", "3", "-draw", f"line {bx - 22},{by - 146} {bx - 22},{by + 146}",
                "-stroke", INK, "-strokewidth", "6"]
    if weapon == "sword":
        bx, by = hand_r
        out += ["-fill", "#d8e0e8", "-draw", f"polygon {bx - 6},{by - 8} {bx + 6},{by - 8} {bx + 4},{by - 150} {bx},{by - 170} {bx - 4},{by - 150}",
                "-fill", GOLD[2], "-draw", f"rectangle {bx - 22},{by - 14} {bx + 22},{by - 4}"]
    # Head and face.
    hy = h * 0.22
    out += ["-fill", skin, "-draw", f"circle {cx},{hy} {cx},{hy - 62}",
            "-fill", hair, "-draw", f"path 'M {cx - 62},{hy} C {cx - 64},{hy - 80} {cx + 64},{hy - 80} {cx + 62},{hy} C {cx + 40},{hy - 40} {cx - 40},{hy - 40} {cx - 62},{hy} Z'",
            "-stroke", "none", "-fill", INK, "-draw", f"ellipse {cx - 22},{hy + 8} 7,10 0,360",
            "-draw", f"ellipse {cx + 22},{hy + 8} 7,10 0,360",
            "-fill", "rgba(242,120,110,0.45)", "-draw", f"ellipse {cx - 38},{hy + 28} 12,7 0,360",
            "-draw", f"ellipse {cx + 38},{hy + 28} 12,7 0,360",
            "-fill", "none", "-stroke", INK, "-strokewidth", "4", "-draw",
            f"arc {cx - 14},{hy + 22} {cx + 14},{hy + 40} {20 if pose != 2 else 200},{160 if pose != 2 else 340}"]
    if hat == "scholar":
        out += ["-stroke", INK, "-strokewidth", "6", "-fill", "#3b3b4a",
                "-draw", f"roundrectangle {cx - 34},{hy - 96} {cx + 34},{hy - 50} 10,10",
                "-draw", f"rectangle {cx - 70},{hy - 62} {cx + 70},{hy - 52}"]
    if hat == "topknot":
        out += ["-stroke", INK, "-strokewidth", "6", "-fill", hair, "-draw", f"circle {cx},{hy - 70} {cx},{hy - 92}",
                "-fill", RED[1], "-draw", f"rectangle {cx - 30},{hy - 64} {cx + 30},{hy - 56}"]
    if hat == "straw":
        out += ["-stroke", INK, "-strokewidth", "6", "-fill", "#e8c87a",
                "-draw", f"polygon {cx - 110},{hy - 40} {cx},{hy - 110} {cx + 110},{hy - 40}"]
    if hat == "mask":
        out += ["-stroke", INK, "-strokewidth", "5", "-fill", "#3b2a40",
                "-draw", f"roundrectangle {cx - 60},{hy + 18} {cx + 60},{hy + 52} 14,14"]
    return out


def make_story():
    A = "Story"
    for ch in (1, 2):
        save_run(A, f"bg_sky_{ch}", story_sky(ch))
        save_run(A, f"bg_vision_{ch}", ["-size", "540x960", "xc:none"] + story_vision(ch))
        save_run(A, f"bg_wall_{ch}", story_wall(ch))
        save_run(A, f"bg_qiao_{ch}", story_qiao(ch))
        for page in (1, 2, 3):
            # The scholar in white; in the second chapter in his travelling straw hat.
            save_run(A, f"role_baiyishuSheng{page}_{ch}",
                     figure("#fbfbf7", BLUE[1], "#2b2430", pose=page, hat="scholar" if ch == 1 else "straw",
                            weapon="bow"))
            # His companion, a swordswoman in dark red facing him; masked for the raid on the fort.
            save_run(A, f"role_cikexintiao{page}_{ch}",
                     figure("#8a2a3a", GOLD[1], "#1e1a22", pose=4 - page if page != 2 else 2,
                            hat="topknot" if ch == 1 else "mask", weapon="sword"), mirror=True)
    # The arrows handed over on the first chapter's last page: a quiver with a fan of arrows.
    arrows = []
    for a in (-0.5, -0.25, 0, 0.25, 0.5):
        x = 120 + a * 150
        arrows += [("line", 6, f"line 120,190 {x:.0f},40"), ("fill", f"polygon {x - 12:.0f},48 {x:.0f},20 {x + 12:.0f},48")]
    save(A, "story_arrows",
         glyph(arrows, fill=WOOD, o=4, size=240) +
         ["-fill", INK] + rr(78, 130, 162, 236, 18) + ["-fill", REDWOOD] + rr(84, 136, 156, 230, 14) +
         ["-fill", GOLD[1], "-draw", "rectangle 84,160 156,170", "-draw", "rectangle 84,200 156,210"], (240, 240))


# ---- LevelList: the level buttons ----

def make_levellist():
    A = "LevelList"
    save(A, "btn_greenS", button_layers(160, 160, 36, GREEN), (160, 160))
    save(A, "btn_yellowS", button_layers(160, 160, 36, GOLD), (160, 160))
    save(A, "icon_brown", button_layers(160, 160, 36, ("#c9a27a", "#9a7350", "#74522f", "#4a3018")), (160, 160))


def write_settings():
    for atlas, sprites in atlases.items():
        settings = {"pixelsPerUnit": 100, "sprites": {k: v for k, v in sorted(sprites.items()) if v}}
        with open(os.path.join(ROOT, atlas, "atlas.json"), "w") as f:
            json.dump(settings, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    only = set(sys.argv[1:])
    for name, make in (("Common", make_common), ("Game", make_game), ("GameStart", make_gamestart),
                       ("Home", make_home), ("Over", make_over), ("Choose", make_choose), ("Weapon", make_weapon),
                       ("Reward", make_reward), ("Story", make_story), ("LevelList", make_levellist)):
        if not only or name in only:
            make()
    write_settings()
