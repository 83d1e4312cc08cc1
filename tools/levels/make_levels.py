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



# ---- pieces several layouts share

def knife(lv, name, x, y, z, victim, speed, killer=False):
    """A thrown knife, hidden until MissilesEntity.Shoot sends it; it kills the victim when it arrives. One
    the player must shoot down (a killer) stops when it dies."""
    lv.claim_z(name, z)
    missile = {"type": "archery::MissilesEntity", "_flySpeed": speed, "_initHp": 1, "_currentHp": 1,
               "_dieAudio": HIT_WOOD, "onCatchTarget": [event(victim, "DamageEntity.EditDamage", LETHAL)]}
    if killer:
        missile["onPreDie"] = [event(name, "MissilesEntity.CancelShoot")]
    lv.add({"name": name, "active": False, "pos": [x, y, z],
            "components": [lv.sprite(name, "knife", z), missile,
                           {"type": "platform::BoxCollider2D", "size": [0.7, 0.4] if killer else [0.6, 0.2]}]})


def thrower(lv, name, skin, x, z, knife_name, victim, fuse, face):
    """A character who throws his knife at the victim after `fuse` seconds of play, unless he dies first."""
    delay = {"type": "archery::DelayAction", "_des": "throw", "_delay": fuse,
             "onActionComplete": [event(knife_name, "MissilesEntity.Shoot", victim)]}
    lv.role(name, skin, x, z, face=face, components=[delay],
            extra={"onPreDie": [event(knife_name, "MissilesEntity.CancelShoot")]})


def walker(lv, name, skin, track, z, duration, start=0):
    """A character pacing to and fro along `track` on a path tween, walking and facing the way he goes."""
    a, b = track if start == 0 else track[::-1]
    lv.path(name + "Beat", 0, GROUND_Y, [(a, 0), (b, 0), (a, 0)])
    comps = [{"type": "archery::PlayAction", "_des": "walk", "_animationName": "walk", "_playCount": 10000},
             {"type": "platform::PathTweenComponent", "id": "pace", "path": name + "Beat", "duration": duration,
              "onUpdate": [event(name, "RoleEntity.EditUpdateFaceTo")],
              "onComplete": [event(name, "LifeEntity.EditPlayTweenPathSurvival")]}]
    lv.role(name, skin, a, z, components=comps)


def curtain(lv, x, m):
    """The red curtain the lantern prop pulls away (objects "curtain" and "lantern", as the prop names them);
    it hides everyone behind it below the shoulders."""
    lv.claim_z("curtain", 2)
    lv.add({"name": "curtain", "layer": WALL, "pos": [x, GROUND_Y + 0.61, 2], "scale": [1, 0.55, 1],
            "components": [lv.sprite("curtain", "curtain", 2), {"type": "archery::InteractiveEntity"},
                           {"type": "platform::BoxCollider2D", "size": [2.2, 2.2]}]})
    lv.claim_z("lantern", 1.5)
    lv.add({"name": "lantern", "layer": WIDGET, "active": False, "pos": [x + 1.6 * m, 0.2, 1.5],
            "components": [lv.sprite("lantern", "lantern", 1.5), {"type": "archery::InteractiveEntity"},
                           {"type": "platform::BoxCollider2D", "size": [0.5, 0.7]}]})


# ---- hand-drawn layouts. Each takes the level, a mirror sign m (1 or -1) and a variation v (0, 1, 2...).
# Hit points are at recommended damage 100: 100 falls to one body hit at the level's recommended damage.
# The first of each group of five is a rescue (kill the kidnapper, spare the hostage), the second an
# assassin to stop, the third two targets with one arrow, the fourth a caravan to defend, the fifth targets
# in a set order, as the level titles and clues of the text sheet say.

def first_rescue(lv, m, v):
    """The first-timer's level: the kidnapper stands on the rampart right under the starting aim point, the
    hostage beside him."""
    lv.wall("Rampart", 0, GROUND_Y + 0.95, 2, width=5.0, height=1.9)
    lv.role("Kidnapper", "role_assassin", 0, 4, y=GROUND_Y + 1.9, face=m)
    lv.role("Hostage", "role_lady", 1.4 * m, 5, y=GROUND_Y + 1.9, face=-m)
    lv.kill(["Kidnapper"])


def rescue_close(lv, m, v):
    """The kidnapper holds the hostage in front of him: only his head and shoulder show past hers."""
    x = (1.0 + 0.6 * v) * m
    lv.role("Hostage", "role_merchant" if v % 2 else "role_lady", x, 3, face=m)
    lv.role("Kidnapper", "role_assassin", x + 0.42 * m, 4, face=m)
    lv.role("Guard", "role_guard", -3.0 * m, 5, face=m)
    lv.kill(["Kidnapper"])


