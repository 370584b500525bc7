#!/usr/bin/env python3
"""Writes the SVG sources of our artwork into assets/.

Each icon is drawn once, as a few shapes on a 16-unit grid; two renderers
turn it into SVG: a crisp one (outlines on half units, so 16 px and 32 px
renders land on whole pixels) for the built-in images, and a sketchy one
(wobbly doubled strokes, hatched fills) for the "handdrawn" theme.
The build only renders the SVGs; run this by hand after changing a shape:
    /usr/bin/python3 tools/draw_artwork.py   (needs python3-fonttools)
Text is turned into outlines here (fontTools, DejaVu Sans Bold), so the
build does not depend on the fonts installed.
"""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

# Palette: one dark outline per hue, so shapes stay apart at 16 px.
INK = "#2e3a46"
PAPER = "#ffffff"
PAPER_LINE = "#a7b4c0"
FOLDER = "#f5c544"
FOLDER_BACK = "#dba21c"
FOLDER_INK = "#8a5d05"
BLUE = "#3b7fd9"
BLUE_LIGHT = "#cfe1f8"
BLUE_INK = "#1c4b8c"
GREEN = "#45a849"
GREEN_INK = "#1d5e22"
RED = "#e23b35"
RED_INK = "#8c1a16"
GOLD = "#ffc21a"
GOLD_INK = "#9a6300"
GREY = "#8fa1ae"
GREY_INK = "#44566a"
WOOD = "#b9773d"
WOOD_INK = "#5f3614"
SLATE = "#5f7a94"


# ---------------------------------------------------------------- shapes
# A shape is a dict: kind, points (closed polygon or open polyline),
# fill, stroke, width; circles keep their centre and radius.

def poly(pts, fill, stroke=INK, width=1.0):
    return {"kind": "poly", "pts": pts, "fill": fill, "stroke": stroke, "width": width}


def line(pts, stroke, width=1.0, cap="round", exact=False):
    return {"kind": "line", "pts": pts, "stroke": stroke, "width": width, "cap": cap, "exact": exact}


def rect(x, y, w, h, fill, stroke=INK, width=1.0, exact=False):
    s = poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], fill, stroke, width)
    s["exact"] = exact
    return s


def circle(cx, cy, r, fill, stroke=INK, width=1.0):
    return {"kind": "circle", "c": (cx, cy), "r": r, "fill": fill, "stroke": stroke, "width": width}


def dashed(pts, stroke, width=1.0, dash="2 1"):
    return {"kind": "line", "pts": pts, "stroke": stroke, "width": width, "cap": "butt", "dash": dash}


