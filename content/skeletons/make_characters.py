#!/usr/bin/env python3
"""Makes the level characters: three skeletons (Guard, Civilian, Rogue) with their part images under
uiproject/<Name>/, and the six skin templates under ../uiproject/Assets/QBundles/Skins/ that show them.

Same flat cartoon style as the villager (solid fills, one dark outline, the far limbs a shade darker).
Every figure shares one humanoid rig (hip, torso, neck, head, two arms of three bones, two legs of three
bones and a "held" slot in the near hand); proportions, gait and fall differ per skeleton, and each skin
swaps the garment parts. The outputs are committed; run this again (needs ImageMagick's convert) after
changing a part, a pose or a template.
"""
import json
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SKINS_DIR = os.path.join(HERE, "..", "uiproject", "Assets", "QBundles", "Skins")

OUTLINE = "#3b2a20"
SKIN = "#f2c29b"
WOOD = "#8a5a32"
STEEL = "#b8bec8"
DARK = [0.82, 0.82, 0.82, 1]  # the far side of the body

# The rig; lengths in world units (100 px of a part image is one unit).
# Per skeleton: hip height, torso height, shoulder x offsets, hip width, and upper/lower leg lengths.
RIGS = {
    "Guard": dict(hip=0.76, torso=0.62, shoulder=(-0.05, 0.03), hipw=0.07, thigh=0.35, shin=0.33,
                  arm=(0.31, 0.28)),
    "Civilian": dict(hip=0.72, torso=0.56, shoulder=(-0.04, 0.02), hipw=0.06, thigh=0.33, shin=0.31,
                     arm=(0.29, 0.26)),
    "Rogue": dict(hip=0.78, torso=0.58, shoulder=(-0.03, 0.02), hipw=0.05, thigh=0.36, shin=0.34,
                  arm=(0.31, 0.28)),
}

# Bones that carry colliders in the skin templates, with the collider on a child of the bone's object.
BODY_COLLIDERS = ["torso", "arm_upper_l", "arm_upper_r", "leg_upper_l", "leg_upper_r", "leg_lower_l",
                  "leg_lower_r"]


def run(cmd):
    subprocess.run(cmd, check=True)


def part(folder, name, w, h, fill, *draw):
    """A transparent canvas with the shapes drawn in the fill and the outline."""
    run(["convert", "-size", f"{w}x{h}", "xc:none", "-fill", fill, "-stroke", OUTLINE, "-strokewidth", "3",
         *draw, "-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{os.path.join(folder, name)}.png"])


def d(text):
    return ["-draw", text]


def face(x0=0):
    """Eyes and mouth of a head facing right (three-quarter view)."""
    return ["-fill", OUTLINE, "-stroke", "none", *d(f"circle {x0 + 30},21 {x0 + 30},18"),
            *d(f"circle {x0 + 39},21 {x0 + 39},18"), "-fill", "none", "-stroke", OUTLINE, "-strokewidth", "2",
            *d(f"arc {x0 + 26},26 {x0 + 40},36 20,160")]


# ---- part images ----

def limbs(folder, sleeve, forearm, trousers, boot, thick=0):
    """The limb parts every skeleton has: garment colours are drawn in, not tinted."""
    t = thick
    part(folder, "arm_upper", 16 + t, 36, sleeve, *d(f"roundrectangle 2,2 {13 + t},33 5,5"))
    part(folder, "arm_lower", 14 + t, 32, forearm, *d(f"roundrectangle 2,2 {11 + t},29 5,5"))
    part(folder, "hand", 16, 16, SKIN, *d("circle 8,8 8,2"))
    part(folder, "leg_upper", 18 + t, 38, trousers, *d(f"roundrectangle 2,2 {15 + t},35 5,5"))
    part(folder, "leg_lower", 16 + t, 36, trousers, *d(f"roundrectangle 2,2 {13 + t},33 5,5"),
         "-fill", boot, *d(f"roundrectangle 2,20 {13 + t},33 4,4"))
    part(folder, "foot", 26, 14, boot, *d("roundrectangle 2,2 23,11 5,5"))