def wall_head(lv, m, v):
    """The kidnapper crouches behind a stone wall with only his head above it; the hostage nearby must live."""
    x = 1.2 * m
    lv.wall("Wall", x, GROUND_Y + 0.6, 2, width=2.4)
    lv.role("Kidnapper", "role_assassin", x, 4, hp=100 + 50 * v, face=-m)
    lv.role("Hostage", "role_lady", -2.8 * m, 5, face=m)
    lv.kill(["Kidnapper"])


def glass_window(lv, m, v):
    """Two windows: the arrow flies through the glass; behind one stands the kidnapper, behind the other his
    hostage; a fence keeps the hostage's side closed below."""
    xt, xb = 1.6 * m, -1.8 * m
    lv.glass("WindowKidnapper", xt, -1.6, 2)
    lv.glass("WindowHostage", xb, -1.6, 3)
    lv.wall("Fence", xb, GROUND_Y + 0.5, 1.5, width=2.0, height=1.0, kind="wall_wood")
    lv.role("Kidnapper", "role_assassin", xt, 4, hp=100 + 100 * v, face=-m)
    lv.role("Hostage", "role_merchant", xb, 5, face=m)
    lv.kill(["Kidnapper"])


def rope_rock(lv, m, v):
    """A rock hangs by a rope over the kidnapper: cut the rope and let the rock do the killing."""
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
    lv.role("Kidnapper", "role_assassin" if v % 2 == 0 else "role_soldier", x, 4, face=-m)
    lv.role("Hostage", "role_monk", -2.6 * m, 5, face=m)
    lv.a_kills_b("Rock", ["Kidnapper"])


def wanderers(lv, m, v):
    """The kidnapper strolls about his side of the square while his hostage wanders on the other side."""
    lv.path("KidnapperPath", 0, GROUND_Y, [(0.6 * m, 0), (4.2 * m, 0)])
    lv.path("HostagePath", 0, GROUND_Y, [(-4.2 * m, 0), (-1.2 * m, 0)])
    lv.wanderer("Kidnapper", "role_assassin", "KidnapperPath", 0.3, 3, switches=6 + 2 * v, walk=0.8 + 0.2 * v)
    lv.wanderer("Hostage", "role_monk", "HostagePath", 0.6, 5, switches=6)
    lv.kill(["Kidnapper"])


def patrol_wall(lv, m, v):
    """The kidnapper patrols the top of a long wall; his hostage is hidden behind it."""
    top = GROUND_Y + 2.0
    lv.wall("Rampart", 0, GROUND_Y + 1.0, 2, width=9.0, height=2.0)
    lv.path("Walkway", 0, top, [(-3.8 * m, 0), (3.8 * m, 0)])
    lv.wanderer("Kidnapper", "role_soldier", "Walkway", 0.2, 4, switches=8, chances=(0.6, 0.2, 0.4),
                walk=0.7 + 0.2 * v)
    lv.role("Hostage", "role_monk", 1.5 * m, 5, face=-m)
    lv.kill(["Kidnapper"])


def defend_throw(lv, m, v):
    """An assassin is about to throw his knife at the lady: stop him before he does."""
    lv.role("Lady", "role_lady", -3.0 * m, 5, face=m)
    knife(lv, "Knife", 2.2 * m, -1.9, 2.5, "Lady", 4)
    thrower(lv, "Assassin", "role_assassin", 2.6 * m, 3, "Knife", "Lady", 6.0 - 0.5 * v, -m)
    if v:
        lv.role("Guard", "role_guard", -1.8 * m, 4, face=m)
    lv.defend(["Lady"], ["Assassin"])


def defend_intercept(lv, m, v):
    """The knife is already flying at the merchant: shoot it down, then its thrower."""
    lv.role("Merchant", "role_merchant", -3.2 * m, 5, face=m)
    knife(lv, "Knife", 2.0 * m, -1.0, 2.5, "Merchant", 0.55 + 0.1 * v, killer=True)
    lv.role("Thrower", "role_assassin", 2.8 * m, 3, face=-m,
            components=[{"type": "archery::DelayAction", "_des": "throw", "_delay": 0.5,
                         "onActionComplete": [event("Knife", "MissilesEntity.Shoot", "Merchant")]}])
    lv.defend(["Merchant"], ["Knife", "Thrower"])