def arc(cx, cy, r, a0, a1, n=24):
    """Points on a circle, angles in degrees (0 = right, clockwise on screen)."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def ellipse_pts(cx, cy, rx, ry, n=32):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def outlined(pts, colour, ink, width):
    """A stroke with a dark rim: the rim under it, 1 unit wider."""
    return [line(pts, ink, width + 1.0), line(pts, colour, width)]


# ---------------------------------------------------------------- icons

def page(x0, y0, x1, y1, fold=3, lines=True):
    s = [poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], PAPER),
         line([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], INK, 1.0, "butt")]
    if lines:
        y = y0 + fold + 2
        while y < y1 - 1:
            s.append(line([(x0 + 2, y), (x1 - 2, y)], PAPER_LINE, 1.0, "butt"))
            y += 2
    return s


def folder(x0, y0, x1, y1):
    tab = [(x0, y0), (x0 + 5, y0), (x0 + 6, y0 + 1), (x1, y0 + 1), (x1, y1), (x0, y1)]
    return [poly(tab, FOLDER_BACK, FOLDER_INK),
            poly([(x0, y0 + 3), (x1, y0 + 3), (x1, y1), (x0, y1)], FOLDER, FOLDER_INK)]


def star(cx, cy, ro, ri, fill, ink, n=5):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = -math.pi / 2 + math.pi * i / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, fill, ink)


def arrow_right(x0, x1, cy, half, head, fill, ink, hh=None):
    """A bold arrow pointing right: shaft half-height `half`, head length `head`."""
    hx = x1 - head
    hh = hh if hh is not None else half + 2.5
    return poly([(x0, cy - half), (hx, cy - half), (hx, cy - hh), (x1, cy), (hx, cy + hh),
                 (hx, cy + half), (x0, cy + half)], fill, ink)


def arrow_down(cx, y0, y1, half, head, fill, ink):
    hy = y1 - head
    hh = half + 2.5
    return poly([(cx - half, y0), (cx + half, y0), (cx + half, hy), (cx + hh, hy), (cx, y1),
                 (cx - hh, hy), (cx - half, hy)], fill, ink)


def plus_badge(cx, cy):
    a, b = 1.5, 3.5
    pts = [(cx - a, cy - b), (cx + a, cy - b), (cx + a, cy - a), (cx + b, cy - a), (cx + b, cy + a),
           (cx + a, cy + a), (cx + a, cy + b), (cx - a, cy + b), (cx - a, cy + a), (cx - b, cy + a),
           (cx - b, cy - a), (cx - a, cy - a)]
    return poly(pts, GREEN, GREEN_INK)


def gear(cx, cy, ro, ri, teeth, fill, ink):
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step
        for da, r in ((-0.30, ri), (-0.16, ro), (0.16, ro), (0.30, ri)):
            pts.append((cx + r * math.cos(a + da * step * 1.6), cy + r * math.sin(a + da * step * 1.6)))
    return poly(pts, fill, ink)


def question_mark(cx, top, colour, width):
    hook = arc(cx, top + 2.2, 2.2, 180, 360 + 60, 16)
    end = hook[-1]
    stem = [end, (cx, top + 5.6), (cx, top + 6.6)]
    return [line(hook + stem[1:], colour, width, "round", True), rect(cx - 1, top + 8.3, 2, 2, colour, None, 1, True)]


ICONS = {}


def icon(name):
    def register(fn):
        ICONS[name] = fn
        return fn
    return register


@icon("Convert")
def _convert():
    return [arrow_right(1.5, 14.5, 8, 2.5, 6, GREEN, GREEN_INK)]


@icon("InFiles")
def _infiles():
    return page(6.5, 0.5, 14.5, 10.5, 3, False) + page(4.5, 2.5, 12.5, 12.5, 3, False) + \
        page(2.5, 4.5, 10.5, 15.5, 3)


@icon("InFolder")
def _infolder():
    return folder(0.5, 4.5, 13.5, 14.5) + [arrow_down(11, 0.5, 9.5, 1.5, 3.5, BLUE, BLUE_INK)]


@icon("New")
def _new():
    return page(3.5, 1.5, 13.5, 14.5) + [star(4.5, 4.5, 4.2, 1.8, GOLD, GOLD_INK, 4)]


@icon("Add")
def _add():
    return page(1.5, 0.5, 11.5, 14.5) + [plus_badge(12, 12)]


@icon("OutFolder")
def _outfolder():
    return folder(0.5, 2.5, 12.5, 13.5) + [arrow_right(5.5, 15.5, 10.5, 1.5, 4, GREEN, GREEN_INK)]


@icon("OutFormat")
def _outformat():
    s = []
    for y, kx in ((3.5, 9), (8.5, 4), (13.5, 11)):
        s.append(line([(1.5, y), (14.5, y)], GREY_INK, 1.0, "round"))
        s.append(rect(kx - 1.5, y - 2, 3, 4, BLUE, BLUE_INK))
    return s


@icon("FavFolder")
def _favfolder():
    return folder(0.5, 2.5, 13.5, 13.5) + [star(11, 10.5, 5, 2.2, GOLD, GOLD_INK)]


@icon("ImportFiles")
def _importfiles():
    return page(5.5, 0.5, 14.5, 15.5) + [arrow_right(0.5, 10.5, 9.5, 1.5, 4, BLUE, BLUE_INK)]


@icon("ExportFiles")
def _exportfiles():
    return page(1.5, 0.5, 10.5, 15.5) + [arrow_right(5.5, 15.5, 9.5, 1.5, 4, GREEN, GREEN_INK)]


@icon("Exit")
def _exit():
    return [rect(1.5, 1.5, 8, 13, WOOD, WOOD_INK),
            rect(3.5, 3.5, 4, 4, "#d89a5e", WOOD_INK),
            rect(6.5, 8.5, 1, 1, GOLD, None),
            arrow_right(6.5, 15.5, 11, 1.5, 4, RED, RED_INK)]


@icon("Copy")
def _copy():
    return [rect(1.5, 1.5, 8, 10, PAPER), line([(3.5, 4.5), (7.5, 4.5)], PAPER_LINE, 1, "butt"),
            line([(3.5, 6.5), (7.5, 6.5)], PAPER_LINE, 1, "butt"),
            rect(6.5, 4.5, 8, 11, BLUE_LIGHT, BLUE_INK),
            line([(8.5, 7.5), (12.5, 7.5)], BLUE, 1, "butt"),
            line([(8.5, 9.5), (12.5, 9.5)], BLUE, 1, "butt"),
            line([(8.5, 11.5), (12.5, 11.5)], BLUE, 1, "butt")]


@icon("Delete")
def _delete():
    return outlined([(3, 3), (13, 13)], RED, RED_INK, 2.5) + outlined([(13, 3), (3, 13)], RED, RED_INK, 2.5) + \
        [line([(13, 3), (3, 13)], RED, 2.5)]


@icon("SelectAll")
def _selectall():
    return [rect(1.5, 1.5, 13, 13, BLUE_LIGHT, None),
            dashed([(1.5, 1.5), (14.5, 1.5), (14.5, 14.5), (1.5, 14.5), (1.5, 1.5)], BLUE_INK, 1.0, "2 1"),
            rect(4.5, 4.5, 7, 7, BLUE, BLUE_INK)]


@icon("Error")
def _error():
    return [circle(8, 8, 7, RED, RED_INK),
            line([(8, 4), (8, 8.5)], PAPER, 2.0, "butt", True),
            rect(7, 10.5, 2, 2, PAPER, None, 1, True)]


@icon("Preferences")
def _preferences():
    return [gear(8, 8, 7.5, 5.6, 8, GREY, GREY_INK), circle(8, 8, 2.5, PAPER, GREY_INK)]


@icon("CustomConverter")
def _customconverter():
    return outlined([(10.5, 10.5), (14.5, 14.5)], WOOD, WOOD_INK, 2.0) + \
        [circle(6.5, 6.5, 5, BLUE_LIGHT, BLUE_INK, 1.5), line([(4, 5), (5, 4)], PAPER, 1.0)]


@icon("Help")
def _help():
    return [circle(8, 8, 7, BLUE, BLUE_INK)] + question_mark(8, 2.4, PAPER, 2.0)


@icon("Email")
def _email():
    return [rect(0.5, 2.5, 15, 11, PAPER),
            line([(0.5, 2.5), (8, 8.5), (15.5, 2.5)], INK, 1.0, "butt"),
            line([(0.5, 13.5), (5.5, 8), ], PAPER_LINE, 1.0, "butt"),
            line([(15.5, 13.5), (10.5, 8)], PAPER_LINE, 1.0, "butt")]


@icon("Web")
def _web():
    return [circle(8, 8, 7, BLUE, BLUE_INK),
            {"kind": "poly", "pts": ellipse_pts(8, 8, 3, 7), "fill": None, "stroke": PAPER, "width": 1.0},
            line([(1.5, 8), (14.5, 8)], PAPER, 1.0, "butt"),
            line([(2.5, 4.5), (13.5, 4.5)], PAPER, 1.0, "butt"),
            line([(2.5, 11.5), (13.5, 11.5)], PAPER, 1.0, "butt"),
            line([(8, 1), (8, 15)], PAPER, 1.0, "butt")]


@icon("Updates")
def _updates():
    cx, cy, r = 8, 8.5, 5
    a0, a1 = 40, 290
    pts = arc(cx, cy, r, a0, a1, 24)
    ex, ey = pts[-1]
    t = math.radians(a1)
    tx, ty = -math.sin(t), math.cos(t)     # clockwise direction at the end
    nx, ny = math.cos(t), math.sin(t)      # outwards
    head = poly([(ex + tx * 3.8, ey + ty * 3.8), (ex + nx * 3.4, ey + ny * 3.4), (ex - nx * 3.4, ey - ny * 3.4)],
                GREEN, GREEN_INK)
    return outlined(pts[:-2], GREEN, GREEN_INK, 2.0) + [head]


@icon("About")
def _about():
    return [circle(8, 8, 7, SLATE, INK),
            rect(7, 3, 2, 2, PAPER, None, 1, True),
            line([(8, 7), (8, 12.5)], PAPER, 2.0, "butt", True)]


# ---------------------------------------------------------------- crisp SVG

def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return s if s != "-0" else "0"


def pts_attr(pts):
    return " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts)


def crisp_shape(s):
    stroke = s.get("stroke")
    st = ' stroke="%s" stroke-width="%s"' % (stroke, fmt(s["width"])) if stroke else ""
    if s["kind"] == "poly":
        fill = s["fill"] or "none"
        return '<polygon points="%s" fill="%s"%s stroke-linejoin="round"/>' % (pts_attr(s["pts"]), fill, st)
    if s["kind"] == "circle":
        fill = s["fill"] or "none"
        return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (
            fmt(s["c"][0]), fmt(s["c"][1]), fmt(s["r"]), fill, st)
    dash = ' stroke-dasharray="%s"' % s["dash"] if s.get("dash") else ""
    return '<polyline points="%s" fill="none"%s stroke-linecap="%s" stroke-linejoin="round"%s/>' % (
        pts_attr(s["pts"]), st, s["cap"], dash)


def svg_doc(w, h, body, vw=None, vh=None):
    vw = vw or w
    vh = vh or h
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n%s\n</svg>\n'
            % (w, h, vw, vh, "\n".join(body)))


def crisp_icon(shapes):
    return svg_doc(16, 16, [crisp_shape(s) for s in shapes])


# ---------------------------------------------------------------- sketchy SVG

class Pencil:
    """Jitter that stays smooth along a stroke: a few random sine waves."""

    def __init__(self, seed, amp):
        self.rng = random.Random(seed)
        self.amp = amp
        self.step = max(1.0, amp / 0.55)

    def wobble(self, pts, closed):
        # Walk the outline in short steps and push each point off the line.
        if closed:
            pts = pts + [pts[0]]
        out = []
        waves = [(self.rng.uniform(0.15, 0.45) / self.step, self.rng.uniform(0, 6.3)) for _ in range(2)]
        dist = 0.0
        for i in range(len(pts) - 1):
            (x0, y0), (x1, y1) = pts[i], pts[i + 1]
            seg = math.hypot(x1 - x0, y1 - y0)
            n = max(1, int(seg / (1.2 * self.step)))
            nx, ny = ((y0 - y1) / seg, (x1 - x0) / seg) if seg else (0, 0)
            for k in range(n):
                t = k / n
                d = dist + seg * t
                off = sum(math.sin(d * f + p) for f, p in waves) * self.amp * 0.5
                out.append((x0 + (x1 - x0) * t + nx * off, y0 + (y1 - y0) * t + ny * off))
            dist += seg
        out.append(pts[-1])
        return out

    def jiggle(self, pts, amount):
        return [(x + self.rng.uniform(-amount, amount), y + self.rng.uniform(-amount, amount)) for x, y in pts]


def overshoot(pts, by):
    """A sketched line runs a little past its ends."""
    if len(pts) < 2 or by <= 0:
        return pts
    (x0, y0), (x1, y1) = pts[0], pts[1]
    d = math.hypot(x1 - x0, y1 - y0) or 1
    a = (x0 - (x1 - x0) / d * by, y0 - (y1 - y0) / d * by)
    (x2, y2), (x3, y3) = pts[-2], pts[-1]
    d = math.hypot(x3 - x2, y3 - y2) or 1
    b = (x3 + (x3 - x2) / d * by, y3 + (y3 - y2) / d * by)
    return [a] + pts + [b]


def path_d(pts, closed):
    d = "M" + " L".join("%s %s" % (fmt(x), fmt(y)) for x, y in pts)
    return d + (" Z" if closed else "")


def shape_points(s):
    if s["kind"] == "circle":
        (cx, cy), r = s["c"], s["r"]
        return ellipse_pts(cx, cy, r, r, max(12, int(r * 5))), True
    return list(s["pts"]), s["kind"] == "poly"


def pastel(colour, by):
    """Coloured pencil: the colour mixed with white."""
    if not colour or not colour.startswith("#") or len(colour) != 7:
        return colour
    rgb = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02x" % round(c + (255 - c) * by) for c in rgb)


def sketchy_icon(shapes, seed, small, grid=16):
    """small: the 16 px variant: one thicker pass, no hatching.
    grid: the drawing's units; wobble and hatching scale with it."""
    k = grid / 16.0
    pen = Pencil(seed, (0.36 if small else 0.55) * k)
    body = ['<defs>']
    clip_id = 0
    parts = []
    base_amp = pen.amp
    for s in shapes:
        pen.amp = base_amp * (0.4 if s.get("exact") else 1.0)
        pts, closed = shape_points(s)
        stroke = s.get("stroke")
        width = s["width"] * (1.15 if small else 0.9) * max(1.0, k * 0.6)
        if closed and s.get("fill"):
            # Fill a little off the outline, like a quick colouring-in.
            fill_pts = pen.jiggle(pen.wobble(pts, True), (0.15 if small else 0.3) * k)
            shift = 0 if s.get("exact") else (0.4 if small else 0.5) * k
            fill_pts = [(x + shift * 0.6, y + shift) for x, y in fill_pts]
            parts.append('<path d="%s" fill="%s" opacity="%s"/>' % (
                path_d(fill_pts, True), pastel(s["fill"], 0.12 if small else 0.2), "1" if small else "0.85"))
            if not small and stroke and s["fill"] not in (PAPER,):
                clip_id += 1
                body.append('<clipPath id="c%d"><path d="%s"/></clipPath>' % (clip_id, path_d(pts, True)))
                xs = [p[0] for p in pts]
                ys = [p[1] for p in pts]
                hatch = []
                x = min(xs) - (max(ys) - min(ys))
                while x < max(xs):
                    a = (x, max(ys) + 0.5)
                    b = (x + (max(ys) - min(ys)) + 1, min(ys) - 0.5)
                    hatch.append(path_d(pen.wobble([a, b], False), False))
                    x += 1.6 * k
                parts.append('<g clip-path="url(#c%d)" stroke="%s" stroke-width="%s" fill="none" '
                             'stroke-linecap="round" opacity="0.45">%s</g>' % (
                                 clip_id, stroke, fmt(0.3 * k), "".join('<path d="%s"/>' % h for h in hatch)))
        if not stroke:
            continue
        passes = 1 if small else 2
        for p in range(passes):
            wp = pen.wobble(pts, closed)
            if not closed and s["kind"] == "line":
                wp = overshoot(wp, 0.0 if small or s.get("exact") else 0.4 * k)
            elif closed and not small:
                wp = wp + wp[1:3]  # the pencil runs on past the start
            dash = ' stroke-dasharray="%s"' % s["dash"] if s.get("dash") else ""
            op = "1" if p == 0 else "0.55"
            wdt = width if p == 0 else width * 0.55
            cap = s.get("cap", "round") if s.get("exact") else "round"
            parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="%s" '
                         'stroke-linejoin="round" opacity="%s"%s/>' % (
                             path_d(wp, False), stroke, fmt(wdt), cap, op, dash))
    body.append('</defs>')
    return svg_doc(grid, grid, body + parts)