def draw_guard(folder):
    limbs(folder, "#7d8796", SKIN, "#4d5563", "#3f3a36", thick=2)
    part(folder, "head", 48, 48, SKIN, *d("circle 24,24 24,3"), *face(-2))
    # guard: steel helmet with a nose guard and a plate cuirass over a blue tunic
    part(folder, "helmet", 56, 36, STEEL, *d("roundrectangle 3,18 53,30 4,4"),
         *d("roundrectangle 8,3 47,24 12,12"), "-fill", "#8a8f98", *d("rectangle 34,14 38,33"))
    part(folder, "torso_guard", 50, 66, "#3f5f9a", *d("roundrectangle 2,2 47,63 10,10"),
         "-fill", STEEL, *d("roundrectangle 7,6 42,46 8,8"), "-fill", "#4a3020", *d("rectangle 4,46 45,53"),
         "-fill", "#d8b44a", "-stroke", "none", *d("rectangle 22,47 27,52"))
    part(folder, "spear", 18, 170, WOOD, *d("roundrectangle 6,26 11,167 2,2"),
         "-fill", STEEL, *d("polygon 9,2 16,28 2,28"))
    # soldier: red tunic with a cross strap, brimmed iron hat, short sword
    part(folder, "kettle_hat", 64, 30, "#6f747c", *d("roundrectangle 2,18 61,26 4,4"),
         *d("roundrectangle 14,3 49,21 10,10"))
    part(folder, "torso_soldier", 50, 66, "#a8342c", *d("roundrectangle 2,2 47,63 10,10"),
         "-fill", "#5a3a22", "-stroke", OUTLINE, "-strokewidth", "2", *d("polygon 8,4 16,4 44,48 36,48"),
         *d("rectangle 4,46 45,53"))
    part(folder, "sword", 18, 78, STEEL, *d("polygon 6,4 9,0 12,4 12,54 6,54"),
         "-fill", "#d8b44a", *d("roundrectangle 1,54 16,60 2,2"), "-fill", WOOD, *d("rectangle 6,60 12,75"))


def draw_civilian(folder):
    limbs(folder, "#b9a27a", SKIN, "#6b4a2e", "#4a3020")
    part(folder, "head", 48, 48, SKIN, *d("circle 24,24 24,3"), *face(-2),
         "-fill", "#f0a0a0", "-stroke", "none", *d("circle 38,29 38,26"))
    # merchant: round belly in a green coat, wide felt hat, coin purse in hand
    part(folder, "torso_merchant", 56, 62, "#4f7a3a", *d("roundrectangle 2,2 53,59 12,12"),
         "-fill", "#e9dcb5", *d("roundrectangle 20,4 36,40 4,4"), "-fill", "#4a3020",
         *d("rectangle 3,42 52,49"), "-fill", "#d8b44a", "-stroke", "none", *d("rectangle 25,43 31,48"))
    part(folder, "hat_merchant", 70, 30, "#7a4e2a", *d("ellipse 35,22 33,6 0,360"),
         *d("roundrectangle 18,3 52,22 8,8"), "-fill", "#c9a04a", *d("rectangle 19,14 51,19"))
    part(folder, "purse", 26, 28, "#9a6a34", *d("ellipse 13,17 10,9 0,360"),
         *d("roundrectangle 8,3 18,10 3,3"), "-fill", "#d8b44a", "-stroke", "none", *d("circle 13,17 13,14"))
    # lady: fitted bodice, long bell skirt over the legs, hair in a bun
    part(folder, "torso_lady", 40, 56, "#b0457a", *d("roundrectangle 4,2 35,53 10,10"),
         "-fill", "#f4e2ec", *d("polygon 12,3 28,3 20,18"))
    part(folder, "skirt", 70, 64, "#b0457a", *d("polygon 20,3 50,3 67,60 3,60"),
         "-fill", "#e8c0d4", *d("rectangle 5,52 65,60"))
    part(folder, "hair_lady", 58, 42, "#5a3320", *d("circle 14,18 14,5"),
         *d("roundrectangle 10,8 50,30 14,14"), "-fill", "#d84a6a", *d("circle 16,10 16,6"))
    part(folder, "coat_tail", 58, 30, "#4f7a3a", *d("polygon 6,2 52,2 56,27 2,27"))
    part(folder, "fan", 36, 30, "#f4e2ec", *d("path 'M 18,28 L 2,10 Q 18,-4 34,10 Z'"),
         "-fill", "none", "-strokewidth", "2", *d("line 18,28 10,6"), *d("line 18,28 26,6"))


