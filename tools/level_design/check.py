"""Quick checks of a drawn level, before the game's own tests play it: what a designer gets wrong
first. The player's and the soldiers' eyes are 1.6 m up; a wall lower than that hides nobody.
"""

import math

EYE_HEIGHT = 1.6


def _footprint(b):
    (x, _, z), (sx, _, sz) = b["center"], b["size"]
    return x - sx / 2, z - sz / 2, x + sx / 2, z + sz / 2


def _top(b):
    return b["center"][1] + b["size"][1] / 2


def _segment_hits(a, b, box, pad=0.0):
    """Whether the floor segment a-b crosses the box's footprint (slab test)."""
    x0, z0, x1, z1 = box
    x0, z0, x1, z1 = x0 - pad, z0 - pad, x1 + pad, z1 + pad
    t0, t1 = 0.0, 1.0
    for p, d, lo, hi in ((a[0], b[0] - a[0], x0, x1), (a[1], b[1] - a[1], z0, z1)):
        if abs(d) < 1e-9:
            if p < lo or p > hi:
                return False
            continue
        u, v = (lo - p) / d, (hi - p) / d
        if u > v:
            u, v = v, u
        t0, t1 = max(t0, u), min(t1, v)
        if t0 > t1:
            return False
    return True


def _inside(p, box, pad=0.0):
    x0, z0, x1, z1 = box
    return x0 - pad <= p[0] <= x1 + pad and z0 - pad <= p[1] <= z1 + pad


def _distance(p, box):
    x0, z0, x1, z1 = box
    dx = max(x0 - p[0], 0, p[0] - x1)
    dz = max(z0 - p[1], 0, p[1] - z1)
    return math.hypot(dx, dz)


def _ramp_box(r):
    """The block a ramp or stairs fills."""
    (x1, y1, z1), (x2, y2, z2) = r["from"], r["to"]
    along_x = abs(x2 - x1) > abs(z2 - z1)
    sx, sz = (abs(x2 - x1), r["width"]) if along_x else (r["width"], abs(z2 - z1))
    cx, cz = ((x1 + x2) / 2, z1) if along_x else (x1, (z1 + z2) / 2)
    return {"center": [cx, (y1 + y2) / 2, cz], "size": [sx, y2 - y1, sz]}


def problems(level, mission, moves):
    out = []
    walls = level["walls"]
    raised = level.get("platforms", [])
    slopes = [_ramp_box(r) for r in level.get("ramps", []) + level.get("stairs", [])]
    sight = [_footprint(w) for w in walls + raised if _top(w) >= EYE_HEIGHT + 0.1]
    blocks = [(_footprint(w), _top(w)) for w in walls + raised + slopes]
    solid = [b for b, _ in blocks]

    def in_solid(q):
        """Whether a body standing at q (its eye height up) is inside something: a roof under
        its feet is what it stands on."""
        feet = q[1] - 1.0
        return any(_inside((q[0], q[2]), b, 0.4) and top > feet + 0.05 for b, top in blocks)
    w, d = level["arena"]
    sp = level["spawn"]["position"]
    spawn = (sp[0], sp[2])
    yaw = math.radians(level["spawn"]["yaw"])

    def inside_arena(p):
        return abs(p[0]) < w / 2 - 0.5 and abs(p[1]) < d / 2 - 0.5

    for i, s in enumerate(level["enemies"]):
        p = (s["position"][0], s["position"][2])
        if not s.get("arrivesAfter") and not any(_segment_hits(spawn, p, b) for b in sight):
            out.append("soldier %d at %s is in sight of the spawn" % (i + 1, p))
        if in_solid(s["position"]) or not inside_arena(p):
            out.append("soldier %d stands in a wall or outside" % (i + 1))
        for q3 in s.get("patrol", []):
            q = (q3[0], q3[2])
            if in_solid(q3) or not inside_arena(q):
                out.append("soldier %d: patrol point %s in a wall or outside" % (i + 1, q))
    for c in level.get("cover", []):
        q = (c[0], c[2])
        if any(_inside(q, b, 0.3) for b in solid) or not inside_arena(q):
            out.append("cover spot %s in a wall or outside" % (q,))
    for turn in (-10, 0, 10):
        a = yaw + math.radians(turn)
        far = (spawn[0] + 10 * math.sin(a), spawn[1] + 10 * math.cos(a))
        for b in sight:
            if _segment_hits(spawn, far, b):
                out.append("the view %+d degrees is blocked within 10 m" % turn)
                break
    if moves:
        ahead = (spawn[0] + 5 * math.sin(yaw), spawn[1] + 5 * math.cos(yaw))
        if any(_segment_hits(spawn, ahead, b, 0.4) for b in solid):
            out.append("walking ahead from the spawn is blocked within 5 m")
    if any(_inside(spawn, b, 0.4) for b in solid):
        out.append("the spawn is inside a wall")
    for g in level["gameover"]:
        if _distance(spawn, _footprint(g)) < 8.5:
            out.append("deadly ground %s is too near the spawn" % (g["center"],))
    t = level.get("target")
    if t:
        t = (t[0], t[2])
        for b in [_footprint(x) for x in walls + level["gameover"]]:
            if _distance(t, b) < 1.7:
                out.append("the target %s is crowded by %s" % (t, b))
        if math.dist(t, spawn) < 24:
            out.append("the target is a short walk from the spawn")
    return out
