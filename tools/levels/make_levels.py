#!/usr/bin/env python3
"""Writes the level templates content/uiproject/Assets/QBundles/Levels/level_001.prefab ... level_045.prefab.

Each layout below is drawn by hand as a small function; the table LEVELS at the end says which layout (and
which variation of it: mirrored, other skins, tougher targets, shorter fuses) each level uses. The output is
committed, so a build needs no Python; run this again after changing a layout or a skin:

    python3 tools/levels/make_levels.py [--skins DIR] [--out DIR]

Characters are copied from the skin templates (content/uiproject/Assets/QBundles/Skins/<skin>.prefab): a role
is a RoleEntity object whose child is the skin's tree, its references rewritten to paths from the level root.
The template format is described in game/gameplay/LevelFormat.md.
"""
import argparse
import copy
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUNDLES = os.path.join(ROOT, "content", "uiproject", "Assets", "QBundles")
ATLAS = "Levels"
ATLAS_BUNDLE = "assets/qbundles/spriteatlas/levels.spriteatlas"

# ESceneLayer
DEFAULT, SEE_THROUGH, FLOOR, OPPOSE, WALL, WIDGET = 0, 2, 8, 10, 12, 13
GROUND_Y = -3.0
HIT_WOOD, HIT_BODY = 10006, 10005
# Enough to end anyone at the highest recommended damage of the level sheets.
LETHAL = 999999

# Backdrop of each group of five levels, as the scene-map rows the level sheets give them.
BACKDROPS = ["map_gate", "map_market", "map_tavern", "map_bamboo", "map_temple", "map_ferry", "map_wall",
             "map_palace", "map_fort"]

# Component fields that hold references (paths from the template root) in skins; event lists ({target, call,
# arg} entries) are rewritten too. A bone follower's "bones" are bone names, not paths.
REFERENCE_FIELDS = {"_criticalBones", "_skeletonUtility", "_bezCurve", "_targets", "_killer", "_killers",
                    "exceptRoleList", "path", "target", "follow", "camera", "spRenderers", "images",
                    "buttons", "toggles"}


def event(target, call, arg=None):
    e = {"target": target, "call": call}
    if arg is not None:
        e["arg"] = arg
    return e


def sorting(z):
    # Nearer (smaller z) draws on top.
    return int(round(100 - z * 10))