# ---------------------------------------------------------------- text outlines

def text_path(text, size, x, y, font="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"):
    """SVG path data of `text` set in `font`, baseline at y; returns (d, advance)."""
    from fontTools.ttLib import TTFont
    from fontTools.pens.svgPathPen import SVGPathPen
    from fontTools.pens.transformPen import TransformPen
    f = TTFont(font)
    cmap = f.getBestCmap()
    glyphs = f.getGlyphSet()
    scale = size / f["head"].unitsPerEm
    hmtx = f["hmtx"]
    pen = SVGPathPen(glyphs, ntos=lambda v: "%.2f" % v)
    cx = x
    for ch in text:
        g = cmap[ord(ch)]
        tp = TransformPen(pen, (scale, 0, 0, -scale, cx, y))
        glyphs[g].draw(tp)
        cx += hmtx[g][0] * scale
    return pen.getCommands(), cx - x


# ---------------------------------------------------------------- pictures

SKY = "#8fd0f5"
SUN = "#ffd23f"
HILL = "#46a352"
HILL_DARK = "#2c7a37"


def landscape(x, y, size, ink=INK, width=None):
    """The product's motif: a small picture (sky, sun, two hills) on a square tile."""
    w = width if width is not None else max(1.0, size / 20)
    s = size
    return [rect(x, y, s, s, SKY, None),
            circle(x + s * 0.7, y + s * 0.3, s * 0.13, SUN, None),
            poly([(x, y + s * 0.78), (x + s * 0.36, y + s * 0.42), (x + s * 0.62, y + s * 0.72),
                  (x + s * 0.8, y + s * 0.56), (x + s, y + s * 0.74), (x + s, y + s), (x, y + s)], HILL, None),
            poly([(x, y + s), (x, y + s * 0.86), (x + s * 0.3, y + s * 0.74), (x + s * 0.6, y + s)], HILL_DARK, None),
            {"kind": "poly", "pts": [(x, y), (x + s, y), (x + s, y + s), (x, y + s)], "fill": None,
             "stroke": ink, "width": w}]


