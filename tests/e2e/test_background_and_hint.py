#!/usr/bin/env python3
"""What a repaint draws around the calendar, read from a screenshot: the
background bitmap tiled from the paint box's top-left corner, the crosshair at
the paint box's middle with its arms ending where the line rules put them, and
the hint line standing on the bottom edge, centred 4 pixels right of the middle
in a box of the background colour."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

TILE_W, TILE_H = 37, 23
TILE = (200, 120, 40)
MARK = (255, 0, 0)       # the tile's top-left pixel


def main(program_dir):
    v = h.plain_options(Hints=1, Bitmapped_Background=1)
    # The smallest top-level block, under the crosshair, so that the background
    # shows everywhere else (a block that lies outside the calendar area opens
    # as the default view).
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "275", ("Top Block", "Pos Y"): "175",
              ("Top Block", "Size X"): "50", ("Top Block", "Size Y"): "50"})
    with h.Session(program_dir, "background_and_hint") as s:
        v[("Options", "Background Bitmap File")] = s.path("tile.bmp")
        s.write("tile.bmp", h.bmp(TILE_W, TILE_H, lambda x, y: MARK if (x, y) == (0, 0) else TILE))
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        pic = s.screenshot("tiles-and-hint")
        gx, gy, gw, gh = s.geometry()
        found = h.find_crosshair(pic, h.MAGENTA, (gx, gy, gx + gw, gy + gh))
        h.check(found is not None, "a crosshair is drawn")
        cx, cy = found[:2]
        # The paint box: the run of tile-coloured pixels through the crosshair's row and column.
        tiled = lambda p: p in (TILE, MARK)
        row = pic.row(cy - 95)
        x0 = x1 = cx - 95
        while x0 > 0 and tiled(row[x0 - 1]):
            x0 -= 1
        while x1 + 1 < pic.width and tiled(row[x1 + 1]):
            x1 += 1
        # Down the left edge, clear of the crosshair and of the hint line.
        col = pic.column(x0 + 2)
        y0 = y1 = cy
        while y0 > 0 and tiled(col[y0 - 1]):
            y0 -= 1
        while y1 + 1 < pic.height and tiled(col[y1 + 1]):
            y1 += 1
        W, H = x1 - x0 + 1, y1 - y0 + 1
        h.log("paint box %d x %d at (%d, %d), crosshair at (%d, %d)" % (W, H, x0, y0, cx, cy))
        h.check_equal(pic.pixel(x0, y0), MARK, "the first tile starts at the paint box's top-left corner")

        failures = []
        # Tiles: a marker at every multiple of the tile size, and nowhere else.
        marks = {(x, y) for y in range(y0, y0 + H) for x in range(x0, x0 + W) if pic.pixel(x, y) == MARK}
        grid = {(x0 + i * TILE_W, y0 + j * TILE_H) for i in range(W // TILE_W + 1) for j in range(H // TILE_H + 1)
                if i * TILE_W < W and j * TILE_H < H}
        stray = marks - grid
        if stray:
            failures.append("tile corners off the grid: %r" % sorted(stray)[:5])
        # Where nothing is drawn over the tiles, every corner of the grid shows.
        covered = lambda x, y: abs(x - cx) <= 92 and abs(y - cy) <= 92 or y > y0 + H - 30
        missing = sorted(p for p in grid - marks if not covered(*p))
        if missing:
            failures.append("tile corners missing: %r" % missing[:5])

        # The crosshair: at (W div 2, H div 2) of the paint box; arms 80 pixels long,
        # the left and upper ones ending at 90 from the middle, the right and lower
        # ones at 90 too because their lines stop short of 91.
        if (cx - x0, cy - y0) != (W // 2, H // 2):
            failures.append("crosshair at (%d, %d) in the paint box, expected (%d, %d)"
                            % (cx - x0, cy - y0, W // 2, H // 2))
        m = lambda x, y: pic.pixel(x, y) == h.MAGENTA
        for name, inside, outside in (("left", (cx - 90, cy), (cx - 91, cy)), ("right", (cx + 90, cy), (cx + 91, cy)),
                                      ("upper", (cx, cy - 90), (cx, cy - 91)), ("lower", (cx, cy + 90), (cx, cy + 91))):
            if not m(*inside) or m(*outside):
                failures.append("%s arm ends wrong: %r %s, %r %s" % (name, inside, pic.pixel(*inside),
                                                                     outside, pic.pixel(*outside)))
        for gap in ((cx + 5, cy), (cx - 5, cy), (cx, cy + 5), (cx, cy - 5)):
            if m(*gap):
                failures.append("the circle is not hollow at %r" % (gap,))
        if not m(cx, cy):
            failures.append("no centre pixel")

        # The hint line: a box of the background colour standing on the bottom edge.
        bottom = [pic.pixel(x, y0 + H - 1) for x in range(x0, x0 + W)]
        aqua = [i for i, p in enumerate(bottom) if p == h.AQUA]
        if not aqua:
            failures.append("no hint box on the bottom edge")
        else:
            left, right = aqua[0], aqua[-1]
            middle = (left + right + 1) / 2.0
            h.log("hint box from %d to %d in the paint box, middle %.1f" % (left, right, middle))
            if abs(middle - (W // 2 + 4)) > 1:
                failures.append("hint box centred at %.1f, expected %d (4 right of the middle)" % (middle, W // 2 + 4))
            text = sum(1 for y in range(y0 + H - 20, y0 + H) for x in range(x0 + left, x0 + right + 1)
                       if max(pic.pixel(x, y)) < 80)
            if text < 50:
                failures.append("no dark text in the hint box (%d pixels)" % text)

        s.key("alt+o")
        s.key("h")
        s.settle()
        off = s.screenshot("hints-off")
        if any(off.pixel(x, y0 + H - 1) == h.AQUA for x in range(x0, x0 + W)):
            failures.append("the hint box stays after Hints is switched off")
        h.check_equal(s.close(), 0, "exit code")
        h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
