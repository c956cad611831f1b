"""What the end-to-end tests read off a screenshot: its pixels, and whether the rain's glyphs
stand on a grid of square cells of a given pitch."""

import os
import re
import subprocess

# ImageMagick's own convert, even where a stand-in of that name comes first on the PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"

# Any green above 0 counts as ink.
_INK = bytes([0] + [1] * 255)
_EDGE = re.compile(b"\x00\x01")


def rgb_of(path):
    """The picture at path as bytes of RGB triples, row after row."""
    return subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True, timeout=30).stdout


def picture_of(path):
    """The picture at path as (width, height, bytes of RGB triples)."""
    ppm = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=30).stdout
    # One blank ends the header: the pixels that follow it may begin with a blank's byte.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    assert header, ppm[:20]
    return int(header[1]), int(header[2]), ppm[header.end():]


def _ink_starts(mask):
    """Where runs of ink begin in a mask of 0 and 1 bytes; a run cut by the picture's edge is
    not counted, since the edge and not the glyph decides where it begins."""
    return [found.start() + 1 for found in _EDGE.finditer(mask)]


def grid_edges(rgb, width, height, pitch):
    """The glyphs' left edges within each row of cells, and their bottom edges within each
    column of cells, for cells of pitch pixels from the picture's top left corner."""
    green = rgb[1::3]
    rows = [green[y * width:(y + 1) * width].translate(_INK) for y in range(height)]
    left = []
    for top in range(0, height, pitch):
        band = 0
        for row in rows[top:top + pitch]:
            band |= int.from_bytes(row, "big")
        left += _ink_starts(band.to_bytes(width, "big"))
    bottom = []
    for x in range(0, width, pitch):
        # Read upwards, so that where ink begins is where a glyph ends going down.
        column = bytes(1 if 1 in row[x:x + pitch] else 0 for row in reversed(rows))
        bottom += [height - 1 - start for start in _ink_starts(column)]
    return left, bottom


def grid_share(edges, pitch, window=3):
    """The share of edges whose place within their cell falls in the busiest window of
    `window` neighbouring pixels; 0 for too few edges to tell."""
    if len(edges) < 100:
        return 0.0
    counts = [0] * pitch
    for edge in edges:
        counts[edge % pitch] += 1
    busiest = max(sum(counts[(start + i) % pitch] for i in range(window))
                  for start in range(pitch))
    return busiest / len(edges)


# Glyphs drawn on the grid begin and end within a pixel or two of the same place in every cell:
# half their edges or more fall in one 3-pixel window (measured 0.43 to 0.73 for pitches of 38
# and 90). A grid one pixel off smears them over the cells, to 0.15 at most.
ON_GRID = 0.3


def grid_shares(frames, width, height, pitch):
    """For columns and for rows, grid_share of the edges of several frames taken together: the
    rain's random glyphs differ from frame to frame, the grid does not."""
    left, bottom = [], []
    for rgb in frames:
        edges = grid_edges(rgb, width, height, pitch)
        left += edges[0]
        bottom += edges[1]
    return {"columns": grid_share(left, pitch), "rows": grid_share(bottom, pitch)}
