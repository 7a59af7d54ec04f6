#!/usr/bin/env python3
"""Reads a floorplan SVG of edncheck with an XML parser and prints what a viewer sees,
one fact a line, for the floorplan tests to hold against the netlist and its timing.

Things are found by their place in the picture, not by what the drawing says of them:
a slice is the CLB box its rectangle lies in, a cell is the name written on the line a
route ends at, a row is the band of CLB boxes a point lies in. The lines:

  canvas W H
  title text=...
  caption text=...                  (one per caption line)
  clb at=RrCc title=RrCc marked|dashed
  row-label at=Rr text=Rr
  slice title=RrCc.Ss in=RrCc side=Ss index=Ss outline=COLOUR/WIDTH text=KIND NAME|...
  chain slices=SITE,SITE,... head-at=SITE head=DEGREES
  route from=SITE:NAME to=SITE:NAME off-boxes=yes|no text=LABEL
  critical off-boxes=yes|no text=LABEL
  corner at=SITE:NAME | at=left-edge row=R | at=right-edge row=R
  overflow text=...                 (a text reaching past the canvas)
  unmasked text=...                 (a name no patch keeps lines from)
  names-over-lines yes|no

A file that is no well-formed XML fails here, with the parser's message.
"""

import math
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
ADVANCE = 0.602  # DejaVu Sans Mono, the drawing's font: every glyph 0.602 em wide


def number(element, name, default=0.0):
    value = element.get(name)
    return float(value) if value is not None else default


def classes(element):
    return (element.get("class") or "").split()


class Rect:
    def __init__(self, element):
        self.x = number(element, "x")
        self.y = number(element, "y")
        self.width = number(element, "width")
        self.height = number(element, "height")

    def contains(self, x, y):
        return self.x <= x <= self.x + self.width and self.y <= y <= self.y + self.height

    def inside(self, other):
        return (other.x <= self.x and self.x + self.width <= other.x + other.width
                and other.y <= self.y and self.y + self.height <= other.y + other.height)

    def overlaps(self, other):
        return (self.x < other.x + other.width and other.x < self.x + self.width
                and self.y < other.y + other.height and other.y < self.y + self.height)


def title_of(element):
    title = element.find(SVG + "title")
    return title.text if title is not None and title.text else ""


def points_of(element):
    values = [float(v) for v in re.split(r"[\s,]+", element.get("points", "").strip()) if v]
    return list(zip(values[0::2], values[1::2]))


def text_extent(element, size):
    """Left and right of a text in the drawing's font."""
    length = element.get("textLength")
    width = float(length) if length else len(element.text or "") * size * ADVANCE
    x = number(element, "x")
    anchor = element.get("text-anchor", "start")
    left = x - width if anchor == "end" else x - width / 2 if anchor == "middle" else x
    return left, left + width


def head_deviation(marker, ends):
    """Degrees between where a marker-end head points and the way its line runs."""
    numbers = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", marker.find(SVG + "path").get("d"))]
    corners = list(zip(numbers[0::2], numbers[1::2]))
    if len(corners) != 3:
        return "not-a-triangle"
    # The tip is the corner opposite the shortest side.
    sides = [math.dist(corners[(k + 1) % 3], corners[(k + 2) % 3]) for k in range(3)]
    tip = min(range(3), key=lambda k: sides[k])
    tip_x, tip_y = corners[tip]
    base = [corners[k] for k in range(3) if k != tip]
    head = math.degrees(math.atan2(tip_y - (base[0][1] + base[1][1]) / 2,
                                   tip_x - (base[0][0] + base[1][0]) / 2))
    (x1, y1), (x2, y2) = ends
    line = math.degrees(math.atan2(y2 - y1, x2 - x1))
    orient = marker.get("orient", "0")
    turned = line if orient in ("auto", "auto-start-reverse") else float(orient)
    deviation = (turned + head - line + 180) % 360 - 180
    return str(round(deviation))


