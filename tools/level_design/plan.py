"""The pieces a level is drawn with, and the writer of assets/levels.json.

A level's recipe (levels.py) draws its place with these pieces in metres: x runs east, z north,
the floor is centred on the origin and y is up. A yaw is degrees about the vertical axis: 0
faces north (+z), 90 east.
"""

import json
import math

EYE = 1.0  # the height a soldier or the player stands at


def r2(v):
    """Two decimals are a centimetre: enough, and the file stays readable."""
    v = round(float(v), 2)
    return int(v) if v == int(v) else v


def up(on):
    """The height a body stands at on ground `on` high."""
    return r2(on + EYE) if on else EYE


def yaw_towards(x, z, to):
    return r2(math.degrees(math.atan2(to[0] - x, to[1] - z)))


class Level:
    def __init__(self, arena, layout):
        self.arena = arena
        self.layout = layout
        self.walls = []
        self.platforms = []
        self.ramps = []
        self.stairs = []
        self.links = []
        self.gameover = []
        self.soldiers = []
        self.spawn_at = None
        self.target_at = None
        self.texts = {}
        self.cover_spots = []
        self._perimeter()

    # The outer wall, a little higher than anything inside it.
    def _perimeter(self):
        w, d = self.arena
        self.box(-(w / 2 + 0.5), 0, 1, d + 2, h=4)
        self.box(w / 2 + 0.5, 0, 1, d + 2, h=4)
        self.box(0, -(d / 2 + 0.5), w + 2, 1, h=4)
        self.box(0, d / 2 + 0.5, w + 2, 1, h=4)

    def box(self, x, z, sx, sz, h=3.0):
        """A solid block standing on the floor: centre, width (x), depth (z), height."""
        self.walls.append({"center": [r2(x), r2(h / 2), r2(z)], "size": [r2(sx), r2(h), r2(sz)]})

    def wall(self, x1, z1, x2, z2, h=3.0, t=1.0):
        """A straight wall from one end to the other, along x or along z."""
        if x1 == x2:
            self.box(x1, (z1 + z2) / 2, t, abs(z2 - z1), h)
        elif z1 == z2:
            self.box((x1 + x2) / 2, z1, abs(x2 - x1), t, h)
        else:
            raise ValueError("walls run along x or along z")

    def room(self, x1, z1, x2, z2, doors, h=3.0, width=3.0):
        """Four walls round a room, with doors: (side, place along that side), side one of
        "n", "s", "e", "w"; the place is an x for north and south, a z for east and west."""
        sides = {
            "s": (z1, x1, x2, True),
            "n": (z2, x1, x2, True),
            "w": (x1, z1, z2, False),
            "e": (x2, z1, z2, False),
        }
        for side, (at, lo, hi, along_x) in sides.items():
            gaps = sorted(p for s, p in doors if s == side)
            start = lo
            for g in gaps + [None]:
                end = hi if g is None else g - width / 2
                if end - start > 0.05:
                    if along_x:
                        self.wall(start, at, end, at, h)
                    else:
                        self.wall(at, start, at, end, h)
                if g is not None:
                    start = g + width / 2

    def low(self, x, z, sx, sz, h=1.1):
        """Cover a standing man sees and shoots over: sandbags, crates, a counter."""
        self.box(x, z, sx, sz, h)

    def platform(self, x, z, sx, sz, h=3.0):
        """A roof or a deck to stand on: a block whose top is walkable, 5 by 5 at least."""
        self.platforms.append({"center": [r2(x), r2(h / 2), r2(z)], "size": [r2(sx), r2(h), r2(sz)]})

    def ramp(self, x1, z1, x2, z2, h, width=3.0, base=0.0, stairs=False):
        """A ramp (or stairs) from the middle of its foot at (x1, z1), `base` high, up to the
        middle of its top edge at (x2, z2), `h` high: along x or along z, at most 30 degrees
        steep, 3 wide at least."""
        if x1 != x2 and z1 != z2:
            raise ValueError("ramps run along x or along z")
        (self.stairs if stairs else self.ramps).append(
            {"from": [r2(x1), r2(base), r2(z1)], "to": [r2(x2), r2(h), r2(z2)], "width": r2(width)}
        )

    def ladder(self, x1, z1, x2, z2, h, base=0.0):
        """A ladder soldiers climb both ways: its foot at (x1, z1) on the ground (or `base`
        high), its top at (x2, z2) on the roof `h` high, within 3 m across."""
        self.links.append({"kind": "ladder", "from": [r2(x1), r2(base), r2(z1)], "to": [r2(x2), r2(h), r2(z2)]})

    def drop(self, x1, z1, h, x2, z2, base=0.0):
        """Where soldiers jump down: from (x1, z1) on a roof `h` high to (x2, z2) below."""
        self.links.append({"kind": "drop", "from": [r2(x1), r2(h), r2(z1)], "to": [r2(x2), r2(base), r2(z2)]})

    def deadly(self, x, z, sx, sz):
        self.gameover.append({"center": [r2(x), 1, r2(z)], "size": [r2(sx), 2, r2(sz)]})

    def spawn(self, x, z, face):
        self.spawn_at = {"position": [r2(x), EYE, r2(z)], "yaw": yaw_towards(x, z, face)}

    def target(self, x, z):
        self.target_at = [r2(x), EYE, r2(z)]

    def soldier(self, x, z, face=None, route=None, roam=None, on=0.0, squad=None, role=None,
                ambush=None, arrives=None):
        """One soldier at his post, facing a point; a route he walks round; how far he roams
        from his post when he has no route. He stands `on` a roof that high; a point of his
        route is (x, z), or (x, z, height) where it is up on one. Then his squad and his part in
        it; the ground (x, z, width, depth) he lies in wait for, still and silent until the
        player steps onto it; the second he arrives as a reinforcement, entering at his post."""
        s = {"position": [r2(x), up(on), r2(z)]}
        if squad is not None:
            s["squad"] = squad
        if role is not None:
            s["role"] = role
        if ambush is not None:
            ax, az, sx, sz = ambush
            s["ambush"] = {"center": [r2(ax), 1.5, r2(az)], "size": [r2(sx), 3, r2(sz)]}
        if arrives is not None:
            s["arrivesAfter"] = arrives
        if face is not None:
            s["yaw"] = yaw_towards(x, z, face)
        if roam is not None:
            s["patrolRadius"] = roam
        if route:
            s["patrol"] = [[r2(p[0]), up(p[2] if len(p) > 2 else 0), r2(p[1])] for p in route]
        self.soldiers.append(s)

    def cover(self, *spots):
        """Where a soldier should get down: (x, z) spots beside the cover that matters. A spot
        drawn against a wall is set off it by a body's width."""
        self.cover_spots += [[r2(x), EYE, r2(z)] for x, z in map(self._off_walls, spots)]

    def _off_walls(self, spot, clearance=0.8):
        x, z = spot
        for _ in range(4):
            for w in self.walls + self.platforms:
                (cx, _, cz), (sx, _, sz) = w["center"], w["size"]
                hx, hz = sx / 2 + clearance, sz / 2 + clearance
                dx, dz = x - cx, z - cz
                if abs(dx) < hx and abs(dz) < hz:
                    # Out by the nearer side.
                    if hx - abs(dx) < hz - abs(dz):
                        x = cx + math.copysign(hx, dx or 1)
                    else:
                        z = cz + math.copysign(hz, dz or 1)
        return x, z

    def text(self, briefing, goal):
        self.texts = {"briefing": briefing, "goal": goal}