def defend_crowd(lv, m, v):
    """The assassin waits among wandering townsfolk for his moment to throw at the lady."""
    lv.role("Lady", "role_lady", -3.6 * m, 6, face=m)
    lv.path("LaneNear", 0, GROUND_Y, [(-2.4 * m, 0), (-0.4 * m, 0)])
    lv.path("LaneFar", 0, GROUND_Y, [(2.6 * m, 0), (4.4 * m, 0)])
    lv.wanderer("Townsman", "role_merchant", "LaneNear", 0.5, 3, switches=8)
    lv.wanderer("Pilgrim", "role_monk", "LaneFar", 0.4, 5, switches=8)
    knife(lv, "Knife", 1.0 * m, -1.9, 2.5, "Lady", 4)
    thrower(lv, "Assassin", "role_assassin" if v % 2 == 0 else "role_monk", 1.2 * m, 4, "Knife", "Lady",
            7.0 - 0.5 * v, -m)
    lv.defend(["Lady"], ["Assassin"])


def pierce_pair(lv, m, v):
    """Two bandits one behind the other: both must fall to one arrow; a merchant stands aside. From the third
    variation on they stand behind a window."""
    x = 0.8 * m + 0.4 * v * m
    if v >= 2:
        lv.glass("Window", x, -1.6, 2)
    lv.role("BanditFront", "role_assassin", x, 3, face=-m)
    lv.role("BanditBack", "role_soldier", x + 0.12 * m, 4, face=-m)
    lv.role("Merchant", "role_merchant", -3.0 * m, 6, face=m)
    lv.kill(["BanditFront", "BanditBack"], one_shot=True)


def crossing_pair(lv, m, v):
    """Two guards pace their beats in opposite directions: let go when they line up."""
    walker(lv, "GuardNear", "role_guard", (-3.0 * m, 3.0 * m), 3, 12 - v)
    walker(lv, "GuardFar", "role_soldier", (-3.0 * m, 3.0 * m), 4, 12 - v, start=1)
    lv.role("Lady", "role_lady", -4.3 * m, 6, face=m)
    lv.kill(["GuardNear", "GuardFar"], one_shot=True)


def crowd_pair(lv, m, v):
    """Two spies whisper together, one behind the other, while townsfolk wander about; the marking prop
    dresses the others alike so the spies stand out."""
    lv.path("LaneLeft", 0, GROUND_Y, [(-4.3 * m, 0), (-1.6 * m, 0)])
    lv.path("LaneRight", 0, GROUND_Y, [(1.8 * m, 0), (4.3 * m, 0)])
    lv.wanderer("Townsman", "role_merchant", "LaneLeft", 0.5, 5, switches=8)
    lv.wanderer("Pilgrim", "role_monk", "LaneRight", 0.7, 6, switches=8)
    lv.role("SpyFront", "role_assassin", 0.1 * m, 3, face=m)
    lv.role("SpyBack", "role_soldier", 0.25 * m, 4, face=-m)
    lv.kill(["SpyFront", "SpyBack"], one_shot=True)


def curtain_pair(lv, m, v):
    """Two thieves hide behind a curtain, heads just over it, one behind the other."""
    x = 1.0 * m
    curtain(lv, x, m)
    lv.role("ThiefFront", "role_assassin", x, 3, face=-m)
    lv.role("ThiefBack", "role_monk", x + 0.1 * m, 4, face=-m)
    lv.role("Lady", "role_lady", -2.6 * m, 5, face=m)
    lv.kill(["ThiefFront", "ThiefBack"], one_shot=True)


def caravan(lv, m, v):
    """Bandits close in on the merchant's cart, each about to throw his knife, the nearest first; every one
    must fall before his throw. Later variations add a third bandit, a window and a tougher leader."""
    lv.decor("Wagon", "cart", -3.0 * m, GROUND_Y + 0.35, 6, scale=[1.4, 1.4, 1])
    lv.role("Merchant", "role_merchant", -3.6 * m, 5, face=m)
    bandits = [("BanditNear", "role_assassin", -0.6, 5.0), ("BanditMid", "role_soldier", 1.6, 8.0)]
    if v >= 1:
        bandits.append(("BanditFar", "role_monk", 3.6, 11.0))
    if v >= 2:
        lv.glass("Window", 1.6 * m, -1.6, 1.5)
    for i, (name, skin, x, fuse) in enumerate(bandits):
        hp = 200 if v >= 3 and i == len(bandits) - 1 else 100
        delay = {"type": "archery::DelayAction", "_des": "throw", "_delay": fuse - 0.5 * min(v, 2),
                 "onActionComplete": [event("Knife" + str(i), "MissilesEntity.Shoot", "Merchant")]}
        knife(lv, "Knife" + str(i), (x - 0.3) * m, -1.9, 2.2 + 0.1 * i, "Merchant", 4)
        lv.role(name, skin, x * m, 3 + i * 0.5 + 0.25, hp=hp, face=-m, components=[delay],
                extra={"onPreDie": [event("Knife" + str(i), "MissilesEntity.CancelShoot")]})
    lv.defend(["Merchant"], [b[0] for b in bandits])


