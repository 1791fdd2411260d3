"""Top-down plans of the thirty levels as small multiples, and the design idea of each.

    python3 tools/level_design/plans.py [DOCS_DIR]

Reads assets/levels.json (so the plans show what ships) and the recipes' opening comments (the
idea each place is built on), writes DOCS_DIR/level_plans.svg and puts a "The places" section
at the end of DOCS_DIR/levels.md, replacing the one an earlier run put there. `make
levels-report` runs it after the bots have written levels.md.
"""

import html
import inspect
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))

import levels as recipes  # noqa: E402

COLUMNS = 6
CELL = 200  # pixels a panel is wide
SCALE = 2.6  # pixels a metre
SQUAD_COLOURS = ["#d62728", "#1f77b4", "#9467bd", "#ff7f0e", "#8c564b", "#17becf"]
SECTION = "## The places"


def idea(fn):
    """The recipe's opening comment: the idea the place is built on."""
    lines = inspect.getsource(fn).splitlines()
    lines = lines[next(i for i, l in enumerate(lines) if l.startswith("def ")) + 1:]
    text = []
    for line in lines:
        line = line.strip()
        if not line.startswith("#"):
            break
        text.append(line.lstrip("# ").strip())
    return " ".join(text)


def panel(n, level, ox, oy):
    w, d = level["arena"]
    cx, cy = ox + CELL / 2, oy + 22 + CELL / 2

    def px(x, z):
        return cx + x * SCALE, cy - z * SCALE

    def rect(b, style):
        (x, _, z), (sx, _, sz) = b["center"], b["size"]
        x0, y0 = px(x - sx / 2, z + sz / 2)
        return '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" %s/>' % (
            x0, y0, sx * SCALE, sz * SCALE, style)

    out = ['<g>']
    out.append('<text x="%.1f" y="%.1f" font-size="11" font-family="sans-serif">%d %s (%s)</text>'
               % (ox + 4, oy + 13, n, html.escape(level["title"]), level["mission"]))
    x0, y0 = px(-w / 2, d / 2)
    out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#f4f1ea" stroke="#555"/>'
               % (x0, y0, w * SCALE, d * SCALE))
    for g in level["gameover"]:
        out.append(rect(g, 'fill="#f4a6a6"'))
    for b in level["walls"]:
        if b["size"][0] >= w or b["size"][2] >= d:
            continue  # the outer wall is the panel's edge
        top = b["center"][1] + b["size"][1] / 2
        shade = "#9a9a9a" if top < 1.7 else "#444"  # low cover is seen over
        out.append(rect(b, 'fill="%s"' % shade))
    for p in level.get("platforms", []):
        out.append(rect(p, 'fill="#7fb3d5" stroke="#2e6f9e"'))
    for kind in ("ramps", "stairs"):
        for r in level.get(kind, []):
            (ax, _, az), (bx, _, bz) = r["from"], r["to"]
            a, b = px(ax, az), px(bx, bz)
            out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#2e6f9e" '
                       'stroke-width="%.1f" stroke-dasharray="%s"/>'
                       % (a[0], a[1], b[0], b[1], r["width"] * SCALE,
                          "2,2" if kind == "stairs" else "none"))
    for link in level.get("links", []):
        (ax, _, az), (bx, _, bz) = link["from"], link["to"]
        a, b = px(ax, az), px(bx, bz)
        out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#2e6f9e" '
                   'stroke-width="1.5" marker-end="url(#arrow)"/>' % (a[0], a[1], b[0], b[1]))
    for c in level.get("cover", []):
        x, y = px(c[0], c[2])
        out.append('<circle cx="%.1f" cy="%.1f" r="1.8" fill="#3a9d3a"/>' % (x, y))
    for s in level["enemies"]:
        colour = SQUAD_COLOURS[(s.get("squad", 1) - 1) % len(SQUAD_COLOURS)]
        if s.get("patrol"):
            pts = " ".join("%.1f,%.1f" % px(p[0], p[2]) for p in s["patrol"])
            out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="0.8" '
                       'stroke-opacity="0.6"/>' % (pts, colour))
        x, y = px(s["position"][0], s["position"][2])
        if "ambush" in s:
            out.append(rect(s["ambush"], 'fill="none" stroke="%s" stroke-dasharray="3,2"' % colour))
            out.append('<circle cx="%.1f" cy="%.1f" r="3.2" fill="white" stroke="%s" '
                       'stroke-width="1.5"/>' % (x, y, colour))
        elif "arrivesAfter" in s:
            out.append('<circle cx="%.1f" cy="%.1f" r="3.2" fill="%s" stroke="black" '
                       'stroke-dasharray="1.5,1"/>' % (x, y, colour))
        else:
            out.append('<circle cx="%.1f" cy="%.1f" r="3.2" fill="%s"/>' % (x, y, colour))
    t = level.get("target")
    if t:
        x, y = px(t[0], t[2])
        out.append('<rect x="%.1f" y="%.1f" width="8" height="8" fill="#f2c200" stroke="black" '
                   'transform="rotate(45 %.1f %.1f)"/>' % (x - 4, y - 4, x, y))
    sp = level["spawn"]
    x, y = px(sp["position"][0], sp["position"][2])
    out.append('<polygon points="0,-7 4.5,5 -4.5,5" fill="#1a53ff" stroke="white" '
               'transform="translate(%.1f %.1f) rotate(%.1f)"/>' % (x, y, sp.get("yaw", 0)))
    out.append("</g>")
    return "\n".join(out)


