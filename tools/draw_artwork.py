#!/usr/bin/env python3
"""Writes the SVG sources of our artwork into assets/.

Each icon is drawn once, as a few shapes on a 16-unit grid; two renderers
turn it into SVG: a crisp one (outlines on half units, so 16 px and 32 px
renders land on whole pixels) for the built-in images, and a sketchy one
(wobbly doubled strokes, hatched fills) for the "handdrawn" theme.
The build only renders the SVGs; run this by hand after changing a shape:
    /usr/bin/python3 tools/draw_artwork.py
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


def line(pts, stroke, width=1.0, cap="round"):
    return {"kind": "line", "pts": pts, "stroke": stroke, "width": width, "cap": cap}


def rect(x, y, w, h, fill, stroke=INK, width=1.0):
    return poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], fill, stroke, width)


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


def arrow_right(x0, x1, cy, half, head, fill, ink):
    """A bold arrow pointing right: shaft half-height `half`, head length `head`."""
    hx = x1 - head
    hh = half + 2.5
    return poly([(x0, cy - half), (hx, cy - half), (hx, cy - hh), (x1, cy), (hx, cy + hh),
                 (hx, cy + half), (x0, cy + half)], fill, ink)


def arrow_down(cx, y0, y1, half, head, fill, ink):
    hy = y1 - head
    hh = half + 2.5
    return poly([(cx - half, y0), (cx + half, y0), (cx + half, hy), (cx + hh, hy), (cx, y1),
                 (cx - hh, hy), (cx - half, hy)], fill, ink)


def arrow_up(cx, y0, y1, half, head, fill, ink):
    hy = y1 + head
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
    return [line(hook + stem[1:], colour, width), rect(cx - 1, top + 8.3, 2, 2, colour, None)]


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
    return page(1.5, 0.5, 11.5, 14.5) + [plus_badge(11.5, 11.5)]


@icon("OutFolder")
def _outfolder():
    return folder(0.5, 2.5, 12.5, 13.5) + [arrow_right(5.5, 15.5, 10.5, 1.5, 4, GREEN, GREEN_INK)]


@icon("OutFormat")
def _outformat():
    s = []
    for y, kx in ((3.5, 9.5), (8.5, 4.5), (13.5, 11.5)):
        s.append(line([(1.5, y), (14.5, y)], GREY_INK, 1.0, "round"))
        s.append(rect(kx - 1.5, y - 2.5, 3, 5, BLUE, BLUE_INK))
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
            line([(8, 4), (8, 8.5)], PAPER, 2.0, "butt"),
            rect(7, 10.5, 2, 2, PAPER, None)]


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
    pts = arc(8, 8, 5, -60, 210, 24)
    head = poly([(13.3, 0.8), (13.8, 7.0), (8.2, 4.6)], GREEN, GREEN_INK)
    return outlined(pts, GREEN, GREEN_INK, 2.0) + [head]


@icon("About")
def _about():
    return [circle(8, 8, 7, SLATE, INK),
            rect(7, 3.5, 2, 2, PAPER, None),
            line([(8, 7), (8, 12.5)], PAPER, 2.0, "butt")]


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

    def wobble(self, pts, closed):
        # Walk the outline in short steps and push each point off the line.
        if closed:
            pts = pts + [pts[0]]
        out = []
        waves = [(self.rng.uniform(0.15, 0.45), self.rng.uniform(0, 6.3)) for _ in range(2)]
        dist = 0.0
        for i in range(len(pts) - 1):
            (x0, y0), (x1, y1) = pts[i], pts[i + 1]
            seg = math.hypot(x1 - x0, y1 - y0)
            n = max(1, int(seg / 1.2))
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


def sketchy_icon(shapes, seed, small):
    """small: the 16 px variant: one thicker pass, no hatching."""
    pen = Pencil(seed, 0.28 if small else 0.55)
    body = ['<defs>']
    clip_id = 0
    parts = []
    for s in shapes:
        pts, closed = shape_points(s)
        stroke = s.get("stroke")
        width = s["width"] * (1.15 if small else 0.9)
        if closed and s.get("fill"):
            # Fill a little off the outline, like a quick colouring-in.
            fill_pts = pen.jiggle(pen.wobble(pts, True), 0.15 if small else 0.3)
            shift = 0.25 if small else 0.5
            fill_pts = [(x + shift * 0.6, y + shift) for x, y in fill_pts]
            parts.append('<path d="%s" fill="%s" opacity="%s"/>' % (
                path_d(fill_pts, True), s["fill"], "1" if small else "0.85"))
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
                    x += 1.6
                parts.append('<g clip-path="url(#c%d)" stroke="%s" stroke-width="0.3" fill="none" '
                             'stroke-linecap="round" opacity="0.45">%s</g>' % (
                                 clip_id, stroke, "".join('<path d="%s"/>' % h for h in hatch)))
        if not stroke:
            continue
        passes = 1 if small else 2
        for p in range(passes):
            wp = pen.wobble(pts, closed)
            if not closed and s["kind"] == "line":
                wp = overshoot(wp, 0.0 if small else 0.4)
            elif closed and not small:
                wp = wp + wp[1:3]  # the pencil runs on past the start
            dash = ' stroke-dasharray="%s"' % s["dash"] if s.get("dash") else ""
            op = "1" if p == 0 else "0.55"
            wdt = width if p == 0 else width * 0.55
            parts.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                         'stroke-linejoin="round" opacity="%s"%s/>' % (
                             path_d(wp, False), stroke, fmt(wdt), op, dash))
    body.append('</defs>')
    return svg_doc(16, 16, body + parts)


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

def mip_chain(x, y, size, levels, colours):
    """The motif of the product: an image and its halving mipmaps, side by side."""
    out = []
    s = size
    for i in range(levels):
        c = colours[i % len(colours)]
        out.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%s"/>'
                   % (fmt(x), fmt(y + size - s), fmt(s), fmt(s), fmt(max(0.5, s / 10)), c[0], c[1],
                      fmt(max(0.5, s / 16))))
        x += s + max(1.0, s / 8)
        s /= 2
    return out


def landscape(x, y, w, h, rx):
    """A small picture: sky, sun and hills, clipped to a rounded tile."""
    cid = "l%d_%d" % (int(x * 10), int(y * 10))
    return [
        '<clipPath id="%s"><rect x="%s" y="%s" width="%s" height="%s" rx="%s"/></clipPath>' % (
            cid, fmt(x), fmt(y), fmt(w), fmt(h), fmt(rx)),
        '<g clip-path="url(#%s)">' % cid,
        '<rect x="%s" y="%s" width="%s" height="%s" fill="#8fd0f5"/>' % (fmt(x), fmt(y), fmt(w), fmt(h)),
        '<circle cx="%s" cy="%s" r="%s" fill="#ffd23f"/>' % (fmt(x + w * 0.72), fmt(y + h * 0.3), fmt(h * 0.14)),
        '<path d="M%s %s L%s %s L%s %s L%s %s L%s %s Z" fill="#3f9f4a"/>' % (
            fmt(x), fmt(y + h * 0.8), fmt(x + w * 0.35), fmt(y + h * 0.42), fmt(x + w * 0.62), fmt(y + h * 0.75),
            fmt(x + w), fmt(y + h * 0.55), fmt(x + w), fmt(y + h)),
        '<path d="M%s %s L%s %s L%s %s Z" fill="#2c7a37"/>' % (
            fmt(x), fmt(y + h), fmt(x), fmt(y + h * 0.8), fmt(x + w * 0.6), fmt(y + h)),
        '</g>',
        '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="%s" stroke-width="%s"/>' % (
            fmt(x), fmt(y), fmt(w), fmt(h), fmt(rx), INK, fmt(max(1, w / 24))),
    ]


MIP_COLOURS = [("#3b7fd9", "#1c4b8c"), ("#45a849", "#1d5e22"), ("#ffc21a", "#9a6300"), ("#e23b35", "#8c1a16")]


def convert_button(sketchy=False):
    """The 64 x 64 Convert button: a picture, an arrow, its mipmap chain."""
    body = landscape(2.5, 6.5, 32, 32, 3)
    body.append(crisp_shape(arrow_right(36.5, 61.5, 22.5, 4, 11, GREEN, GREEN_INK)))
    body += mip_chain(30.5, 44.5, 16, 4, MIP_COLOURS)
    svg = svg_doc(64, 64, body)
    return svg


def banner():
    w, h = 360, 40
    d, adv = text_path("Tavrolin PNG to DDS", 19, 52, 27)
    body = [
        '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="#17406e"/><stop offset="1" stop-color="#2b86a8"/></linearGradient></defs>',
        '<rect width="360" height="40" fill="url(#g)"/>',
    ]
    body += landscape(10.5, 6.5, 27, 27, 3)
    body += mip_chain(300, 6, 28, 3, [("#ffffff33", "#ffffff88")])
    body.append('<path d="%s" fill="#ffffff"/>' % d)
    body.append('<rect y="39" width="360" height="1" fill="#0e2a49"/>')
    return svg_doc(w, h, body), adv


def picture():
    w, h = 270, 75
    d, _ = text_path("Tavrolin PNG to DDS", 20, 96, 34)
    d2, _ = text_path("PNG in, DDS with mipmaps out", 10.5, 96, 54,
                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    body = [
        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#f4f8fc"/><stop offset="1" stop-color="#d9e6f2"/></linearGradient></defs>',
        '<rect width="270" height="75" fill="url(#g)"/>',
    ]
    body += landscape(8.5, 8.5, 44, 44, 4)
    body += mip_chain(56.5, 30.5, 22, 3, MIP_COLOURS)
    body.append('<path d="%s" fill="#17406e"/>' % d)
    body.append('<path d="%s" fill="#44566a"/>' % d2)
    return svg_doc(w, h, body)


def app_icon(small):
    """The application icon: a picture tile and its mip chain on a rounded square."""
    if small:
        body = ['<rect x="0.5" y="0.5" width="15" height="15" rx="2" fill="#17406e"/>',
                '<rect x="2" y="2" width="8" height="8" fill="#8fd0f5"/>',
                '<path d="M2 10 L5 6 L7 8 L10 5 L10 10 Z" fill="#3f9f4a"/>',
                '<rect x="11" y="6" width="4" height="4" fill="#45a849"/>',
                '<rect x="11" y="11" width="2" height="2" fill="#ffc21a"/>',
                '<rect x="14" y="11" width="1" height="1" fill="#e23b35"/>',
                '<rect x="2" y="11" width="8" height="3" fill="#ffffff"/>',
                ]
        return svg_doc(16, 16, body)
    body = ['<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#23588f"/><stop offset="1" stop-color="#123458"/></linearGradient></defs>',
            '<rect x="8" y="8" width="240" height="240" rx="40" fill="url(#g)"/>']
    body += landscape(28, 28, 128, 128, 12)
    body += mip_chain(28, 172, 64, 1, [("#ffffff", INK)])
    body += mip_chain(100, 92, 64, 3, MIP_COLOURS)
    d, adv = text_path("DDS", 44, 0, 0)
    body.append('<path transform="translate(%s 226)" d="%s" fill="#ffffff"/>' % (fmt(172 - adv / 2 + 20), d))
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
    write(os.path.join(ASSETS, "icons", "Convert_64.svg"), convert_button())
    write(os.path.join(ASSETS, "handdrawn", "convert_button.svg"), convert_button(True))
    write(os.path.join(ASSETS, "icons", "Banner.svg"), banner()[0])
    write(os.path.join(ASSETS, "icons", "Picture.svg"), picture())
    write(os.path.join(ASSETS, "app", "quorvel.svg"), app_icon(False))
    write(os.path.join(ASSETS, "app", "quorvel_16.svg"), app_icon(True))
    write(os.path.join(ASSETS, "handdrawn", "theme.cfg"), theme_cfg())
    missing = [k for k in THEME_ORDER if k not in ICONS]
    if missing:
        raise SystemExit("no drawing for " + ", ".join(missing))


if __name__ == "__main__":
    main()
