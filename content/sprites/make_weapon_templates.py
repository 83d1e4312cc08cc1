#!/usr/bin/env python3
"""Writes the object templates of the weapon screens in the screens' kit (Common and Weapon atlases, 1080 x 1920
reference, centre anchors): QPanels/weapon_panel.prefab, QPanels/weaponvideo_panel.prefab and the fly-over
widget QComps/marrowupdatecomp.prefab. Each view field names its widget by path; each collector lists the
images it restores. The outputs are committed; run this again after changing the layout.
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "uiproject", "Assets", "QBundles")
INKC = [0.23, 0.16, 0.13, 1]
WHITE = [1, 1, 1, 1]

def rect(pos=(0, 0), size=(0, 0), stretch=False):
    if stretch:
        return {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "sizeDelta": [0, 0], "anchoredPosition": [0, 0]}
    return {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": list(size), "anchoredPosition": list(pos)}

class N:
    def __init__(self, name, pos=(0, 0), size=(0, 0), stretch=False, active=True):
        self.d = {"name": name, "layer": 5, "rect": rect(pos, size, stretch), "components": [], "children": []}
        if not active: self.d["active"] = False
        self.parent = None
    def add(self, *kids):
        for k in kids:
            k.parent = self; self.d["children"].append(k.d)
        return self
    def comp(self, c): self.d["components"].append(c); return self
    def path(self):
        parts = []; n = self
        while n.parent is not None: parts.append(n.d["name"]); n = n.parent
        return "/".join(reversed(parts))

sprites = {}  # atlas -> [(node, sprite)]

def image(name, pos, size, atlas, sprite, raycast=False, sliced=False, color=None, active=True):
    n = N(name, pos, size, active=active)
    c = {"type": "platform::Image", "raycastTarget": raycast}
    if sliced: c["imageType"] = "Sliced"
    if color: c["color"] = color
    n.comp(c)
    sprites.setdefault(atlas, []).append((n, sprite))
    return n

def text(name, pos, size, font, color=INKC, bold=True, rich=False):
    n = N(name, pos, size)
    c = {"type": "platform::RichLabel" if rich else "platform::Text", "text": "", "fontSize": font,
         "alignment": "MiddleCenter", "color": color, "raycastTarget": False}
    if bold: c["fontStyle"] = "Bold"
    if rich: c.update({"enableWordWrapping": True, "enableAutoSizing": True, "fontSizeMin": font // 2, "fontSizeMax": font})
    n.comp(c)
    return n

def button(name, pos, size, sprite):
    n = image(name, pos, size, "Common", sprite, raycast=True, sliced=sprite.startswith("btn_") and not sprite.startswith("btn_round"))
    n.comp({"type": "platform::Button"})
    return n

def collector(node, atlas, root):
    items = sprites.get(atlas, [])
    node.comp({"type": "qelto::QSpriteAtlasCollector", "spriteAtlas": [atlas],
               "images": [n.path() for n, _ in items], "imageSpriteNames": [s for _, s in items]})

def view(root, vtype, fields):
    c = {"type": vtype}
    for k, n in fields.items(): c[k] = n.path()
    root.d["components"].insert(0, c)

def write(root, rel):
    with open(os.path.join(OUT, rel), "w") as f:
        json.dump(root.d, f, indent=2); f.write("\n")

# ---------------- weapon screen ----------------
sprites.clear()
root = N("weapon_panel", stretch=True)
F = {}
F["mask_image"] = mask = image("Mask", (0, 0), (0, 0), "Common", "popup_bg", raycast=True)
mask.d["rect"] = rect(stretch=True)
body = N("Body", stretch=True)
root.add(mask, body)
# The stocks sit exactly over the home screen's, which shows through when there is no mask.
coinBox = image("CoinBox", (-350, 830), (300, 88), "Common", "stock_bg", sliced=True)
coinBox.add(image("Icon", (-110, 0), (96, 96), "Common", "icon_coin"))
F["coin_text"] = t = text("Count", (36, 0), (190, 80), 48, WHITE); coinBox.add(t)
diaBox = image("DiamondBox", (-10, 830), (300, 88), "Common", "stock_bg", sliced=True)
diaBox.add(image("Icon", (-110, 0), (96, 96), "Common", "icon_diamond"))
F["diamond_text"] = t = text("Count", (36, 0), (190, 80), 48, WHITE); diaBox.add(t)
panel = image("Panel", (0, -10), (960, 1480), "Common", "panel_frame", raycast=True, sliced=True)
body.add(coinBox, diaBox, panel)
title = image("Title", (0, 712), (560, 140), "Common", "panel_title", sliced=True)
title.add(image("Icon", (0, 10), (110, 110), "Common", "icon_weapon"))
panel.add(title)

# forge block
F["updateStar_recttransform"] = forge = N("Forge", (0, 200), (900, 1000))
F["weaponName_text"] = t = text("Name", (0, 395), (700, 90), 64); forge.add(t)
stage = image("Stage", (0, 150), (440, 440), "Weapon", "weapon_stage"); forge.add(stage)
F["effect_exp_recttransform"] = fx = image("ForgeEffect", (0, 150), (440, 440), "Weapon", "forge_spark", active=False)
F["weapon_image"] = w = image("Weapon", (0, 150), (360, 360), "Weapon", "weapon_1"); forge.add(w, fx)
F["allstart_gray_recttransform"] = slots = N("Stars", (0, -140), (700, 120)); forge.add(slots)
for i in range(5):
    s = image(f"Slot{i + 1}", (-260 + 130 * i, 0), (112, 112), "Common", "icon_star_empty")
    s.add(image("Lit", (0, 0), (112, 112), "Common", "icon_star"))
    slots.add(s)
F["damage_text"] = t = text("Damage", (0, -250), (700, 80), 52, [0.76, 0.16, 0.12, 1]); forge.add(t)
F["exp_scrollbar"] = bar = image("Exp", (0, -350), (660, 60), "Common", "bar_bg", sliced=True)
area = N("Area", (0, 0), (0, 0)); area.d["rect"] = rect(stretch=True)
handle = image("Fill", (0, 0), (0, 0), "Common", "bar_fill", sliced=True); handle.d["rect"] = rect(stretch=True)
area.add(handle); bar.add(area)
bar.comp({"type": "platform::Scrollbar", "interactable": False, "handleRect": handle.path() if False else None})
forge.add(bar)

# upgrade block
F["updateLevel_recttransform"] = up = N("Upgrade", (0, 200), (900, 1000), active=False)
F["allstar_update_recttransform"] = frames = N("Stars", (0, 395), (600, 90)); up.add(frames)
for i in range(5):
    frames.add(image(f"Star{i + 1}", (-200 + 100 * i, 0), (92, 92), "Common", "icon_star"))
def tier_box(name, x, prefix):
    box = image(name, (x, 60), (380, 560), "Weapon", "tier_box", sliced=True)
    F[prefix + "weaponName_text"] = t = text("Name", (0, 210), (340, 80), 50); box.add(t)
    F[prefix + "weapon_image"] = w = image("Weapon", (0, 20), (280, 280), "Weapon", "weapon_1"); box.add(w)
    F[prefix + "damage_text"] = t = text("Damage", (0, -190), (340, 70), 44, [0.76, 0.16, 0.12, 1]); box.add(t)
    return box
up.add(tier_box("Old", -230, "old_"), tier_box("New", 230, "new_"))
up.add(image("Arrow", (0, 60), (96, 96), "Weapon", "next_arrow"))
F["update_effect_recttransform"] = fx = image("FullEffect", (0, 150), (560, 560), "Weapon", "weapon_glow", active=False)
panel.add(forge, up, fx)

# cost buttons
F["weaponUpdate_recttransform"] = btns = N("Buttons", (0, -500), (900, 200)); panel.add(btns)
F["forge_button"] = b = button("Forge", (0, 0), (500, 180), "btn_orange")
F["forge_text"] = t = text("Label", (0, 34), (420, 80), 60, WHITE); b.add(t)
b.add(image("Coin", (-60, -40), (60, 60), "Common", "icon_coin"))
F["forge_cost_text"] = t = text("Cost", (40, -40), (200, 60), 44, WHITE); b.add(t)
F["update_button"] = u = button("Update", (0, 0), (500, 180), "btn_green"); u.d["active"] = False
F["update_text"] = t = text("Label", (0, 34), (420, 80), 60, WHITE); u.add(t)
F["coinCost_recttransform"] = c = N("CoinCost", (-110, -40), (220, 64))
c.add(image("Icon", (-70, 0), (60, 60), "Common", "icon_coin"))
F["update_coinCost_text"] = t = text("Cost", (30, 0), (150, 60), 44, WHITE); c.add(t)
F["diamondCost_recttransform"] = d = N("DiamondCost", (110, -40), (220, 64))
d.add(image("Icon", (-70, 0), (60, 60), "Common", "icon_diamond"))
F["update_diaCost_text"] = t = text("Cost", (30, 0), (150, 60), 44, WHITE); d.add(t)
u.add(c, d)
F["updateVideo_button"] = v = button("Video", (0, 0), (560, 180), "btn_purple"); v.d["active"] = False
v.add(image("Icon", (-190, 4), (100, 100), "Common", "icon_video"))
F["update_video_richlabel"] = t = text("Label", (50, 4), (400, 140), 46, WHITE, rich=True); v.add(t)
btns.add(b, u, v)
F["CloseWeaponPanel_button"] = cb = button("Close", (0, -850), (380, 130), "btn_red")
F["CloseWeaponPane_richlabel"] = t = text("Label", (0, 4), (320, 110), 56, WHITE, rich=True); cb.add(t)
body.add(cb)
# the bar's handle, once its path is known
bar.d["components"][-1]["handleRect"] = handle.path()
view(root, "archery::MWeaponView", F)
collector(root, "Weapon", root)
collector(body, "Common", root)
write(root, "QPanels/weapon_panel.prefab")

# ---------------- fly-over ----------------
sprites.clear()
comp = N("marrowupdatecomp", (0, 0), (0, 0))
F = {}
F["update_recttransform"] = fx = image("Effect", (0, 0), (620, 620), "Weapon", "weapon_glow", active=False)
F["weapon_image"] = w = image("Weapon", (0, 0), (280, 280), "Weapon", "weapon_1")
comp.add(fx, w)
view(comp, "archery::MArrowCompView", F)
collector(comp, "Weapon", comp)
os.makedirs(os.path.join(OUT, "QComps"), exist_ok=True)
write(comp, "QComps/marrowupdatecomp.prefab")

# ---------------- weapon video offer ----------------
sprites.clear()
root = N("weaponvideo_panel", stretch=True)
F = {}
dim = image("Dim", (0, 0), (0, 0), "Common", "popup_bg", raycast=True); dim.d["rect"] = rect(stretch=True)
body = N("Body", stretch=True)
root.add(dim, body)
panel = image("Panel", (0, 0), (880, 1180), "Common", "panel_frame", raycast=True, sliced=True); body.add(panel)
title = image("Title", (0, 580), (640, 140), "Common", "panel_title", sliced=True)
F["title_richlabel"] = t = text("Label", (0, 10), (520, 110), 60, WHITE, rich=True); title.add(t)
panel.add(title)
F["updateStar_recttransform"] = st = N("Weapon", (0, 170), (800, 700)); panel.add(st)
F["weaponName_text"] = t = text("Name", (0, 290), (640, 80), 56); st.add(t)
st.add(image("Stage", (0, 80), (340, 340), "Weapon", "weapon_stage"))
F["weapon_image"] = w = image("Picture", (0, 80), (280, 280), "Weapon", "weapon_1"); st.add(w)
stars = N("Stars", (0, -190), (600, 160)); st.add(stars)
for k, n in enumerate((3, 4, 5)):
    s = N(f"Star{n}", (-160 + 160 * k, 0), (140, 140))
    F[f"star{n}_recttransform"] = s
    F[f"star{n}_loop_recttransform"] = lp = image("Loop", (0, 0), (190, 190), "Weapon", "forge_spark", active=False)
    F[f"star{n}_creat_recttransform"] = cr = image("Create", (0, 0), (260, 260), "Weapon", "weapon_glow", active=False)
    F[f"stargray{n}_image"] = g = image("Gray", (0, 0), (130, 130), "Common", "icon_star_empty")
    F[f"star{n}_image"] = li = image("Lit", (0, 0), (130, 130), "Common", "icon_star", active=False)
    # the waiting and the new star: a lit star in its light
    lp.add(image("Star", (0, 0), (130, 130), "Common", "icon_star"))
    cr.add(image("Star", (0, 0), (130, 130), "Common", "icon_star"))
    s.add(lp, cr, g, li); stars.add(s)
F["describe_richlabel"] = t = text("Describe", (0, -170), (740, 150), 48, rich=True); panel.add(t)
F["video_button"] = v = button("Video", (0, -350), (560, 160), "btn_purple")
v.add(image("Icon", (-190, 4), (96, 96), "Common", "icon_video"))
F["video_reward_richlabel"] = t = text("Label", (50, 4), (400, 130), 44, WHITE, rich=True); v.add(t)
F["ok_button"] = o = button("Ok", (0, -350), (460, 160), "btn_green"); o.d["active"] = False
F["ok_richlabel"] = t = text("Label", (0, 4), (400, 130), 58, WHITE, rich=True); o.add(t)
F["tips_richlabel"] = t = text("Tips", (0, -460), (700, 60), 38, [0.48, 0.29, 0.12, 1], bold=False, rich=True)
F["cancel_button"] = c = button("Cancel", (0, -700), (320, 110), "btn_grey")
F["cancel_richlabel"] = t = text("Label", (0, 4), (280, 90), 48, WHITE, rich=True); c.add(t)
panel.add(v, o, t if False else F["tips_richlabel"])
body.add(c)
view(root, "archery::MWeaponVideoView", F)
collector(root, "Weapon", root)
collector(body, "Common", root)
write(root, "QPanels/weaponvideo_panel.prefab")
print("ok")