class Level:
    def __init__(self, number, skins_dir):
        self.name = "level_%03d" % number
        self.number = number
        self.skins_dir = skins_dir
        self.children = []
        self.renderers = []  # (path, sprite)
        self.dependencies = [ATLAS_BUNDLE]
        self.zs = {}
        self.condition = None
        self.radius = 0.5
        self.paths = {}  # name -> world anchors

    # ---- nodes

    def sprite(self, path, name, z):
        self.renderers.append((path, name))
        return {"type": "platform::SpriteRenderer", "sortingOrder": sorting(z)}

    def claim_z(self, name, z):
        if z in self.zs:
            sys.exit("%s: %s and %s share z %s" % (self.name, self.zs[z], name, z))
        self.zs[z] = name

    def add(self, node):
        self.children.append(node)
        return node

    def backdrop(self):
        name = BACKDROPS[(self.number - 1) // 5]
        self.add({"name": "Backdrop", "pos": [0, 0, 30], "components": [self.sprite("Backdrop", name, 30)]})
        self.claim_z("Ground", 25)
        self.add({"name": "Ground", "layer": FLOOR, "pos": [0, GROUND_Y - 0.3, 25],
                  "components": [self.sprite("Ground", "ground", 25),
                                 {"type": "platform::BoxCollider2D", "size": [13, 0.6]}]})

    def dummy(self, name, x, y, z, hp=100, post=True, extra=None):
        """A straw dummy (a plain life entity); its chest is at (x, y)."""
        self.claim_z(name, z)
        life = {"type": "archery::LifeEntity", "_initHp": hp, "_currentHp": hp, "_damageAudio": HIT_WOOD,
                "_dieAudio": HIT_WOOD}
        life.update(extra or {})
        children = []
        if post:
            top = y - 0.8
            length = top - GROUND_Y
            children.append({"name": "Post", "pos": [0, -0.8 - length / 2, 0.01], "scale": [1, length / 2.6, 1],
                             "components": [self.sprite(name + "/Post", "post", z + 0.01)]})
        return self.add({"name": name, "pos": [x, y, z],
                         "components": [self.sprite(name, "target_dummy", z), life,
                                        {"type": "platform::BoxCollider2D", "size": [0.76, 1.1],
                                         "offset": [0, 0.22]}],
                         "children": children})

    def wall(self, name, x, y, z, width=2.0, height=1.2, kind="wall_stone"):
        """A blocker the arrow stops at: no entity, a collider on the wall layer. (x, y) is its centre."""
        self.claim_z(name, z)
        return self.add({"name": name, "layer": WALL, "pos": [x, y, z], "scale": [width / 2.0, height / 1.2, 1],
                         "components": [self.sprite(name, kind, z),
                                        {"type": "platform::BoxCollider2D", "size": [2.0, 1.2]}]})

    def glass(self, name, x, y, z):
        """A window the arrow passes (layer 2)."""
        self.claim_z(name, z)
        return self.add({"name": name, "layer": SEE_THROUGH, "pos": [x, y, z],
                         "components": [self.sprite(name, "glass_pane", z),
                                        {"type": "platform::BoxCollider2D", "size": [1.4, 1.8]}]})

    def decor(self, name, sprite, x, y, z, scale=None):
        node = {"name": name, "pos": [x, y, z], "components": [self.sprite(name, sprite, z)]}
        if scale:
            node["scale"] = scale
        return self.add(node)

    def path(self, name, x, y, points):
        """A Bezier path through the anchors (straight segments: handles on the line)."""
        self.paths[name] = [(x + px, y + py) for px, py in points]
        pts = [list(points[0])]
        for a, b in zip(points, points[1:]):
            pts.append([a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3])
            pts.append([a[0] + 2 * (b[0] - a[0]) / 3, a[1] + 2 * (b[1] - a[1]) / 3])
            pts.append(list(b))
        return self.add({"name": name, "pos": [x, y, 0],
                         "components": [{"type": "platform::BezierPath", "points": pts}]})

    def role(self, name, skin, x, z, hp=100, y=GROUND_Y, face=1, components=None, extra=None):
        """A character: a role entity whose child is the skin's tree."""
        self.claim_z(name, z)
        role = {"type": "archery::RoleEntity", "_initHp": hp, "_currentHp": hp, "_damageAudio": HIT_BODY}
        role.update(extra or {})
        tree = self.skin_tree(skin, name, z)
        if face < 0:
            tree["scale"] = [-1, 1, 1]
        return self.add({"name": name, "pos": [x, y, z], "components": [role] + (components or []),
                         "children": [tree]})

    def wanderer(self, name, skin, path, start, z, switches, hp=100, walk=0.8, run=1.6, chances=(0.6, 0.3, 0.4),
                 idle=(1.0, 2.5), around=0.3):
        """A character wandering on a path by chance (walk, run, idle), then walking to its end."""
        freedom = {"type": "archery::FreedomAction", "_des": "wander", "_bezCurve": path, "_currentPoint": start,
                   "_freedom2targetCount": switches, "_walkSpeed": walk, "_runSpeed": run,
                   "_walkChance": chances[0], "_runChance": chances[1], "_idleChance": chances[2],
                   "_walkMinMax": [1.5, 3], "_runMinMax": [1, 2], "_idleDurationRange": list(idle),
                   "_aroundChance": around}
        # Placed where the action starts it, so its first step is along the path.
        x, y = self.point_on(path, start)
        return self.role(name, skin, x, z, hp=hp, y=y, components=[freedom])

    def point_on(self, path, t):
        """The point at fraction t of the (straight) path's length."""
        anchors = self.paths[path]
        legs = list(zip(anchors, anchors[1:]))
        lengths = [((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in legs]
        left = t * sum(lengths)
        for (a, b), n in zip(legs, lengths):
            if left <= n or n == lengths[-1]:
                f = left / n if n else 0
                return round(a[0] + (b[0] - a[0]) * f, 4), round(a[1] + (b[1] - a[1]) * f, 4)
            left -= n
        return anchors[-1]

    def skin_tree(self, skin, role_path, z):
        path = os.path.join(self.skins_dir, skin + ".prefab")
        try:
            with open(path, encoding="utf-8") as f:
                tree = json.load(f)
        except (OSError, ValueError) as e:
            sys.exit("%s: skin %s: %s" % (self.name, path, e))
        for dep in tree.pop("dependencies", []):
            if dep.lower() not in [d.lower() for d in self.dependencies]:
                self.dependencies.append(dep)
        tree["name"] = skin
        tree.pop("pos", None)
        prefix = role_path + "/" + skin
        paths = set()

        def walk(node, at):
            paths.add(at)
            for c in node.get("children", []):
                walk(c, (at + "/" if at else "") + c["name"])

        walk(tree, "")

        def rewrite(value):
            if isinstance(value, str):
                rel = value
                if rel == skin or rel.startswith(skin + "/"):
                    rel = rel[len(skin) + 1:]
                if rel in paths:
                    return prefix + ("/" + rel if rel else "")
            return value

        def fields(node):
            for comp in node.get("components", []):
                for key, value in comp.items():
                    if isinstance(value, list) and value and all(isinstance(e, dict) and "call" in e for e in value):
                        for e in value:
                            e["target"] = rewrite(e.get("target", ""))
                        continue
                    if key not in REFERENCE_FIELDS:
                        continue
                    if isinstance(value, list):
                        comp[key] = [rewrite(v) for v in value]
                    else:
                        comp[key] = rewrite(value)
                if comp.get("type") in ("platform::SkeletonRenderer", "platform::SpriteRenderer"):
                    comp["sortingOrder"] = sorting(z) + comp.get("sortingOrder", 0)
            for c in node.get("children", []):
                fields(c)

        fields(tree)
        return copy.deepcopy(tree)

    # ---- conditions

    def kill(self, targets, one_shot=False, ordered=False):
        self.condition = {"type": "archery::KillTargetCondition", "_targets": targets,
                          "_oneShotDead": one_shot, "_limitSequence": ordered}

    def a_kills_b(self, killer, targets):
        self.condition = {"type": "archery::AKillBCondition", "_killer": killer, "_targets": targets}

    def defend(self, targets, killers):
        self.condition = {"type": "archery::DefendTargetCondition", "_targets": targets, "_killers": killers}

    def json(self):
        if not self.condition:
            sys.exit(self.name + ": no condition")
        collector = {"type": "qelto::QSpriteAtlasCollector", "spriteAtlas": [ATLAS],
                     "spRenderers": [p for p, _ in self.renderers],
                     "spriteRendererSpriteNames": [s for _, s in self.renderers]}
        return {"name": self.name, "dependencies": self.dependencies, "active": True, "layer": 0,
                "pos": [0, 0, 0],
                "components": [{"type": "archery::Level", "_currentState": "Watting",
                                "ENABLE_SKELETON_RADIUS": self.radius},
                               dict(self.condition, _timeOutTime=60), collector],
                "children": self.children}


# ---- hand-drawn layouts. Each takes the level, a mirror sign m (1 or -1) and a variation v (0, 1, 2...).
# Hit points are at recommended damage 100: 100 falls to one body hit at the level's recommended damage.

def first_target(lv, m, v):
    """The first-timer's level: one dummy right under the starting aim point."""
    lv.dummy("Dummy", 0, 0, 5)
    lv.kill(["Dummy"])


def two_dummies(lv, m, v):
    """Two dummies on posts at different heights; any order."""
    lv.dummy("DummyLeft", -2.2 * m, -1.2 + 0.3 * v, 5)
    lv.dummy("DummyRight", 2.2 * m, 0.6 - 0.3 * v, 6)
    lv.kill(["DummyLeft", "DummyRight"])


def pierce_pair(lv, m, v, skins=("role_assassin", "role_soldier")):
    """Two bandits one behind the other: both must fall to one arrow; a merchant stands aside."""
    x = 0.8 * m + 0.4 * v * m
    lv.role("BanditFront", skins[0], x, 3, face=-m)
    lv.role("BanditBack", skins[1], x + 0.12 * m, 4, face=-m)
    lv.role("Merchant", "role_merchant", -3.0 * m, 6, face=m)
    lv.kill(["BanditFront", "BanditBack"], one_shot=True)


def wall_head(lv, m, v):
    """A bandit crouches behind a stone wall with only his head above it; the lady nearby must live."""
    x = 1.2 * m
    lv.wall("Wall", x, GROUND_Y + 0.6, 2, width=2.4)
    lv.role("Bandit", "role_assassin", x, 4, hp=100 + 50 * v, face=-m)
    lv.role("Lady", "role_lady", -2.8 * m, 5, face=m)
    lv.kill(["Bandit"])


def glass_window(lv, m, v):
    """Two windows: the arrow flies through the glass; behind one stands the target, behind the other a
    merchant; a fence keeps the merchant's side closed below."""
    xt, xb = 1.6 * m, -1.8 * m
    lv.glass("WindowTarget", xt, -1.6, 2)
    lv.glass("WindowMerchant", xb, -1.6, 3)
    lv.wall("Fence", xb, GROUND_Y + 0.5, 1.5, width=2.0, height=1.0, kind="wall_wood")
    lv.role("Assassin", "role_assassin", xt, 4, hp=100 + 100 * v, face=-m)
    lv.role("Merchant", "role_merchant", xb, 5, face=m)
    lv.kill(["Assassin"])


def ordered_three(lv, m, v):
    """Three guards who must fall in the order they stand, left to right as the clue says."""
    names = ["GuardA", "GuardB", "GuardC"]
    skins = ["role_guard", "role_soldier", "role_guard"]
    for i, (n, s) in enumerate(zip(names, skins)):
        lv.role(n, s, -3 + 3 * i, 3 + i, hp=100 + (50 if v and i == 2 else 0), face=-m if i else m)
    lv.kill(names, ordered=True)


def moving_cart(lv, m, v):
    """A dummy on a hand cart rolling to and fro along the street."""
    half = 3.4
    lv.path("CartPath", 0, -1.5, [(-half * m, 0), (half * m, 0), (-half * m, 0)])
    lv.claim_z("Cart", 5)
    lv.add({"name": "Cart", "pos": [-half * m, -1.5, 5],
            "components": [lv.sprite("Cart", "target_dummy", 5),
                           {"type": "archery::LifeEntity", "_initHp": 100, "_currentHp": 100,
                            "_damageAudio": HIT_WOOD, "_dieAudio": HIT_WOOD},
                           {"type": "platform::BoxCollider2D", "size": [0.76, 1.1], "offset": [0, 0.22]},
                           {"type": "platform::PathTweenComponent", "id": "roll", "path": "CartPath",
                            "duration": 8 - 2 * v, "ease": "InOutSine",
                            "onComplete": [event("Cart", "LifeEntity.EditPlayTweenPathSurvival")]}],
            "children": [{"name": "Wheels", "pos": [0, -1.15, 0.01],
                          "components": [lv.sprite("Cart/Wheels", "cart", 5.01)]}]})
    lv.kill(["Cart"])


def rope_rock(lv, m, v, effigy=False):
    """A rock hangs by a rope over the bandit (or the bandits' straw effigy): cut the rope and let the rock do
    the killing."""
    x = 1.4 * m
    lv.decor("Beam", "beam", x, 3.25, 7)
    lv.claim_z("Rope", 6)
    lv.add({"name": "Rope", "pos": [x, 2.2, 6],
            "components": [lv.sprite("Rope", "rope", 6),
                           {"type": "archery::DamageEntity", "_damageAudio": HIT_WOOD,
                            "onDamage": [event("Rock", "LifeEntity.EditPlayTweenPathSurvival")]},
                           {"type": "platform::BoxCollider2D", "size": [0.4, 2.0]}]})
    lv.path("RockFall", x, 0.7, [(0, 0), (0, GROUND_Y - 0.7)])
    lv.claim_z("Rock", 3.5)
    lv.add({"name": "Rock", "layer": OPPOSE, "pos": [x, 0.7, 3.5],
            "components": [lv.sprite("Rock", "rock", 3.5),
                           {"type": "archery::AttackWidgetEntity", "_force": LETHAL, "_initHp": 100000,
                            "_currentHp": 100000, "_damageAudio": HIT_WOOD},
                           {"type": "platform::Rigidbody2D", "bodyType": "Dynamic", "gravityScale": 0,
                            "fixedRotation": True},
                           {"type": "platform::CircleCollider2D", "radius": 0.38},
                           {"type": "platform::PathTweenComponent", "id": "fall", "path": "RockFall",
                            "duration": 0.7, "ease": "InQuad", "autoplay": False}]})
    if effigy:
        lv.dummy("Bandit", x, GROUND_Y + 0.8, 4, post=False)
    else:
        lv.role("Bandit", "role_assassin" if v % 2 == 0 else "role_soldier", x, 4, face=-m)
    lv.role("Monk", "role_monk", -2.6 * m, 5, face=m)
    lv.a_kills_b("Rock", ["Bandit"])


def defend_throw(lv, m, v):
    """An assassin is about to throw a knife at the lady: stop him before he does."""
    fuse = 6.0 - 0.5 * v
    lv.role("Lady", "role_lady", -3.0 * m, 5, face=m)
    lv.claim_z("Knife", 2.5)
    lv.add({"name": "Knife", "active": False, "pos": [2.2 * m, -1.9, 2.5],
            "components": [lv.sprite("Knife", "knife", 2.5),
                           {"type": "archery::MissilesEntity", "_flySpeed": 4, "_initHp": 1, "_currentHp": 1,
                            "onCatchTarget": [event("Lady", "DamageEntity.EditDamage", LETHAL)]},
                           {"type": "platform::BoxCollider2D", "size": [0.6, 0.2]}]})
    delay = {"type": "archery::DelayAction", "_des": "throw", "_delay": fuse,
             "onActionComplete": [event("Knife", "MissilesEntity.Shoot", "Lady")]}
    lv.role("Assassin", "role_assassin", 2.6 * m, 3, face=-m, components=[delay],
            extra={"onPreDie": [event("Knife", "MissilesEntity.CancelShoot")]})
    lv.defend(["Lady"], ["Assassin"])


def defend_intercept(lv, m, v):
    """The knife is already flying at the merchant: shoot it down, then its thrower."""
    lv.role("Merchant", "role_merchant", -3.2 * m, 5, face=m)
    lv.claim_z("Knife", 2.5)
    lv.add({"name": "Knife", "active": False, "pos": [2.0 * m, -1.0, 2.5],
            "components": [lv.sprite("Knife", "knife", 2.5),
                           {"type": "archery::MissilesEntity", "_flySpeed": 0.55 + 0.1 * v, "_initHp": 1,
                            "_currentHp": 1, "_dieAudio": HIT_WOOD,
                            "onPreDie": [event("Knife", "MissilesEntity.CancelShoot")],
                            "onCatchTarget": [event("Merchant", "DamageEntity.EditDamage", LETHAL)]},
                           {"type": "platform::BoxCollider2D", "size": [0.7, 0.4]}]})
    delay = {"type": "archery::DelayAction", "_des": "throw", "_delay": 0.5,
             "onActionComplete": [event("Knife", "MissilesEntity.Shoot", "Merchant")]}
    lv.role("Thrower", "role_assassin", 2.8 * m, 3, face=-m, components=[delay])
    lv.defend(["Merchant"], ["Knife", "Thrower"])


def wanderers(lv, m, v):
    """A pickpocket strolls about the square, a monk wanders on the other side: only the thief."""
    lv.path("ThiefPath", 0, GROUND_Y, [(0.6 * m, 0), (4.2 * m, 0)])
    lv.path("MonkPath", 0, GROUND_Y, [(-4.2 * m, 0), (-1.2 * m, 0)])
    lv.wanderer("Thief", "role_assassin", "ThiefPath", 0.3, 3, switches=6 + 2 * v, walk=0.8 + 0.2 * v)
    lv.wanderer("Monk", "role_monk", "MonkPath", 0.6, 5, switches=6)
    lv.kill(["Thief"])


def cart_crowd(lv, m, v):
    """The dummy rolls behind two wandering monks; slowing them down opens the line."""
    moving_cart(lv, m, v)
    lv.path("FrontLane", 0, GROUND_Y, [(-3.5 * m, 0), (3.5 * m, 0)])
    lv.path("BackLane", 0, GROUND_Y, [(3.0 * m, 0), (-3.0 * m, 0)])
    lv.wanderer("MonkFront", "role_monk", "FrontLane", 0.2, 3, switches=6)
    lv.wanderer("Pilgrim", "role_merchant", "BackLane", 0.6, 4, switches=6)


def effigy_rock(lv, m, v):
    """The rock trick on the bandits' straw effigy: it falls at once, whatever slows the people around."""
    rope_rock(lv, m, v, effigy=True)


def patrol_wall(lv, m, v):
    """A soldier patrols the top of a long wall; a monk hides behind it and must be spared."""
    top = GROUND_Y + 2.0
    lv.wall("Rampart", 0, GROUND_Y + 1.0, 2, width=9.0, height=2.0)
    lv.path("Walkway", 0, top, [(-3.8 * m, 0), (3.8 * m, 0)])
    lv.wanderer("Sentry", "role_soldier", "Walkway", 0.2, 4, switches=8, chances=(0.6, 0.2, 0.4),
                walk=0.7 + 0.2 * v)
    lv.role("Monk", "role_monk", 1.5 * m, 5, face=-m)
    lv.kill(["Sentry"])


def boss_guarded(lv, m, v):
    """A tough captain behind a window with two guards at his sides: all three must fall."""
    lv.glass("Window", 0, -1.6, 2)
    lv.role("Captain", "role_soldier", 0, 4, hp=250 - 50 * v)
    lv.role("GuardLeft", "role_guard", -2.6 * m, 3, face=m)
    lv.role("GuardRight", "role_guard", 2.6 * m, 5, face=-m)
    lv.kill(["Captain", "GuardLeft", "GuardRight"])


def curtain_reveal(lv, m, v):
    """A thief hides behind a curtain with his head peeking over; the lantern prop pulls the curtain away
    (objects "curtain" and "lantern"). The lady in front must live."""
    x = 1.0 * m
    lv.claim_z("curtain", 2)
    lv.add({"name": "curtain", "layer": WALL, "pos": [x, GROUND_Y + 0.61, 2], "scale": [1, 0.55, 1],
            "components": [lv.sprite("curtain", "curtain", 2), {"type": "archery::InteractiveEntity"},
                           {"type": "platform::BoxCollider2D", "size": [2.2, 2.2]}]})
    lv.claim_z("lantern", 1.5)
    lv.add({"name": "lantern", "layer": WIDGET, "active": False, "pos": [x + 1.6 * m, 0.2, 1.5],
            "components": [lv.sprite("lantern", "lantern", 1.5), {"type": "archery::InteractiveEntity"},
                           {"type": "platform::BoxCollider2D", "size": [0.5, 0.7]}]})
    lv.role("Thief", "role_assassin", x, 4, hp=100 + 100 * v, face=-m)
    lv.role("Lady", "role_lady", -2.6 * m, 3, face=m)
    lv.kill(["Thief"])


def crowd_mark(lv, m, v):
    """A spy walks among two wandering townsfolk, each on a lane of its own; the marking prop dresses the
    others alike so he stands out."""
    lv.path("LaneLeft", 0, GROUND_Y, [(-4.3 * m, 0), (-2.2 * m, 0)])
    lv.path("LaneMiddle", 0, GROUND_Y, [(-1.0 * m, 0), (1.0 * m, 0)])
    lv.path("LaneRight", 0, GROUND_Y, [(2.2 * m, 0), (4.3 * m, 0)])
    lv.wanderer("Townsman", "role_merchant", "LaneLeft", 0.5, 5, switches=8)
    lv.wanderer("Spy", "role_assassin", "LaneMiddle", 0.1, 3, switches=8, walk=0.6, chances=(0.6, 0.1, 0.5))
    lv.wanderer("Pilgrim", "role_monk", "LaneRight", 0.7, 6, switches=8)
    lv.kill(["Spy"])


LAYOUTS = {f.__name__: f for f in [first_target, two_dummies, pierce_pair, wall_head, glass_window, ordered_three,
                                  moving_cart, rope_rock, defend_throw, defend_intercept, wanderers,
                                  patrol_wall, boss_guarded, curtain_reveal, crowd_mark, cart_crowd,
                                  effigy_rock]}

# Level number -> (layout, mirror, variation). Arrows per level (3, 2, 1, 5, 3 in each group of five) and the
# props of the choice levels (the third and fifth of each group) decide which layouts fit. A slowing prop
# (10002) slows a character's death too: with the last arrow it would outlast the 2 s out-of-arrows check, so
# the one-arrow levels that offer it (8, 23, 43) have straw targets.
LEVELS = {
    1: ("first_target", 1, 0), 2: ("two_dummies", 1, 0), 3: ("pierce_pair", 1, 0), 4: ("ordered_three", 1, 0),
    5: ("wall_head", 1, 0),
    6: ("glass_window", 1, 0), 7: ("moving_cart", 1, 0), 8: ("effigy_rock", 1, 0), 9: ("boss_guarded", 1, 0),
    10: ("defend_throw", 1, 0),
    11: ("wanderers", 1, 0), 12: ("defend_intercept", 1, 0), 13: ("patrol_wall", 1, 0),
    14: ("ordered_three", -1, 1), 15: ("glass_window", -1, 1),
    16: ("rope_rock", -1, 1), 17: ("two_dummies", -1, 1), 18: ("crowd_mark", 1, 0), 19: ("boss_guarded", -1, 1),
    20: ("pierce_pair", -1, 1),
    21: ("defend_throw", -1, 1), 22: ("moving_cart", -1, 1), 23: ("cart_crowd", -1, 0),
    24: ("ordered_three", 1, 1), 25: ("wall_head", -1, 1),
    26: ("glass_window", 1, 1), 27: ("defend_intercept", -1, 1), 28: ("pierce_pair", 1, 2),
    29: ("boss_guarded", 1, 0), 30: ("rope_rock", 1, 2),
    31: ("wanderers", 1, 2), 32: ("moving_cart", 1, 2), 33: ("curtain_reveal", 1, 0),
    34: ("ordered_three", -1, 0), 35: ("curtain_reveal", -1, 1),
    36: ("defend_throw", 1, 2), 37: ("defend_intercept", 1, 2), 38: ("wall_head", 1, 0),
    39: ("boss_guarded", -1, 0), 40: ("patrol_wall", -1, 1),
    41: ("crowd_mark", -1, 1), 42: ("two_dummies", 1, 0), 43: ("effigy_rock", -1, 1),
    44: ("ordered_three", 1, 0), 45: ("glass_window", -1, 0),
}


def dumps(value, indent=""):
    """JSON with one member per line, short lists of numbers or texts kept on one line."""
    inner = indent + "  "
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ["%s%s: %s" % (inner, json.dumps(k, ensure_ascii=False), dumps(v, inner)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    if isinstance(value, list):
        flat = json.dumps(value, ensure_ascii=False)
        if all(not isinstance(v, (dict, list)) for v in value) and len(flat) <= 100:
            return flat
        if not value:
            return "[]"
        return "[\n" + ",\n".join(inner + dumps(v, inner) for v in value) + "\n" + indent + "]"
    if isinstance(value, float):
        return json.dumps(round(value, 4))
    return json.dumps(value, ensure_ascii=False)


def build(number, skins_dir):
    layout, m, v = LEVELS[number]
    lv = Level(number, skins_dir)
    lv.backdrop()
    LAYOUTS[layout](lv, m, v)
    return lv.json()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--skins", default=os.path.join(BUNDLES, "Skins"), help="folder of the skin templates")
    parser.add_argument("--out", default=os.path.join(BUNDLES, "Levels"), help="folder of the level templates")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for number in sorted(LEVELS):
        doc = build(number, args.skins)
        with open(os.path.join(args.out, doc["name"] + ".prefab"), "w", encoding="utf-8") as f:
            f.write(dumps(doc) + "\n")
    print("wrote %d levels to %s" % (len(LEVELS), args.out))


if __name__ == "__main__":
    main()