def draw_rogue(folder):
    limbs(folder, "#4a4a58", SKIN, "#3a3a46", "#26262e")
    part(folder, "head", 48, 48, SKIN, *d("circle 24,24 24,3"), *face(-2))
    # assassin: dark hood with a mask over the mouth, leather vest, dagger
    part(folder, "hood", 58, 60, "#2d2d3a", *d("path 'M 6,56 L 4,28 Q 6,2 30,2 Q 54,4 54,30 L 52,56 Z'"),
         "-fill", SKIN, *d("roundrectangle 18,18 50,34 6,6"), "-fill", OUTLINE, "-stroke", "none",
         *d("circle 33,26 33,23"), *d("circle 42,26 42,23"), "-fill", "#1f1f28", "-stroke", OUTLINE,
         *d("roundrectangle 16,34 52,46 4,4"))
    part(folder, "torso_assassin", 38, 62, "#3a3a48", *d("roundrectangle 2,2 35,59 9,9"),
         "-fill", "#6a4a36", *d("polygon 6,6 32,46 28,52 4,14"), "-fill", "#8a1c1c", *d("rectangle 3,44 34,50"))
    part(folder, "dagger", 12, 40, STEEL, *d("polygon 3,26 6,0 9,26"), "-fill", "#3b2a20",
         *d("rectangle 3,26 9,38"))
    # monk: saffron robe with a sash and prayer beads, shaved head, long staff
    part(folder, "robe_monk", 44, 70, "#e08a2a", *d("roundrectangle 2,2 41,67 10,10"),
         "-fill", "#b84a1a", *d("polygon 6,2 16,2 40,52 30,58"), "-fill", "#6a3a1a", "-stroke", "none",
         *d("circle 20,14 20,11"), *d("circle 26,20 26,17"), *d("circle 31,27 31,24"))
    part(folder, "robe_skirt", 52, 40, "#e08a2a", *d("polygon 8,2 44,2 50,37 2,37"))
    part(folder, "straw_hat", 72, 28, "#d9b865", *d("polygon 36,2 70,24 2,24"),
         "-fill", "#a8843a", *d("rectangle 20,18 52,24"))
    part(folder, "tassets", 40, 26, "#2d2d3a", *d("polygon 4,2 36,2 38,23 2,23"),
         "-fill", "#8a1c1c", *d("rectangle 17,2 23,23"))
    part(folder, "staff", 14, 190, WOOD, *d("roundrectangle 4,6 10,187 3,3"),
         "-fill", "#d8b44a", *d("circle 7,8 7,2"), *d("rectangle 3,60 11,66"))


DRAW = {"Guard": draw_guard, "Civilian": draw_civilian, "Rogue": draw_rogue}

# ---- skeletons ----


def bones(r):
    sx, _ = r["shoulder"]
    up, low = r["arm"]
    b = [
        {"name": "root"},
        {"name": "hip", "parent": "root", "y": r["hip"]},
        {"name": "torso", "parent": "hip"},
        {"name": "neck", "parent": "torso", "y": r["torso"]},
        {"name": "head", "parent": "neck"},
    ]
    for side, x in (("r", r["shoulder"][0]), ("l", r["shoulder"][1])):
        b += [
            {"name": f"arm_upper_{side}", "parent": "torso", "x": x, "y": round(r["torso"] - 0.07, 3)},
            {"name": f"arm_lower_{side}", "parent": f"arm_upper_{side}", "y": -up},
            {"name": f"hand_{side}", "parent": f"arm_lower_{side}", "y": -low},
        ]
    for side, x in (("r", -r["hipw"]), ("l", r["hipw"])):
        b += [
            {"name": f"leg_upper_{side}", "parent": "hip", "x": x, "y": 0.02},
            {"name": f"leg_lower_{side}", "parent": f"leg_upper_{side}", "y": -r["thigh"]},
            {"name": f"foot_{side}", "parent": f"leg_lower_{side}", "y": -r["shin"]},
        ]
    del sx
    return b