def ordered_two(lv, m, v):
    """First the guard with the spear, then the soldier with the sword; a monk looks on."""
    lv.role("Spearman", "role_guard", -2.0 * m, 3, face=m)
    lv.role("Swordsman", "role_soldier", 1.8 * m, 4, face=-m)
    lv.role("Monk", "role_monk", 3.8 * m, 5, face=-m)
    lv.kill(["Spearman", "Swordsman"], ordered=True)


def ordered_three(lv, m, v):
    """Three to fall in the order they stand, left to right; from the second variation a merchant stands
    among them."""
    names = ["GuardA", "GuardB", "GuardC"]
    skins = ["role_guard", "role_soldier", "role_assassin"]
    for i, (n, s) in enumerate(zip(names, skins)):
        lv.role(n, s, -3 + 3 * i, 3 + i, face=-m if i else m)
    if v:
        lv.role("Merchant", "role_merchant", -1.5, 6, face=m)
    lv.kill(names, ordered=True)


def curtain_ordered(lv, m, v):
    """First the thief at the curtain's edge, then the one in the middle; the lantern prop pulls it away."""
    x = 1.0 * m
    curtain(lv, x, m)
    lv.role("ThiefEdge", "role_assassin", x - 0.7 * m, 3, face=-m)
    lv.role("ThiefMiddle", "role_monk", x + 0.3 * m, 4, face=-m)
    lv.role("Lady", "role_lady", -2.6 * m, 5, face=m)
    lv.kill(["ThiefEdge", "ThiefMiddle"], ordered=True)


LAYOUTS = {f.__name__: f for f in [
    first_rescue, rescue_close, wall_head, glass_window, rope_rock, wanderers, patrol_wall,
    defend_throw, defend_intercept, defend_crowd,
    pierce_pair, crossing_pair, crowd_pair, curtain_pair,
    caravan,
    ordered_two, ordered_three, curtain_ordered]}

# Level number -> (layout, mirror, variation), by the five kinds of each group (rescue with 3 arrows,
# assassin with 2, two with one arrow, caravan with 5, in order with 3). The props of the choice levels (the
# third of each group in one variant, the fifth in the others) decide the rest: the lantern prop of levels 33
# and 35 needs the curtain. A slowing prop (10002) slows a character's death to 2 s, as long as the
# out-of-arrows check waits after the last arrow: the levels that offer it keep an arrow to spare (the
# one-arrow rows 10008, 10023 and 10043 of the variant that offers it there have two).
LEVELS = {
    1: ("first_rescue", 1, 0), 2: ("defend_throw", 1, 0), 3: ("pierce_pair", 1, 0), 4: ("caravan", 1, 0),
    5: ("ordered_three", 1, 0),
    6: ("rescue_close", 1, 0), 7: ("defend_intercept", 1, 0), 8: ("pierce_pair", -1, 1), 9: ("caravan", -1, 1),
    10: ("ordered_two", 1, 0),
    11: ("wall_head", 1, 0), 12: ("defend_crowd", 1, 0), 13: ("crossing_pair", 1, 0), 14: ("caravan", 1, 2),
    15: ("ordered_three", -1, 1),
    16: ("glass_window", 1, 0), 17: ("defend_throw", -1, 1), 18: ("crowd_pair", 1, 0), 19: ("caravan", -1, 3),
    20: ("ordered_three", 1, 1),
    21: ("rope_rock", 1, 0), 22: ("defend_intercept", -1, 1), 23: ("crossing_pair", 1, 2), 24: ("caravan", 1, 1),
    25: ("ordered_two", -1, 1),
    26: ("wanderers", 1, 0), 27: ("defend_crowd", -1, 1), 28: ("crossing_pair", -1, 1), 29: ("caravan", -1, 2),
    30: ("ordered_three", -1, 0),
    31: ("patrol_wall", 1, 0), 32: ("defend_throw", 1, 2), 33: ("curtain_pair", 1, 0), 34: ("caravan", 1, 3),
    35: ("curtain_ordered", -1, 0),
    36: ("rescue_close", -1, 1), 37: ("defend_intercept", 1, 2), 38: ("pierce_pair", -1, 2),
    39: ("caravan", -1, 3), 40: ("ordered_three", 1, 1),
    41: ("glass_window", -1, 1), 42: ("defend_crowd", 1, 2), 43: ("pierce_pair", 1, 3), 44: ("caravan", 1, 3),
    45: ("ordered_two", -1, 2),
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