def svg(levels):
    rows = (len(levels) + COLUMNS - 1) // COLUMNS
    height = 40 + rows * (CELL + 30)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'viewBox="0 0 %d %d">' % (COLUMNS * CELL, height, COLUMNS * CELL, height),
           '<defs><marker id="arrow" viewBox="0 0 6 6" refX="5" refY="3" markerWidth="5" '
           'markerHeight="5" orient="auto"><path d="M0,0 L6,3 L0,6 z" fill="#2e6f9e"/></marker>'
           '</defs>',
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="8" y="14" font-size="12" font-family="sans-serif">The thirty levels from '
           'above, north up: walls (dark; grey is low cover), raised ground (blue), ladders and '
           'drops (arrows), deadly ground (red), cover spots (green),</text>',
           '<text x="8" y="28" font-size="12" font-family="sans-serif">soldiers coloured by '
           'squad with their routes (hollow: an ambusher and its ground; dashed ring: a '
           'reinforcement), the spawn (blue arrow) and the car or bomb place (yellow).</text>']
    for i, level in enumerate(levels):
        ox = (i % COLUMNS) * CELL
        oy = 36 + (i // COLUMNS) * (CELL + 30)
        out.append(panel(i + 1, level, ox, oy))
    out.append("</svg>\n")
    return "\n".join(out)


def section(levels):
    out = [SECTION, "",
           "Each level is its own place, drawn by its own recipe in "
           "`tools/level_design/levels.py`; what each one is built on:", "",
           "![plans of the thirty levels](level_plans.svg)", "",
           "| Level | Title | Mission | The idea |", "|---|---|---|---|"]
    for n, (level, fn) in enumerate(zip(levels, recipes.LEVELS), 1):
        out.append("| %d | %s | %s | %s |" % (n, level["title"], level["mission"], idea(fn)))
    return "\n".join(out) + "\n"


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    docs = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "docs")
    with open(os.path.join(root, "assets", "levels.json")) as f:
        levels = json.load(f)["levels"]
    with open(os.path.join(docs, "level_plans.svg"), "w") as f:
        f.write(svg(levels))
    md = os.path.join(docs, "levels.md")
    text = open(md).read() if os.path.exists(md) else ""
    text = re.split(r"\n" + re.escape(SECTION) + r"\n", text)[0].rstrip("\n")
    with open(md, "w") as f:
        f.write((text + "\n\n" if text else "") + section(levels))


if __name__ == "__main__":
    main()