def slots(skirt):
    s = []
    for n, a in (("arm_upper_r", "arm_upper"), ("arm_lower_r", "arm_lower"), ("hand_r", "hand"),
                 ("leg_upper_r", "leg_upper"), ("leg_lower_r", "leg_lower"), ("foot_r", "foot")):
        s.append({"name": n, "bone": n, "attachment": a, "color": DARK})
    for n, a in (("leg_upper_l", "leg_upper"), ("leg_lower_l", "leg_lower"), ("foot_l", "foot")):
        s.append({"name": n, "bone": n, "attachment": a})
    s.append({"name": "torso", "bone": "torso", "attachment": "torso"})
    if skirt:
        s.append({"name": "skirt", "bone": "hip", "attachment": "skirt"})
    s += [
        {"name": "head", "bone": "head", "attachment": "head"},
        {"name": "hat", "bone": "head", "attachment": "hat"},
        {"name": "held", "bone": "hand_l", "attachment": "held"},
        {"name": "arm_upper_l", "bone": "arm_upper_l", "attachment": "arm_upper"},
        {"name": "arm_lower_l", "bone": "arm_lower_l", "attachment": "arm_lower"},
        {"name": "hand_l", "bone": "hand_l", "attachment": "hand"},
    ]
    return s


def default_skin(r):
    s = {}
    for side in "rl":
        s[f"arm_upper_{side}"] = {"arm_upper": {"y": -0.15}}
        s[f"arm_lower_{side}"] = {"arm_lower": {"y": -0.13}}
        s[f"hand_{side}"] = {"hand": {"y": -0.04}}
        s[f"leg_upper_{side}"] = {"leg_upper": {"y": round(-r["thigh"] / 2, 3)}}
        s[f"leg_lower_{side}"] = {"leg_lower": {"y": round(-r["shin"] / 2, 3)}}
        s[f"foot_{side}"] = {"foot": {"x": 0.05, "y": -0.03}}
    s["head"] = {"head": {"y": 0.22}}
    return s


def region(image, **place):
    out = {"image": image}
    out.update(place)
    return out


def named_skins(name, r):
    t = r["torso"]
    if name == "Guard":
        return {
            "guard": {"torso": {"torso": region("torso_guard", y=t / 2)},
                      "hat": {"hat": region("helmet", y=0.38)},
                      "held": {"held": region("spear", x=0.0, y=0.42)}},
            "soldier": {"torso": {"torso": region("torso_soldier", y=t / 2)},
                        "hat": {"hat": region("kettle_hat", y=0.42)},
                        "held": {"held": region("sword", x=0.02, y=0.24, rotation=-20)}},
        }
    if name == "Civilian":
        return {
            "merchant": {"torso": {"torso": region("torso_merchant", x=0.02, y=t / 2)},
                         "skirt": {"skirt": region("coat_tail", x=0.02, y=-0.06)},
                         "hat": {"hat": region("hat_merchant", y=0.42)},
                         "held": {"held": region("purse", y=-0.1)}},
            "lady": {"torso": {"torso": region("torso_lady", y=0.3)},
                     "skirt": {"skirt": region("skirt", y=-0.22)},
                     "hat": {"hat": region("hair_lady", x=-0.03, y=0.34)},
                     "held": {"held": region("fan", x=0.04, y=0.1)}},
        }
    return {
        "assassin": {"torso": {"torso": region("torso_assassin", y=t / 2)},
                     "skirt": {"skirt": region("tassets", y=-0.05)},
                     "hat": {"hat": region("hood", x=0.01, y=0.2)},
                     "held": {"held": region("dagger", x=0.02, y=0.1, rotation=-70)}},
        "monk": {"torso": {"torso": region("robe_monk", y=0.3)},
                 "skirt": {"skirt": region("robe_skirt", y=-0.12)},
                 "hat": {"hat": region("straw_hat", y=0.44)},
                 "held": {"held": region("staff", y=0.3)}},
    }


def keys(kind, frames):
    """Keys of one timeline from (time, value) pairs; a value is an angle or an (x, y) pair."""
    out = []
    for time, v in frames:
        if kind == "rotate":
            out.append({"time": time, "angle": v})
        else:
            out.append({"time": time, "x": v[0], "y": v[1]})
    return out