# What the recipe owns; the rest of a level (title, mission, weather, the soldiers' kit and
# strength, any field added later) is kept from the file as it stands.
PLACE_FIELDS = ("layout", "arena", "spawn", "target", "walls", "platforms", "ramps", "stairs", "links", "gameover", "cover")
# The raised ground a level has only where its recipe draws some.
HEIGHT_FIELDS = ("platforms", "ramps", "stairs", "links")
SOLDIER_FIELDS = (
    "position", "yaw", "patrolRadius", "patrol", "squad", "role", "ambush", "arrivesAfter")


def merge(old, level):
    out = dict(old)
    for k in ("target",):
        out.pop(k, None)
    out["layout"] = level.layout
    out["arena"] = list(level.arena)
    out["spawn"] = level.spawn_at
    if level.target_at:
        out["target"] = level.target_at
    out["walls"] = level.walls
    for k in HEIGHT_FIELDS:
        out.pop(k, None)
        if getattr(level, k):
            out[k] = getattr(level, k)
    out["gameover"] = level.gameover
    out.pop("cover", None)
    if level.cover_spots:
        out["cover"] = level.cover_spots
    out.update(level.texts)
    old_soldiers = old.get("enemies", [])
    if len(old_soldiers) != len(level.soldiers):
        raise ValueError(
            "%s: the recipe places %d soldiers, the level has %d"
            % (old.get("title"), len(level.soldiers), len(old_soldiers))
        )
    soldiers = []
    for was, now in zip(old_soldiers, level.soldiers):
        s = {k: v for k, v in was.items() if k not in SOLDIER_FIELDS}
        s.update(now)
        soldiers.append(s)
    out["enemies"] = soldiers
    return out


ORDER = ("title", "layout", "briefing", "goal", "mission", "weather", "arena", "spawn", "target", "walls") + HEIGHT_FIELDS


def dump(levels):
    """One wall, one soldier per line, as a designer reads the file."""

    def one(v):
        return json.dumps(v, ensure_ascii=False)

    out = ['{\n  "levels": [']
    for i, l in enumerate(levels):
        keys = [k for k in ORDER if k in l] + [k for k in l if k not in ORDER]
        lines = []
        for k in keys:
            v = l[k]
            if isinstance(v, list) and v and isinstance(v[0], dict):
                rows = ",\n".join("        " + one(x) for x in v)
                lines.append('      "%s": [\n%s\n      ]' % (k, rows))
            elif isinstance(v, list) and not v:
                lines.append('      "%s": []' % k)
            else:
                lines.append('      "%s": %s' % (k, one(v)))
        out.append("    {\n" + ",\n".join(lines) + "\n    }" + ("," if i + 1 < len(levels) else ""))
    out.append("  ]\n}\n")
    return "\n".join(out)
