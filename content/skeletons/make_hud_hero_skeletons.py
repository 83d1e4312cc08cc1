#!/usr/bin/env python3
"""Draws the part images and writes the skeleton.json of three UI skeletons, in the screens' palette (see
content/sprites/make_uiproject_sprites.py):

- uiproject/HudAim: the scope reticle of the in-level screen ("aim02" raises it, "end" lowers it);
- uiproject/HudBow: the bow seen from behind at the bottom of the screen ("arrow" draws it, "arrow_archery"
  looses the arrow, "end" lowers the bow), one skin per weapon tier (bow_1 ... bow_6);
- uiproject/HomeHero: the hero of the home screen ("idle" once, then "idle_loop"), the same skins;
- uiproject/ArrowStuck: the arrow stuck where a shot landed, seen from behind ("arrow_hit"), the same skins.

The outputs are committed; run this again after changing a part.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "sprites"))
import make_uiproject_sprites as ui  # noqa: E402  (palette and drawing helpers)

INK, WHITE = ui.INK, ui.WHITE
SKIN_TONE = "#f2c29b"
STRING = "#f5efe0"

TIERS = ui.BOW_TIERS  # the weapon screens draw the same tiers
SKINS = [f"bow_{i + 1}" for i in range(len(TIERS))]


def part(folder, name, size, args):
    path = os.path.join(HERE, "uiproject", folder)
    os.makedirs(path, exist_ok=True)
    w, h = size
    ui.run(["-size", f"{w}x{h}", "xc:none"] + args +
           ["-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(path, name)}.png"])


def write(folder, skeleton):
    with open(os.path.join(HERE, "uiproject", folder, "skeleton.json"), "w") as f:
        json.dump(skeleton, f, indent=1)
        f.write("\n")


def keys(kind, *points, **extra):
    """Keys of one timeline: (time, value...) tuples."""
    out = []
    for p in points:
        t = p[0]
        if kind == "rotate":
            k = {"time": t, "angle": p[1]}
        elif kind in ("translate", "scale"):
            k = {"time": t, "x": p[1], "y": p[2]}
        elif kind == "color":
            k = {"time": t, "color": p[1]}
        else:
            k = {"time": t, "name": p[1]}
        out.append(k)
    return out


# ---- HudAim ----

def make_aim():
    F = "HudAim"
    # The dark view around the scope: a soft round hole in a dark square, drawn 5.5 times its size.
    part(F, "vignette", (400, 400),
         ["-fill", ui.NIGHT, "-draw", "rectangle 0,0 399,399",
          "(", "-size", "400x400", "xc:white", "-fill", "black", "-draw", "circle 200,200 200,134", "-blur",
          "0x3", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite"])
    ring = ["-fill", "none", "-stroke", INK, "-strokewidth", "16", "-draw", "circle 190,190 190,12",
            "-stroke", "#5b6470", "-strokewidth", "8", "-draw", "circle 190,190 190,12",
            "-stroke", "rgba(255,255,255,0.35)", "-strokewidth", "2", "-draw", "circle 190,190 190,20"]
    for i in range(12):
        a = i * math.pi / 6
        x0, y0 = 190 + 168 * math.cos(a), 190 + 168 * math.sin(a)
        x1, y1 = 190 + (150 if i % 3 == 0 else 160) * math.cos(a), 190 + (150 if i % 3 == 0 else 160) * math.sin(a)
        ring += ["-stroke", INK, "-strokewidth", "4", "-draw", f"line {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}"]
    part(F, "scope_ring", (380, 380), ring)
    cross = []
    for colour, w in ((INK, 9), (ui.RED[1], 4)):
        cross += ["-fill", "none", "-stroke", colour, "-strokewidth", str(w),
                  "-draw", "line 150,14 150,128", "-draw", "line 150,172 150,286",
                  "-draw", "line 14,150 128,150", "-draw", "line 172,150 286,150"]
    for d in (40, 70, 100):
        cross += ["-stroke", "none", "-fill", INK, "-draw", f"circle {150 + d},150 {150 + d},144",
                  "-draw", f"circle {150 - d},150 {150 - d},144", "-draw", f"circle 150,{150 + d} 150,{144 + d}"]
    cross += ["-stroke", "none", "-fill", INK, "-draw", "circle 150,150 150,143", "-fill", ui.RED[1],
              "-draw", "circle 150,150 150,146"]
    part(F, "crosshair", (300, 300), cross)

    clear, solid = [1, 1, 1, 0], [1, 1, 1, 1]
    fade_in = {s: {"color": keys("color", (0, clear), (0.18, solid))} for s in ("vignette", "ring", "crosshair")}
    fade_out = {s: {"color": keys("color", (0, solid), (0.2, clear))} for s in ("vignette", "ring", "crosshair")}
    write(F, {
        "name": "HudAim",
        "pixelsPerUnit": 100,
        "bones": [{"name": "root"}, {"name": "scope", "parent": "root"}],
        "slots": [{"name": "vignette", "bone": "scope", "attachment": "vignette"},
                  {"name": "ring", "bone": "scope", "attachment": "scope_ring"},
                  {"name": "crosshair", "bone": "scope", "attachment": "crosshair"}],
        "skins": {"default": {
            "vignette": {"vignette": {"width": 22, "height": 22}},
            "ring": {"scope_ring": {"width": 7.6, "height": 7.6}},
            "crosshair": {"crosshair": {}}}},
        "animations": {
            "aim02": {"bones": {"scope": {"scale": keys("scale", (0, 1.8, 1.8), (0.18, 0.96, 0.96), (0.26, 1, 1))}},
                      "slots": fade_in},
            "end": {"bones": {"scope": {"scale": keys("scale", (0, 1, 1), (0.2, 1.6, 1.6))}}, "slots": fade_out},
        },
    })


# ---- HudBow ----

def bow_limbs(limb, light, trim):
    return (["-fill", "none", "-stroke", INK, "-strokewidth", "28", "-draw", "arc 20,30 520,250 180,360",
             "-stroke", limb, "-strokewidth", "18", "-draw", "arc 20,30 520,250 180,360",
             "-stroke", light, "-strokewidth", "5", "-draw", "arc 26,30 514,236 200,340", "-stroke", "none",
             "-fill", INK] + ui.rr(240, 14, 300, 52, 10) + ["-fill", trim] + ui.rr(245, 19, 295, 47, 7) +
            ["-fill", INK, "-draw", "rectangle 258,19 262,47", "-draw", "rectangle 278,19 282,47",
             "-draw", "circle 22,138 22,124", "-draw", "circle 518,138 518,124",
             "-fill", trim, "-draw", "circle 22,138 22,129", "-draw", "circle 518,138 518,129"])


def hud_arrow(trim, feather):
    return (["-fill", "none", "-stroke", INK, "-strokewidth", "14", "-draw", "line 35,60 35,420",
             "-stroke", "#d9b382", "-strokewidth", "7", "-draw", "line 35,60 35,420", "-stroke", "none",
             "-fill", INK, "-draw", "polygon 35,0 10,70 60,70", "-fill", trim, "-draw", "polygon 35,10 17,64 53,64",
             "-fill", "rgba(255,255,255,0.6)", "-draw", "polygon 35,14 30,58 26,58",
             "-fill", INK, "-draw", "polygon 31,330 4,360 4,420 31,400", "-draw", "polygon 39,330 66,360 66,420 39,400",
             "-fill", feather, "-draw", "polygon 30,338 9,362 9,410 30,394",
             "-draw", "polygon 40,338 61,362 61,410 40,394",
             "-fill", INK] + ui.rr(27, 412, 43, 436, 4))


def fist(size=90):
    s = size / 90
    return (["-fill", INK] + ui.rr(8 * s, 14 * s, 82 * s, 82 * s, 24 * s) + ["-fill", SKIN_TONE] +
            ui.rr(13 * s, 19 * s, 77 * s, 77 * s, 20 * s) +
            ["-fill", "none", "-stroke", INK, "-strokewidth", str(3 * s),
             "-draw", f"line {30 * s},{22 * s} {30 * s},{44 * s}", "-draw", f"line {46 * s},{20 * s} {46 * s},{44 * s}",
             "-draw", f"line {62 * s},{22 * s} {62 * s},{44 * s}", "-stroke", "none"])


def make_bow():
    F = "HudBow"
    for i, (limb, light, trim, feather) in enumerate(TIERS):
        part(F, f"bow_{i + 1}", (540, 160), bow_limbs(limb, light, trim))
        part(F, f"arrow_{i + 1}", (70, 440), hud_arrow(trim, feather))
    part(F, "string", (250, 8), ["-fill", INK] + ui.rr(0, 0, 249, 7, 3) + ["-fill", STRING] + ui.rr(1, 2, 248, 5, 2))
    part(F, "hand", (90, 90), fist())

    # Units: the bow's tips sit 0.65 below the image centre and 2.5 to each side; the string runs between them
    # through the nock, which a full draw pulls 1.0 down.
    pull, span = 1.0, 2.5
    angle = math.degrees(math.atan2(pull, span))
    stretch = math.hypot(pull, span) / span
    hidden = -7.0
    skins = {"default": {"limbs": {"bow": {"image": "bow_1", "y": 0.65}},
                         "arrow": {"arrow": {"image": "arrow_1", "y": 2.0}}}}
    for i, name in enumerate(SKINS):
        skins[name] = {"limbs": {"bow": {"image": f"bow_{i + 1}", "y": 0.65}},
                       "arrow": {"arrow": {"image": f"arrow_{i + 1}", "y": 2.0}}}
    skins["default"].update({"string_l": {"string": {"x": 1.25}}, "string_r": {"string": {"x": 1.25}},
                             "grip": {"hand": {"y": 1.2}}, "draw_hand": {"hand": {"y": -0.2, "rotation": 180}}})
    rest = {"tip_l": {"rotate": keys("rotate", (0, 0)), "scale": keys("scale", (0, 1, 1))},
            "tip_r": {"rotate": keys("rotate", (0, 0)), "scale": keys("scale", (0, 1, 1))}}
    write(F, {
        "name": "HudBow",
        "pixelsPerUnit": 100,
        "bones": [{"name": "root"},
                  {"name": "bow", "parent": "root"},
                  {"name": "tip_l", "parent": "bow", "x": -span},
                  {"name": "tip_r", "parent": "bow", "x": span, "rotation": 180},
                  {"name": "nock", "parent": "bow"}],
        "slots": [{"name": "string_l", "bone": "tip_l", "attachment": "string"},
                  {"name": "string_r", "bone": "tip_r", "attachment": "string"},
                  {"name": "limbs", "bone": "bow", "attachment": "bow"},
                  {"name": "arrow", "bone": "nock", "attachment": "arrow"},
                  {"name": "grip", "bone": "bow", "attachment": "hand"},
                  {"name": "draw_hand", "bone": "nock", "attachment": "hand"}],
        "skins": skins,
        "animations": {
            "arrow": {
                "bones": {
                    "root": {"translate": keys("translate", (0, 0, hidden), (0.22, 0, 0.1), (0.3, 0, 0))},
                    "nock": {"translate": keys("translate", (0, 0, 0), (0.25, 0, 0), (0.55, 0, -pull))},
                    "tip_l": {"rotate": keys("rotate", (0, 0), (0.25, 0), (0.55, -angle)),
                              "scale": keys("scale", (0, 1, 1), (0.25, 1, 1), (0.55, stretch, 1))},
                    "tip_r": {"rotate": keys("rotate", (0, 0), (0.25, 0), (0.55, angle)),
                              "scale": keys("scale", (0, 1, 1), (0.25, 1, 1), (0.55, stretch, 1))},
                    "bow": {"scale": keys("scale", (0, 1, 1), (0.25, 1, 1), (0.55, 0.97, 1))}},
                "slots": {"arrow": {"attachment": keys("attachment", (0, "arrow"))},
                          "draw_hand": {"attachment": keys("attachment", (0, "hand"))}}},
            "arrow_archery": {
                "bones": {
                    "root": {"translate": keys("translate", (0, 0, 0), (0.06, 0, -0.25), (0.3, 0, 0))},
                    "nock": {"translate": keys("translate", (0, 0, -pull), (0.16, 0, 9)),
                             "scale": keys("scale", (0, 1, 1), (0.16, 0.35, 0.35))},
                    "tip_l": {"rotate": keys("rotate", (0, -angle), (0.05, 4), (0.1, -2), (0.16, 0)),
                              "scale": keys("scale", (0, stretch, 1), (0.05, 1, 1))},
                    "tip_r": {"rotate": keys("rotate", (0, angle), (0.05, -4), (0.1, 2), (0.16, 0)),
                              "scale": keys("scale", (0, stretch, 1), (0.05, 1, 1))},
                    "bow": {"scale": keys("scale", (0, 0.97, 1), (0.05, 1.02, 1), (0.12, 1, 1))}},
                "slots": {"arrow": {"attachment": keys("attachment", (0, "arrow"), (0.17, None))},
                          "draw_hand": {"attachment": keys("attachment", (0, None))}}},
            "end": {
                "bones": dict(rest, root={"translate": keys("translate", (0, 0, 0), (0.3, 0, hidden))},
                              nock={"translate": keys("translate", (0, 0, 0))}),
                "slots": {"draw_hand": {"attachment": keys("attachment", (0, "hand"))}}},
        },
    })


# ---- HomeHero ----

def make_hero():
    F = "HomeHero"
    o = ["-stroke", INK, "-strokewidth", "4"]
    part(F, "head", (120, 120), o + ["-fill", SKIN_TONE, "-draw", "circle 60,64 60,10",
                                     "-fill", "#5a3a24", "-draw", "ellipse 60,40 52,34 180,360",
                                     "-draw", "polygon 10,44 30,30 24,60", "-stroke", "none",
                                     "-fill", ui.RED[1], "-draw", "rectangle 12,40 108,52",
                                     "-fill", INK, "-draw", "ellipse 44,70 5,8 0,360", "-draw", "ellipse 76,70 5,8 0,360",
                                     "-fill", WHITE, "-draw", "circle 45,67 45,65", "-draw", "circle 77,67 77,65",
                                     "-fill", "#f5978a", "-draw", "ellipse 32,86 8,5 0,360", "-draw", "ellipse 88,86 8,5 0,360",
                                     "-fill", "none", "-stroke", INK, "-strokewidth", "3", "-draw", "arc 50,80 70,94 20,160"])
    part(F, "band_tail", (50, 40), o + ["-fill", ui.RED[1], "-draw", "polygon 4,6 46,14 40,36 6,20"])
    part(F, "torso", (90, 100), o + ["-fill", ui.BLUE[1]] + ui.rr(4, 4, 85, 95, 22) +
         ["-fill", ui.BLUE[0], "-stroke", "none"] + ui.rr(14, 10, 76, 26, 8) +
         ["-fill", "#6b4a2e", "-stroke", INK, "-strokewidth", "3", "-draw", "rectangle 4,66 85,78",
          "-fill", ui.GOLD[1], "-draw", "rectangle 38,64 52,80", "-fill", "#6b4a2e", "-draw", "line 16,6 74,64"])
    part(F, "arm", (30, 70), o + ["-fill", ui.BLUE[2]] + ui.rr(3, 3, 26, 66, 11))
    part(F, "hand", (34, 34), o + ["-fill", SKIN_TONE, "-draw", "circle 17,17 17,3"])
    part(F, "leg", (32, 60), o + ["-fill", "#6b4a2e"] + ui.rr(3, 3, 28, 56, 10))
    part(F, "boot", (46, 26), o + ["-fill", INK] + ui.rr(3, 3, 42, 22, 8))
    part(F, "quiver", (50, 110), o + ["-fill", "#8a5a34"] + ui.rr(6, 24, 44, 106, 12) +
         ["-fill", ui.RED[1], "-draw", "polygon 10,26 18,4 24,26", "-fill", ui.BLUE[1], "-draw", "polygon 22,26 28,0 34,26",
          "-fill", ui.GOLD[1], "-draw", "polygon 32,26 40,6 44,26"])
    for i, (limb, light, trim, feather) in enumerate(TIERS):
        part(F, f"bow_{i + 1}", (80, 240),
             ["-fill", "none", "-stroke", INK, "-strokewidth", "18", "-draw", "arc -80,12 70,228 -78,78",
              "-stroke", limb, "-strokewidth", "11", "-draw", "arc -80,12 70,228 -78,78",
              "-stroke", light, "-strokewidth", "3", "-draw", "arc -76,18 64,222 -60,60",
              "-stroke", STRING, "-strokewidth", "3", "-draw", "line 10,18 10,222", "-stroke", INK,
              "-strokewidth", "2", "-fill", trim] + ui.rr(52, 100, 76, 140, 6) +
             ["-draw", "circle 12,18 12,10", "-draw", "circle 12,222 12,214"])

    skins = {"default": {
        "head": {"head": {"y": 0.42}}, "band_tail": {"band_tail": {"x": -0.55, "y": 0.55, "rotation": 20}},
        "torso": {"torso": {"y": 0.4}}, "quiver": {"quiver": {"x": -0.25, "y": 0.55, "rotation": -20}},
        "arm_back": {"arm": {"y": -0.28}}, "hand_back": {"hand": {}}, "arm_front": {"arm": {"y": -0.28}},
        "hand_front": {"hand": {}}, "leg_l": {"leg": {"y": -0.25}}, "leg_r": {"leg": {"y": -0.25}},
        "boot_l": {"boot": {"x": 0.06}}, "boot_r": {"boot": {"x": 0.06}},
        "bow": {"bow": {"image": "bow_1", "x": 0.1, "rotation": 0}}}}
    for i, name in enumerate(SKINS):
        skins[name] = {"bow": {"bow": {"image": f"bow_{i + 1}", "x": 0.1}}}
    write(F, {
        "name": "HomeHero",
        "pixelsPerUnit": 100,
        "bones": [{"name": "root"},
                  {"name": "hip", "parent": "root", "y": 0.72},
                  {"name": "torso", "parent": "hip"},
                  {"name": "head", "parent": "torso", "y": 0.8},
                  {"name": "shoulder_back", "parent": "torso", "x": -0.3, "y": 0.7, "rotation": -15},
                  {"name": "hand_back", "parent": "shoulder_back", "y": -0.6},
                  {"name": "shoulder_front", "parent": "torso", "x": 0.32, "y": 0.7, "rotation": 35},
                  {"name": "hand_front", "parent": "shoulder_front", "y": -0.6},
                  {"name": "bow", "parent": "hand_front", "rotation": -35},
                  {"name": "leg_l", "parent": "hip", "x": -0.18},
                  {"name": "foot_l", "parent": "leg_l", "y": -0.58},
                  {"name": "leg_r", "parent": "hip", "x": 0.18},
                  {"name": "foot_r", "parent": "leg_r", "y": -0.58}],
        "slots": [{"name": "quiver", "bone": "torso", "attachment": "quiver"},
                  {"name": "arm_back", "bone": "shoulder_back", "attachment": "arm"},
                  {"name": "hand_back", "bone": "hand_back", "attachment": "hand"},
                  {"name": "leg_l", "bone": "leg_l", "attachment": "leg"},
                  {"name": "leg_r", "bone": "leg_r", "attachment": "leg"},
                  {"name": "boot_l", "bone": "foot_l", "attachment": "boot"},
                  {"name": "boot_r", "bone": "foot_r", "attachment": "boot"},
                  {"name": "torso", "bone": "torso", "attachment": "torso"},
                  {"name": "band_tail", "bone": "head", "attachment": "band_tail"},
                  {"name": "head", "bone": "head", "attachment": "head"},
                  {"name": "arm_front", "bone": "shoulder_front", "attachment": "arm"},
                  {"name": "bow", "bone": "bow", "attachment": "bow"},
                  {"name": "hand_front", "bone": "hand_front", "attachment": "hand"}],
        "skins": skins,
        "animations": {
            # A hop with the bow raised, then back to the stance.
            "idle": {"bones": {
                "hip": {"translate": keys("translate", (0, 0, 0), (0.15, 0, -0.06), (0.35, 0, 0.22), (0.55, 0, 0),
                                          (0.65, 0, -0.04), (0.8, 0, 0))},
                "shoulder_front": {"rotate": keys("rotate", (0, 0), (0.3, 95), (0.6, 95), (0.8, 0))},
                "bow": {"rotate": keys("rotate", (0, 0), (0.3, -60), (0.6, -60), (0.8, 0))},
                "shoulder_back": {"rotate": keys("rotate", (0, 0), (0.3, -30), (0.8, 0))},
                "head": {"rotate": keys("rotate", (0, 0), (0.3, 6), (0.8, 0))}}},
            # Breathing: the body rises a little, the head and arms follow.
            "idle_loop": {"bones": {
                "torso": {"scale": keys("scale", (0, 1, 1), (1, 1.02, 1.04), (2, 1, 1))},
                "head": {"translate": keys("translate", (0, 0, 0), (1, 0, 0.04), (2, 0, 0)),
                         "rotate": keys("rotate", (0, 0), (1, 2), (2, 0))},
                "shoulder_front": {"rotate": keys("rotate", (0, 0), (1, 4), (2, 0))},
                "shoulder_back": {"rotate": keys("rotate", (0, 0), (1, -4), (2, 0))}}},
        },
    })


# ---- ArrowStuck ----

def make_stuck():
    F = "ArrowStuck"
    for i, (limb, light, trim, feather) in enumerate(TIERS):
        # The arrow's tail seen from behind: the nock in the middle of four feathers.
        vanes = []
        for a in (45, 135, 225, 315):
            r = math.radians(a)
            x, y = 40 + 30 * math.cos(r), 40 + 30 * math.sin(r)
            vanes += ["-draw", f"line 40,40 {x:.1f},{y:.1f}"]
        part(F, f"tail_{i + 1}", (80, 80),
             ["-fill", "none", "-stroke", INK, "-strokewidth", "16"] + vanes +
             ["-stroke", feather, "-strokewidth", "9"] + vanes +
             ["-stroke", INK, "-strokewidth", "3", "-fill", "#d9b382", "-draw", "circle 40,40 40,30",
              "-fill", trim, "-draw", "circle 40,40 40,35"])
    skins = {"default": {"tail": {"tail": {"image": "tail_1"}}}}
    for i, name in enumerate(SKINS):
        skins[name] = {"tail": {"tail": {"image": f"tail_{i + 1}"}}}
    write(F, {
        "name": "ArrowStuck",
        "pixelsPerUnit": 100,
        "bones": [{"name": "root"}, {"name": "tail", "parent": "root"}],
        "slots": [{"name": "tail", "bone": "tail", "attachment": "tail"}],
        "skins": skins,
        "animations": {
            # The arrow lands: it comes in large and quivers to rest.
            "arrow_hit": {"bones": {"tail": {
                "scale": keys("scale", (0, 1.8, 1.8), (0.08, 0.9, 0.9), (0.14, 1.05, 1.05), (0.2, 1, 1)),
                "rotate": keys("rotate", (0, 0), (0.08, 10), (0.16, -8), (0.24, 5), (0.32, -2), (0.4, 0))}}},
        },
    })


if __name__ == "__main__":
    make_aim()
    make_bow()
    make_hero()
    make_stuck()