def cycle(period, a, b, phase=0.0):
    """A swing from a to b and back over one period, starting at a (half a period later when phase=0.5)."""
    if phase:
        a, b = b, a
    return [(0, a), (round(period / 2, 3), b), (period, a)]


def gait(period, leg, knee, arm, elbow, lean, bob, head=2):
    """Walk or run: legs and arms swing against each other, the knee of the leg swinging forward bends."""
    h = round(period / 2, 3)
    q = round(period / 4, 3)
    q3 = round(period * 3 / 4, 3)
    return {"bones": {
        "hip": {"translate": keys("translate", [(0, (0, 0)), (q, (0, bob)), (h, (0, 0)), (q3, (0, bob)),
                                                (period, (0, 0))])},
        "torso": {"rotate": keys("rotate", [(0, lean), (h, lean), (period, lean)])},
        "head": {"rotate": keys("rotate", [(0, head), (q, 0), (h, head), (q3, 0), (period, head)])},
        "leg_upper_l": {"rotate": keys("rotate", cycle(period, leg, -leg))},
        "leg_upper_r": {"rotate": keys("rotate", cycle(period, -leg, leg))},
        "leg_lower_l": {"rotate": keys("rotate", [(0, -5), (h, -10), (q3, -knee), (period, -5)])},
        "leg_lower_r": {"rotate": keys("rotate", [(0, -10), (q, -knee), (h, -5), (period, -10)])},
        "foot_l": {"rotate": keys("rotate", [(0, 0), (h, 5), (q3, -10), (period, 0)])},
        "foot_r": {"rotate": keys("rotate", [(0, 5), (q, -10), (h, 0), (period, 5)])},
        "arm_upper_l": {"rotate": keys("rotate", cycle(period, -arm, arm))},
        "arm_upper_r": {"rotate": keys("rotate", cycle(period, arm, -arm))},
        "arm_lower_l": {"rotate": keys("rotate", cycle(period, elbow, elbow + 15))},
        "arm_lower_r": {"rotate": keys("rotate", cycle(period, elbow + 15, elbow))},
    }}


def animations(name):
    style = {"Guard": dict(walk=(1.1, 20, 40, 16, 8, -2, 0.025), run=(0.64, 38, 80, 40, 60, -10, 0.06),
                           fall=-1),
             "Civilian": dict(walk=(1.0, 24, 45, 22, 10, -3, 0.03), run=(0.6, 36, 75, 42, 55, -8, 0.05),
                              fall=1),
             "Rogue": dict(walk=(0.9, 26, 50, 18, 20, -6, 0.02), run=(0.5, 44, 90, 48, 70, -14, 0.07),
                           fall=-1)}[name]
    fall = style["fall"]  # -1: falls forward (face down), 1: falls backwards
    idle = {"bones": {
        "hip": {"translate": keys("translate", [(0, (0, 0)), (1, (0, -0.012)), (2, (0, 0))])},
        "torso": {"rotate": keys("rotate", [(0, 0), (1, 2), (2, 0)])},
        "head": {"rotate": keys("rotate", [(0, 0), (1, -3), (2, 0)])},
        "arm_upper_l": {"rotate": keys("rotate", [(0, -3), (1, 3), (2, -3)])},
        "arm_upper_r": {"rotate": keys("rotate", [(0, 3), (1, -3), (2, 3)])},
        "arm_lower_l": {"rotate": keys("rotate", [(0, 5), (1, 10), (2, 5)])},
        "arm_lower_r": {"rotate": keys("rotate", [(0, 5), (1, 10), (2, 5)])},
    }}
    flash = [{"time": 0, "color": [1, 0.45, 0.45, 1]}, {"time": 0.25, "color": [1, 1, 1, 1]}]
    hit = {"bones": {
        "hip": {"translate": keys("translate", [(0, (0, 0)), (0.1, (-0.08, 0)), (0.4, (0, 0))])},
        "torso": {"rotate": keys("rotate", [(0, 0), (0.1, 12), (0.4, 0)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.1, 15), (0.4, 0)])},
        "arm_upper_l": {"rotate": keys("rotate", [(0, 0), (0.1, 40), (0.4, 0)])},
        "arm_upper_r": {"rotate": keys("rotate", [(0, 0), (0.1, -30), (0.4, 0)])},
    }, "slots": {"torso": {"color": flash}, "head": {"color": flash}}}
    down = 90 * fall
    death = {"bones": {
        "hip": {"rotate": keys("rotate", [(0, 0), (0.2, -8 * fall), (0.8, down - 2 * fall), (1, down)]),
                "translate": keys("translate", [(0, (0, 0)), (0.2, (0, 0.04)), (0.8, (0, -0.6)),
                                                (1, (0, -0.62))])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.3, 20), (0.9, -10), (1, -8)])},
        "arm_upper_l": {"rotate": keys("rotate", [(0, 0), (0.3, 120), (0.9, 160), (1, 165)])},
        "arm_upper_r": {"rotate": keys("rotate", [(0, 0), (0.3, -60), (0.9, 150), (1, 150)])},
        "leg_upper_l": {"rotate": keys("rotate", [(0, 0), (0.5, 15), (1, 10)])},
        "leg_lower_l": {"rotate": keys("rotate", [(0, 0), (0.5, -20), (1, -5)])},
    }, "slots": {"held": {"attachment": [{"time": 0, "name": "held"}, {"time": 0.3, "name": None}]},
                 "hat": {"attachment": [{"time": 0, "name": "hat"}, {"time": 0.7, "name": None}]}},
        "events": [{"time": 0.8, "name": "fall"}]}
    walk = gait(*style["walk"])
    walk["events"] = [{"time": 0, "name": "step"}, {"time": round(style["walk"][0] / 2, 3), "name": "step"}]
    run_ = gait(*style["run"], head=4)
    run_["events"] = [{"time": 0, "name": "step"}, {"time": round(style["run"][0] / 2, 3), "name": "step"}]
    return {"idle": idle, "walk": walk, "run": run_, "hit": hit, "death": death}