def main(path):
    root = ET.parse(path).getroot()
    canvas_width = number(root, "width")
    canvas_height = number(root, "height")
    print(f"canvas {canvas_width:g} {canvas_height:g}")
    parents = {child: parent for parent in root.iter() for child in parent}

    def font_size(element):
        while element is not None:
            if element.get("font-size"):
                return float(element.get("font-size"))
            element = parents.get(element)
        return 16.0

    clbs = [(Rect(e), e) for e in root.iter(SVG + "rect") if "clb" in classes(e)]
    tops = sorted({r.y for r, _ in clbs})
    lefts = sorted({r.x for r, _ in clbs})

    def clb_at(x, y):
        for rect, _ in clbs:
            if rect.contains(x, y):
                return f"R{tops.index(rect.y) + 1}C{lefts.index(rect.x) + 1}"
        return "none"

    def row_at(y):
        for rect, _ in clbs:
            if rect.y <= y <= rect.y + rect.height:
                return str(tops.index(rect.y) + 1)
        return "none"

    for rect, element in clbs:
        marked = "dashed" if element.get("stroke-dasharray") else "marked"
        print(f"clb at={clb_at(rect.x + 1, rect.y + 1)} title={title_of(element).split(',')[0]} {marked}")
    for element in root.iter(SVG + "text"):
        if "row" in classes(element):
            print(f"row-label at=R{row_at(number(element, 'y') - 4)} text={element.text}")

    # The slices, and the names written inside each.
    slices = []
    for group in root.iter(SVG + "g"):
        if "slice" in classes(group):
            rect_element = group.find(SVG + "rect")
            index = next((t.text for t in group.iter(SVG + "text") if "slice-index" in classes(t)), "")
            slices.append({"title": title_of(group).split(",")[0], "rect": Rect(rect_element),
                           "element": rect_element, "index": index, "names": []})
    names = []
    for group in root.iter(SVG + "g"):
        if "names" not in classes(group):
            continue
        patches = [Rect(e) for e in group.iter(SVG + "rect")]
        for text in group.iter(SVG + "text"):
            x, y = number(text, "x"), number(text, "y")
            names.append((text, x, y))
            left, right = text_extent(text, font_size(text))
            size = font_size(text)
            if not any(p.x <= left and right <= p.x + p.width and p.y <= y - size * 0.75
                       and y <= p.y + p.height for p in patches):
                print(f"unmasked text={text.text}")
            for s in slices:
                if s["rect"].contains(x, y):
                    s["names"].append((y, text.text))

    def slice_at(x, y):
        for s in slices:
            if s["rect"].contains(x, y):
                return s
        return None

    def cell_at(x, y):
        """The slice of a point and the name on the line it meets."""
        s = slice_at(x, y)
        if s is None:
            return "none"
        if not s["names"]:
            return s["title"] + ":"
        _, text = min(s["names"], key=lambda n: abs(n[0] - 3 - y))
        return s["title"] + ":" + text.split(" ", 1)[-1]

    for s in slices:
        rect = s["rect"]
        clb = clb_at(rect.x + rect.width / 2, rect.y + rect.height / 2)
        holder = next((r for r, _ in clbs if rect.inside(r)), None)
        side = "none" if holder is None else (
            "S0" if rect.x + rect.width / 2 < holder.x + holder.width / 2 else "S1")
        outline = f"{s['element'].get('stroke')}/{s['element'].get('stroke-width', '1')}"
        cells = "|".join(text for _, text in sorted(s["names"], key=lambda n: n[0]))
        print(f"slice title={s['title']} in={clb if holder else 'none'} side={side} "
              f"index={s['index']} outline={outline} text={cells}")

    markers = {m.get("id"): m for m in root.iter(SVG + "marker")}
    for line in root.iter(SVG + "polyline"):
        if "chain" not in classes(line):
            continue
        points = points_of(line)
        visited = []
        for x, y in points:
            s = slice_at(x, y)
            site = s["title"] if s else "none"
            if not visited or visited[-1] != site:
                visited.append(site)
        match = re.fullmatch(r"url\(#(.*)\)", line.get("marker-end", ""))
        head = "none"
        if match and match.group(1) in markers and len(points) >= 2:
            head = head_deviation(markers[match.group(1)], points[-2:])
        print(f"chain slices={','.join(visited)} head-at={visited[-1]} head={head}")

    slice_rects = [s["rect"] for s in slices]

    def label_of(group, label_class):
        for inner in group.iter(SVG + "g"):
            if label_class in classes(inner):
                box = Rect(inner.find(SVG + "rect"))
                off = "no" if any(box.overlaps(r) for r in slice_rects) else "yes"
                return off, inner.find(SVG + "text").text
        return "none", ""

    for group in root.iter(SVG + "g"):
        if "route" in classes(group):
            line = group.find(SVG + "line")
            start = cell_at(number(line, "x1"), number(line, "y1"))
            end = cell_at(number(line, "x2"), number(line, "y2"))
            off, text = label_of(group, "span-label")
            print(f"route from={start} to={end} off-boxes={off} text={text}")

    grid_left = min(r.x for r, _ in clbs)
    grid_right = max(r.x + r.width for r, _ in clbs)
    for group in root.iter(SVG + "g"):
        if "critical" in classes(group):
            off, text = label_of(root, "critical-label")
            print(f"critical off-boxes={off} text={text}")
            for x, y in points_of(group.find(SVG + "polyline")):
                if x < grid_left:
                    print(f"corner at=left-edge row={row_at(y)}")
                elif x > grid_right:
                    print(f"corner at=right-edge row={row_at(y)}")
                else:
                    print(f"corner at={cell_at(x, y)}")

    for element in root.iter(SVG + "text"):
        if element.text is None:
            continue
        left, right = text_extent(element, font_size(element))
        if left < 0 or right > canvas_width or not 0 < number(element, "y") <= canvas_height:
            print(f"overflow text={element.text}")
        if "caption" in classes(element):
            print(f"caption text={element.text}")
        elif element.get("font-weight") == "bold" and parents.get(element) is root:
            print(f"title text={element.text}")

    # Painted in document order: every name after every line it could lie under.
    order = list(root.iter())
    position = {e: k for k, e in enumerate(order)}
    lines = [position[d] for e in order if {"chain", "route", "critical"} & set(classes(e))
             for d in e.iter()]
    first_name = min((k for k, e in enumerate(order) if "names" in classes(e)), default=len(order))
    print("names-over-lines " + ("yes" if not lines or max(lines) < first_name else "no"))


if __name__ == "__main__":
    main(sys.argv[1])