def mip_chain(x, bottom, size, levels, gap, ink=INK, width=None):
    """A picture and its halving mipmaps, bottom-aligned, left to right."""
    out = []
    s = size
    w = width if width is not None else max(1.0, size / 20)
    for _ in range(levels):
        out += landscape(x, bottom - s, s, ink, w)
        x += s + gap
        s /= 2
    return out


def convert_button_shapes():
    """The 64 x 64 Convert button: the picture and its mipmaps over a bold arrow."""
    return mip_chain(3.5, 36.5, 30, 3, 2, INK, 1.0) + [arrow_right(4.5, 60.5, 50.5, 4, 12, GREEN, GREEN_INK, 10)]


def fit_text(text, size, x, baseline, room, font=None):
    """Text outlines, shrunk when they would not fit into `room` pixels."""
    font = font or "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    d, adv = text_path(text, size, x, baseline, font)
    if adv > room:
        d, adv = text_path(text, size * room / adv, x, baseline, font)
    return d, adv


def banner():
    body = ['<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#17406e"/><stop offset="1" stop-color="#2b86a8"/></linearGradient></defs>',
            '<rect width="360" height="40" fill="url(#g)"/>']
    body += [crisp_shape(s) for s in mip_chain(8.5, 33.5, 26, 2, 2, "#0e2a49")]
    d, _ = fit_text("Tavrolin PNG to DDS", 19, 58, 27, 290)
    body.append('<path d="%s" fill="#ffffff"/>' % d)
    body.append('<rect y="39" width="360" height="1" fill="#0e2a49"/>')
    return svg_doc(360, 40, body)