def skeleton(name):
    r = RIGS[name]
    named = named_skins(name, r)
    # The default skin must hold every setup attachment: it wears the first skin's garments, and every
    # named skin replaces all of them.
    base = default_skin(r)
    base.update(next(iter(named.values())))
    skins = {"default": base}
    skins.update(named)
    return {
        "name": name,
        "pixelsPerUnit": 100,
        "bones": bones(r),
        "slots": slots(skirt=name in ("Civilian", "Rogue")),
        "skins": skins,
        "events": {"step": {}, "fall": {}},
        "animations": animations(name),
    }


# ---- skin templates ----

# Skin row stem -> (skeleton, skin name)
TEMPLATES = {
    "role_guard": ("Guard", "guard"),
    "role_soldier": ("Guard", "soldier"),
    "role_merchant": ("Civilian", "merchant"),
    "role_lady": ("Civilian", "lady"),
    "role_assassin": ("Rogue", "assassin"),
    "role_monk": ("Rogue", "monk"),
}


def setup_positions(bone_list):
    """World position of every bone in the setup pose (no setup rotations or scales in this rig)."""
    pos = {}
    for b in bone_list:
        px, py = pos.get(b.get("parent"), (0.0, 0.0))
        pos[b["name"]] = (round(px + b.get("x", 0.0), 3), round(py + b.get("y", 0.0), 3))
    return pos


def collider_node(bone, r, width):
    """The child of a bone's object that carries the bone's collider, in the bone's space."""
    if bone == "torso":
        comp = {"type": "platform::BoxCollider2D", "offset": [0, round(r["torso"] / 2, 3)],
                "size": [width, r["torso"]]}
    elif bone.startswith("arm_upper"):
        comp = {"type": "platform::BoxCollider2D", "offset": [0, -0.15], "size": [0.14, 0.32]}
    elif bone.startswith("leg_upper"):
        comp = {"type": "platform::BoxCollider2D", "offset": [0, round(-r["thigh"] / 2, 3)],
                "size": [0.16, r["thigh"]]}
    else:
        comp = {"type": "platform::BoxCollider2D", "offset": [0, round(-r["shin"] / 2, 3)],
                "size": [0.14, r["shin"]]}
    return {"name": bone + "_collider", "layer": 0, "pos": [0, 0, 0], "components": [comp]}


def node(name, pos, children):
    return {"name": name, "active": True, "layer": 0, "pos": [pos[0], pos[1], 0], "rot": 0,
            "scale": [1, 1, 1], "components": [], "children": children}