def picture():
    body = ['<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#f4f8fc"/><stop offset="1" stop-color="#d9e6f2"/></linearGradient></defs>',
            '<rect width="270" height="75" fill="url(#g)"/>']
    body += [crisp_shape(s) for s in mip_chain(10.5, 64.5, 52, 3, 4)]
    d, _ = fit_text("Tavrolin", 26, 150, 34, 112)
    d2, _ = fit_text("PNG to DDS", 17, 150, 58, 112)
    body.append('<path d="%s" fill="#17406e"/>' % d)
    body.append('<path d="%s" fill="#2b86a8"/>' % d2)
    return svg_doc(270, 75, body)


def app_icon(small):
    """The application icon: the picture and its mipmaps on a rounded square."""
    if small:
        # At 16 px: the picture, one mip step and the arrow, on whole pixels.
        body = ['<rect x="0" y="0" width="16" height="16" rx="3" fill="#17406e"/>',
                '<rect x="2" y="2" width="8" height="8" fill="%s"/>' % SKY,
                '<rect x="7" y="3" width="2" height="2" fill="%s"/>' % SUN,
                '<path d="M2 10 L2 7 L5 4.5 L7 7 L10 6 L10 10 Z" fill="%s"/>' % HILL,
                '<rect x="11" y="6" width="4" height="4" fill="%s"/>' % SKY,
                '<rect x="11" y="8" width="4" height="2" fill="%s"/>' % HILL,
                '<rect x="2" y="12" width="8" height="2" fill="%s"/>' % GREEN,
                '<path d="M10 10.5 L13.5 13 L10 15.5 Z" fill="%s"/>' % GREEN]
        return svg_doc(16, 16, body)
    body = ['<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#23588f"/><stop offset="1" stop-color="#123458"/></linearGradient></defs>',
            '<rect x="8" y="8" width="240" height="240" rx="44" fill="url(#g)"/>']
    body += [crisp_shape(s) for s in mip_chain(24, 150, 112, 3, 10, "#0b2038")]
    body.append(crisp_shape(arrow_right(28, 228, 198, 13, 40, GREEN, GREEN_INK, 32)).replace(
        'stroke-width="1"', 'stroke-width="5"'))
    return svg_doc(256, 256, body)