def skin_template(stem, skel_name, skin_name, at=""):
    """The skin tree; `at` is its path from the root of the template or scene that holds it (references are
    paths from that root)."""
    r = RIGS[skel_name]
    pos = setup_positions(bones(r))
    torso_width = {"Guard": 0.46, "Civilian": 0.48, "Rogue": 0.36}[skel_name]
    head = node("head", pos["head"], [{
        "name": "head_collider", "layer": 0, "pos": [0, 0, 0],
        "components": [{"type": "platform::CircleCollider2D", "offset": [0, 0.22], "radius": 0.25}]}])
    children = [head] + [node(b, pos[b], [collider_node(b, r, torso_width)]) for b in BODY_COLLIDERS]
    skeleton_path = f"Assets/QBundles/Skeletons/{skel_name}.skeleton"
    return {
        "name": stem,
        "dependencies": [skeleton_path],
        "active": True,
        "layer": 0,
        "pos": [0, 0, 0],
        "rot": 0,
        "scale": [1, 1, 1],
        "components": [
            {"type": "platform::SkeletonRenderer", "skeleton": skeleton_path, "skin": skin_name,
             "animation": "idle", "loop": True},
            {"type": "platform::BoneFollower", "enabled": False, "bones": ["head"] + BODY_COLLIDERS,
             "followRotation": True, "followScale": True},
            {"type": "archery::RoleSkin", "_damageAudio": 10005, "_damageAudioDelayFrame": 0,
             "_dieAudio": 10005, "_dieAudioDelayFrame": 6,
             "_criticalBones": [(at + "/" if at else "") + "head/head_collider"], "_skeletonUtility": at},
        ],
        "children": children,
    }


def dumps(v, indent=""):
    """JSON with one member per line; arrays of plain values and small objects stay on one line."""
    flat = json.dumps(v, ensure_ascii=False)
    if not isinstance(v, (dict, list)) or len(flat) + len(indent) <= 100 and "[{" not in flat:
        return flat
    inner = indent + " "
    if isinstance(v, list):
        return "[\n" + ",\n".join(inner + dumps(e, inner) for e in v) + "\n" + indent + "]"
    return "{\n" + ",\n".join(inner + json.dumps(k, ensure_ascii=False) + ": " + dumps(e, inner)
                              for k, e in v.items()) + "\n" + indent + "}"


def write_json(path, doc):
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(doc) + "\n")


# The characters' show scene (tests/app/data/characters.scene.json, shown by scripts/show-characters.sh and
# screenshot by the app tests): each role as a level holds it, a RoleEntity whose child is the skin tree.
SHOW = [("role_guard", "walk"), ("role_soldier", "run"), ("role_merchant", "idle"), ("role_lady", "walk"),
        ("role_assassin", "run"), ("role_monk", "walk")]
SHOW_SCENE = os.path.join(HERE, "..", "..", "tests", "app", "data", "characters.scene.json")


def show_scene():
    roots = [{"name": "camera", "pos": [0, 0.1, -10], "components": [
        {"type": "platform::Camera", "orthographic": True, "orthographicSize": 2.4, "clearFlags": "SolidColor",
         "backgroundColor": [0.55, 0.7, 0.85, 1]}]}]
    for i, (stem, animation) in enumerate(SHOW):
        skin = skin_template(stem, *TEMPLATES[stem], at=stem)
        del skin["dependencies"]
        skin["components"][0]["animation"] = animation
        roots.append({"name": stem.split("_")[1], "pos": [[-1.6, 0, 1.6][i % 3], [0.3, -2.1][i // 3], 0],
                      "components": [{"type": "archery::RoleEntity"}], "children": [skin]})
    return {"name": "Characters", "roots": roots}


def main():
    for name, draw in DRAW.items():
        folder = os.path.join(HERE, "uiproject", name)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
        draw(folder)
        write_json(os.path.join(folder, "skeleton.json"), skeleton(name))
    os.makedirs(SKINS_DIR, exist_ok=True)
    for stem, (skel, skin) in TEMPLATES.items():
        write_json(os.path.join(SKINS_DIR, stem + ".prefab"), skin_template(stem, skel, skin))
    write_json(SHOW_SCENE, show_scene())


if __name__ == "__main__":
    main()