# ---------------------------------------------------------------- theme

THEME_ORDER = ["Convert", "InFiles", "InFolder", "New", "Add", "OutFolder", "OutFormat", "FavFolder",
               "ImportFiles", "ExportFiles", "Exit", "Copy", "Delete", "SelectAll", "Error", "Preferences",
               "CustomConverter", "Help", "Email", "Web", "Updates", "About"]
BUTTON_KEYS = ["Convert", "InFiles", "InFolder"]
BUTTON_CONVERT_ENTRY = "convert_button_64.png"


def theme_cfg():
    lines = ["[Theme]", "Name = Hand Drawn", "Author = quorvel artwork", "", "[Buttons]"]
    for k in BUTTON_KEYS:
        lines.append("%s = %s" % (k, BUTTON_CONVERT_ENTRY if k == "Convert" else k.lower()))
    lines += ["", "[Icons]"]
    for k in THEME_ORDER:
        lines.append("%s = %s" % (k, k.lower()))
    return "\r\n".join(lines) + "\r\n"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(text)


def main():
    for i, (name, fn) in enumerate(sorted(ICONS.items())):
        shapes = fn()
        write(os.path.join(ASSETS, "icons", name + ".svg"), crisp_icon(shapes))
        write(os.path.join(ASSETS, "handdrawn", name.lower() + ".svg"), sketchy_icon(shapes, 1000 + i, False))
        write(os.path.join(ASSETS, "handdrawn", name.lower() + "_16.svg"), sketchy_icon(shapes, 1000 + i, True))
    button = convert_button_shapes()
    write(os.path.join(ASSETS, "icons", "Convert_64.svg"), svg_doc(64, 64, [crisp_shape(s) for s in button]))
    write(os.path.join(ASSETS, "handdrawn", "convert_button.svg"), sketchy_icon(button, 77, False, 64))
    write(os.path.join(ASSETS, "icons", "Banner.svg"), banner())
    write(os.path.join(ASSETS, "icons", "Picture.svg"), picture())
    write(os.path.join(ASSETS, "app", "quorvel.svg"), app_icon(False))
    write(os.path.join(ASSETS, "app", "quorvel_16.svg"), app_icon(True))
    write(os.path.join(ASSETS, "handdrawn", "theme.cfg"), theme_cfg())
    missing = [k for k in THEME_ORDER if k not in ICONS]
    if missing:
        raise SystemExit("no drawing for " + ", ".join(missing))


if __name__ == "__main__":
    main()
