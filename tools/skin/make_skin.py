#!/usr/bin/env python3
"""Draws the program's skin: "SkinConfig.ini" and the images it names, into the given "Skins" folder.

Usage: make_skin.py <Skins folder>

Everything is drawn with signed-distance shapes (so edges are anti-aliased at any size) and written as
RGBA PNG files with zlib and struct only. The configuration file is UTF-16 with a byte-order mark, which
the private-profile functions read as Unicode whatever the system's code page.
"""

import math
import os
import struct
import sys
import zlib

SKIN = "Default"

# The skin's palette (the same values the configuration file names).
CAPTION = (8, 173, 218)
CAPTION_BORDER = (82, 197, 226)
BORDER = (242, 242, 241)
CLIENT = (237, 237, 237)
WHITE = (255, 255, 255)
CLOSE_HOVER = (232, 17, 35)
CLOSE_PRESSED = (241, 112, 122)
FRAME = (153, 153, 153)
TEXT = (51, 51, 51)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, color, alpha):
        if alpha <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        alpha = min(alpha, 1.0)
        pixel = self.pixels[y * self.width + x]
        # Straight alpha "over".
        out_alpha = alpha + pixel[3] * (1.0 - alpha)
        for channel in range(3):
            pixel[channel] = ((color[channel] / 255.0) * alpha + pixel[channel] * pixel[3] * (1.0 - alpha)) / out_alpha \
                if out_alpha > 0 else 0.0
        pixel[3] = out_alpha

    def paint(self, color, distance, box=None, opacity=1.0):
        """Fills the shape whose signed distance (negative inside) `distance(x, y)` gives."""
        left, top, right, bottom = box if box else (0, 0, self.width, self.height)
        for y in range(max(0, int(top)), min(self.height, int(math.ceil(bottom)))):
            for x in range(max(0, int(left)), min(self.width, int(math.ceil(right)))):
                coverage = 0.5 - distance(x + 0.5, y + 0.5)
                if coverage > 0.0:
                    self.blend(x, y, color, min(coverage, 1.0) * opacity)

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                rows += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


# Signed distances.
def rect_sdf(left, top, right, bottom, radius=0.0):
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    hx, hy = (right - left) / 2.0 - radius, (bottom - top) / 2.0 - radius

    def distance(x, y):
        dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0) - radius
    return distance


def circle_sdf(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def ring_sdf(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - width / 2.0


def frame_sdf(left, top, right, bottom, width, radius=0.0):
    inner = rect_sdf(left, top, right, bottom, radius)
    return lambda x, y: abs(inner(x, y) + width / 2.0) - width / 2.0


def segment_sdf(x1, y1, x2, y2, width):
    def distance(x, y):
        px, py, dx, dy = x - x1, y - y1, x2 - x1, y2 - y1
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy or 1.0)))
        return math.hypot(px - t * dx, py - t * dy) - width / 2.0
    return distance


def triangle_sdf(points):
    """A filled convex polygon (approximate distance, exact enough for anti-aliased edges)."""
    area = sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
               for i in range(len(points)))
    if area < 0:
        points = list(reversed(points))

    def distance(x, y):
        worst = -1e9
        count = len(points)
        for i in range(count):
            ax, ay = points[i]
            bx, by = points[(i + 1) % count]
            nx, ny = by - ay, -(bx - ax)
            length = math.hypot(nx, ny) or 1.0
            worst = max(worst, ((x - ax) * nx + (y - ay) * ny) / length)
        return worst
    return distance


# Caption buttons: four frames (normal, hover, pressed, disabled) of 30 x 26 pixels each.
BUTTON_W, BUTTON_H = 30, 26


def caption_button(glyph, close=False):
    canvas = Canvas(BUTTON_W * 4, BUTTON_H)
    for state in range(4):
        ox = state * BUTTON_W
        box = (ox, 0, ox + BUTTON_W, BUTTON_H)
        if state == 1:
            canvas.paint(CLOSE_HOVER if close else WHITE, rect_sdf(ox, 0, ox + BUTTON_W, BUTTON_H, 3), box,
                         1.0 if close else 0.25)
        elif state == 2:
            canvas.paint(CLOSE_PRESSED if close else (0, 0, 0), rect_sdf(ox, 0, ox + BUTTON_W, BUTTON_H, 3), box,
                         1.0 if close else 0.18)
        glyph(canvas, ox + BUTTON_W / 2.0, BUTTON_H / 2.0, box, 0.45 if state == 3 else 1.0)
    return canvas


def glyph_close(canvas, cx, cy, box, opacity):
    for sx in (-1, 1):
        canvas.paint(WHITE, segment_sdf(cx - 5.0, cy - 5.0 * sx, cx + 5.0, cy + 5.0 * sx, 1.6), box, opacity)


def glyph_maximize(canvas, cx, cy, box, opacity):
    canvas.paint(WHITE, frame_sdf(cx - 5.5, cy - 5.5, cx + 5.5, cy + 5.5, 1.4, 0.8), box, opacity)


def glyph_restore(canvas, cx, cy, box, opacity):
    back = frame_sdf(cx - 3.0, cy - 6.0, cx + 6.0, cy + 3.0, 1.3, 0.6)
    front_fill = rect_sdf(cx - 6.0, cy - 3.0, cx + 3.0, cy + 6.0, 0.6)
    front = frame_sdf(cx - 6.0, cy - 3.0, cx + 3.0, cy + 6.0, 1.3, 0.6)
    canvas.paint(WHITE, lambda x, y: max(back(x, y), -front_fill(x, y)), box, opacity)
    canvas.paint(WHITE, front, box, opacity)


def glyph_minimize(canvas, cx, cy, box, opacity):
    canvas.paint(WHITE, segment_sdf(cx - 5.5, cy + 0.5, cx + 5.5, cy + 0.5, 1.6), box, opacity)


def glyph_menu(canvas, cx, cy, box, opacity):
    for dy in (-4.0, 0.0, 4.0):
        canvas.paint(WHITE, segment_sdf(cx - 5.5, cy + dy, cx + 5.5, cy + dy, 1.5), box, opacity)


def glyph_skin(canvas, cx, cy, box, opacity):
    # A T-shirt: the skin (theme) button.
    body = triangle_sdf([(cx - 4.0, cy - 3.0), (cx + 4.0, cy - 3.0), (cx + 4.0, cy + 6.0), (cx - 4.0, cy + 6.0)])
    left = triangle_sdf([(cx - 4.0, cy - 6.0), (cx - 1.5, cy - 6.0), (cx - 4.0, cy - 1.0), (cx - 7.5, cy - 2.5)])
    right = triangle_sdf([(cx + 1.5, cy - 6.0), (cx + 4.0, cy - 6.0), (cx + 7.5, cy - 2.5), (cx + 4.0, cy - 1.0)])
    neck = circle_sdf(cx, cy - 6.5, 2.2)
    canvas.paint(WHITE, lambda x, y: max(min(body(x, y), left(x, y), right(x, y)), -neck(x, y)), box, opacity)


def logo():
    # Caption logo: a white ring with a filled dot, the program's mark.
    size = 26
    canvas = Canvas(size, size)
    canvas.paint(WHITE, ring_sdf(13.0, 13.0, 9.5, 2.6))
    canvas.paint(WHITE, circle_sdf(13.0, 13.0, 4.0))
    return canvas


CHECK_SIZE = 16


def check_strip(radio):
    """Eight frames: normal, hover, pressed, disabled, then the same four checked."""
    canvas = Canvas(CHECK_SIZE * 8, CHECK_SIZE)
    for frame in range(8):
        state, checked = frame % 4, frame >= 4
        ox = frame * CHECK_SIZE
        box = (ox, 0, ox + CHECK_SIZE, CHECK_SIZE)
        border = {0: FRAME, 1: CAPTION, 2: (6, 140, 178), 3: (200, 200, 200)}[state]
        face = {0: WHITE, 1: (240, 250, 254), 2: (214, 240, 250), 3: (244, 244, 244)}[state]
        mark = (190, 190, 190) if state == 3 else CAPTION
        if radio:
            canvas.paint(face, circle_sdf(ox + 8.0, 8.0, 6.5), box)
            canvas.paint(border, ring_sdf(ox + 8.0, 8.0, 6.5, 1.2), box)
            if checked:
                canvas.paint(mark, circle_sdf(ox + 8.0, 8.0, 3.3), box)
        else:
            canvas.paint(face, rect_sdf(ox + 1.5, 1.5, ox + 14.5, 14.5, 2.0), box)
            canvas.paint(border, frame_sdf(ox + 1.5, 1.5, ox + 14.5, 14.5, 1.2, 2.0), box)
            if checked:
                tick_a = segment_sdf(ox + 4.5, 8.2, ox + 7.0, 10.8, 1.8)
                tick_b = segment_sdf(ox + 7.0, 10.8, ox + 11.8, 5.2, 1.8)
                canvas.paint(mark, lambda x, y: min(tick_a(x, y), tick_b(x, y)), box)
    return canvas


CELL = 16


def scroll_strip():
    """16 columns x 3 rows of square cells: row 0 the vertical bar, row 1 the horizontal bar, row 2 the
    size boxes. Columns 0-3 first arrow, 4-7 second arrow (normal, hot, pressed, disabled), 8-10 thumb caps,
    11-13 thumb grip (normal, hot, pressed), 14 track."""
    canvas = Canvas(CELL * 16, CELL * 3)
    track = (240, 240, 240)
    thumbs = [(200, 200, 200), (168, 168, 168), (120, 120, 120)]
    arrow_colors = [(134, 134, 134), (80, 80, 80), (255, 255, 255), (200, 200, 200)]
    arrow_backs = [None, (218, 218, 218), (120, 120, 120), None]
    c = float(CELL)
    for row in range(2):
        vertical = row == 0
        oy = row * CELL
        for column in range(16):
            ox = column * CELL
            box = (ox, oy, ox + CELL, oy + CELL)
            canvas.paint(track, rect_sdf(ox, oy, ox + c, oy + c), box)
            if column < 8:
                state = column % 4
                first = column < 4
                if arrow_backs[state]:
                    canvas.paint(arrow_backs[state], rect_sdf(ox + 1, oy + 1, ox + c - 1, oy + c - 1, 2.0), box)
                cx, cy = ox + c / 2.0, oy + c / 2.0
                if vertical:
                    points = [(cx - 4.0, cy + 2.0), (cx + 4.0, cy + 2.0), (cx, cy - 2.5)] if first else \
                        [(cx - 4.0, cy - 2.0), (cx + 4.0, cy - 2.0), (cx, cy + 2.5)]
                else:
                    points = [(cx + 2.0, cy - 4.0), (cx + 2.0, cy + 4.0), (cx - 2.5, cy)] if first else \
                        [(cx - 2.0, cy - 4.0), (cx - 2.0, cy + 4.0), (cx + 2.5, cy)]
                canvas.paint(arrow_colors[state], triangle_sdf(points), box)
            elif column < 11:
                # Caps: the first half of the cell is the thumb's start, rounded; the second half its end.
                color = thumbs[column - 8]
                if vertical:
                    canvas.paint(color, rect_sdf(ox + 3, oy + 2, ox + c - 3, oy + c * 2, 5.0), (ox, oy, ox + c, oy + c / 2))
                    canvas.paint(color, rect_sdf(ox + 3, oy - c, ox + c - 3, oy + c - 2, 5.0),
                                 (ox, oy + c / 2, ox + c, oy + c))
                else:
                    canvas.paint(color, rect_sdf(ox + 2, oy + 3, ox + c * 2, oy + c - 3, 5.0), (ox, oy, ox + c / 2, oy + c))
                    canvas.paint(color, rect_sdf(ox - c, oy + 3, ox + c - 2, oy + c - 3, 5.0),
                                 (ox + c / 2, oy, ox + c, oy + c))
            elif column < 14:
                color = thumbs[column - 11]
                grip = (255, 255, 255)
                if vertical:
                    canvas.paint(color, rect_sdf(ox + 3, oy - 1, ox + c - 3, oy + c + 1), box)
                    for dy in (-3.0, 0.0, 3.0):
                        canvas.paint(grip, segment_sdf(ox + 5.5, oy + c / 2 + dy, ox + c - 5.5, oy + c / 2 + dy, 1.0),
                                     (ox, oy + 4, ox + c, oy + c - 4), 0.8)
                else:
                    canvas.paint(color, rect_sdf(ox - 1, oy + 3, ox + c + 1, oy + c - 3), box)
                    for dx in (-3.0, 0.0, 3.0):
                        canvas.paint(grip, segment_sdf(ox + c / 2 + dx, oy + 5.5, ox + c / 2 + dx, oy + c - 5.5, 1.0),
                                     (ox + 4, oy, ox + c - 4, oy + c), 0.8)
    # Size boxes: dotted grips towards the lower right (or lower left for a left-hand bar).
    for column, mirrored in ((0, False), (1, True)):
        ox, oy = column * CELL, 2 * CELL
        box = (ox, oy, ox + CELL, oy + CELL)
        canvas.paint(track, rect_sdf(ox, oy, ox + c, oy + c), box)
        for i in range(3):
            for j in range(i + 1):
                x = c - 4.0 - 3.5 * j if not mirrored else 4.0 + 3.5 * j
                y = c - 4.0 - 3.5 * (i - j)
                canvas.paint((150, 150, 150), circle_sdf(ox + x, oy + y, 1.0), box)
    return canvas


def shade_back():
    """Nine-grid drop shadow, 24 x 24 in three 8-pixel slices. The owner covers (6, 5)-(18, 16); the shadow
    fades outwards from it (6 px left and right, 5 px above, 8 px below)."""
    canvas = Canvas(24, 24)
    owner = rect_sdf(6.0, 5.0, 18.0, 16.0, 1.0)
    for y in range(24):
        for x in range(24):
            d = owner(x + 0.5, y + 0.5)
            if d <= 0.0:
                continue
            spread = 8.0 if y >= 16 else 6.0
            strength = max(0.0, 1.0 - d / spread) ** 2
            canvas.blend(x, y, (0, 0, 0), 0.28 * strength)
    return canvas


def progress_back():
    """The progress bar's track: 12 pixels high, caps 6 pixels wide."""
    canvas = Canvas(36, 12)
    canvas.paint((226, 226, 226), rect_sdf(0.5, 0.5, 35.5, 11.5, 5.5))
    canvas.paint((200, 200, 200), frame_sdf(0.5, 0.5, 35.5, 11.5, 1.0, 5.5))
    return canvas


IMAGES = {
    "Logo.png": logo,
    "SysButtons\\最大化图标.png": lambda: caption_button(glyph_maximize),
    "SysButtons\\最小化.png": lambda: caption_button(glyph_minimize),
    "SysButtons\\关闭按钮.png": lambda: caption_button(glyph_close, close=True),
    "SysButtons\\restore.png": lambda: caption_button(glyph_restore),
    "SysButtons\\sysmenu.png": lambda: caption_button(glyph_menu),
    "SysButtons\\skin.png": lambda: caption_button(glyph_skin),
    "radiobutton.png": lambda: check_strip(radio=True),
    "checkbox.png": lambda: check_strip(radio=False),
    "Scrollbar.png": scroll_strip,
    "ShadeBack.png": shade_back,
    "PbBack.png": progress_back,
}

# The configuration: image keys (the twelfth under "Logo.png"), integers and colours (alpha, red, green, blue).
IMAGE_KEYS = [
    ("logoimage", "Logo.png"),
    ("button_maxi", "SysButtons\\最大化图标.png"),
    ("button_mini", "SysButtons\\最小化.png"),
    ("button_close", "SysButtons\\关闭按钮.png"),
    ("button_restore", "SysButtons\\restore.png"),
    ("button_menu", "SysButtons\\sysmenu.png"),
    ("button_skin", "SysButtons\\skin.png"),
    ("button_radio", "radiobutton.png"),
    ("button_check", "checkbox.png"),
    ("scroll_back", "Scrollbar.png"),
    ("shadeback", "ShadeBack.png"),
    ("Logo.png", "PbBack.png"),
]

INTEGERS = [
    ("formcornerradius", 0), ("formtitleheight", 38), ("formtitlealigncenter", 1), ("formborderdraw", 1),
    ("formborderwidth", 1), ("formcapborder", 1), ("formcapborderwidth", 1), ("formpictureback", 0),
    ("fromborderpadding", 3), ("formdrawshadow", 1), ("pushbuttonborderwidth", 1), ("pushbuttoncornerradius", 3),
    ("radiobuttonimagecount", 8), ("checkboximagecount", 8), ("shadebackleft", 6), ("shadebacktop", 5),
    ("shadebackright", 6), ("shadebackbottom", 8), ("editframewidth", 1),
]


def argb(rgb, alpha=255):
    return "%d,%d,%d,%d" % ((alpha,) + tuple(rgb))


COLORS = [
    ("formbackcolorstart", argb(CAPTION)), ("formbackcolorend", argb(CAPTION)),
    ("formbordercolor", argb(BORDER)), ("formcapbordercolor", argb(CAPTION_BORDER)),
    ("clientcolorstart", argb(CLIENT)), ("clientcolorend", argb(CLIENT)),
    ("pushbuttonfacecolor", argb((221, 221, 221))), ("pushbuttonfacecolorend", argb((221, 221, 221))),
    ("pushbuttonhovercolor", argb((190, 230, 253))), ("pushbuttonhovercolorend", argb((190, 230, 253))),
    ("pushbuttonpressedcolor", argb((196, 229, 246))), ("pushbuttonpressedcolorend", argb((196, 229, 246))),
    ("pushbuttondisabledcolor", argb((150, 150, 150))), ("pushbuttonbordercolor", argb((112, 112, 112))),
    ("pushbuttonbordercolordisabled", argb((200, 200, 200))), ("pushbuttonbordercolorhover", argb((60, 127, 177))),
    ("pushbuttonbordercolorpressed", argb((44, 98, 139))), ("buttontextcolor", "0,0,0,0"),
    ("buttontextgrayedcolor", "0,0,0,0"), ("buttontextcolorhover", "0,0,0,0"),
    ("buttontextcolorpressed", "0,0,0,0"), ("editframecolor", argb(FRAME)), ("editframecolordis", argb(FRAME)),
    ("editframecolorhover", argb(CAPTION)), ("editframecolorhilite", argb(CAPTION)),
]


# ---------------------------------------------------------------------------------------------------
# The shell's pictures, under "Skins\Client\" and "Skins\Interactive\" beside the program. Button
# strips have four frames (normal, hover, pressed, disabled) and carry a glyph, not a caption.

GREY = (120, 120, 120)
LIGHT_BLUE = (7, 190, 240)


def login_frame():
    # The sign-in window: a blue band behind the caption and the avatar, white below. 320 x 460.
    canvas = Canvas(320, 460)
    canvas.paint(WHITE, rect_sdf(0, 0, 320, 460))
    canvas.paint(CAPTION, rect_sdf(0, 0, 320, 150))
    canvas.paint(LIGHT_BLUE, circle_sdf(40, 150, 70), (0, 80, 110, 150), 0.35)
    canvas.paint(LIGHT_BLUE, circle_sdf(290, 130, 50), (240, 80, 320, 150), 0.35)
    return canvas


def person_icon(canvas, cx, cy, scale, color, box, opacity=1.0):
    canvas.paint(color, circle_sdf(cx, cy - 3.2 * scale, 2.6 * scale), box, opacity)
    body = rect_sdf(cx - 4.6 * scale, cy + 0.8 * scale, cx + 4.6 * scale, cy + 8.0 * scale, 3.0 * scale)
    canvas.paint(color, body, (box[0], box[1], box[2], min(box[3], cy + 5.2 * scale)), opacity)


def field_icon(glyph):
    # Two frames of 20 x 20: grey at rest, blue with hover or focus.
    canvas = Canvas(40, 20)
    for frame, color in enumerate((FRAME, CAPTION)):
        glyph(canvas, frame * 20 + 10.0, 10.0, (frame * 20, 0, frame * 20 + 20, 20), color)
    return canvas


def glyph_user(canvas, cx, cy, box, color):
    person_icon(canvas, cx, cy, 1.2, color, box)


def glyph_lock(canvas, cx, cy, box, color):
    canvas.paint(color, rect_sdf(cx - 6, cy - 1, cx + 6, cy + 7, 1.5), box)
    canvas.paint(color, lambda x, y: max(ring_sdf(cx, cy - 3, 4, 2)(x, y), y - (cy - 1)), box)


def avatar():
    canvas = Canvas(100, 100)
    canvas.paint((205, 232, 246), rect_sdf(0, 0, 100, 100))
    person_icon(canvas, 50.0, 52.0, 6.0, WHITE, (0, 0, 100, 100))
    return canvas


def button_strip(width, height, face, glyph):
    canvas = Canvas(width * 4, height)
    shades = (face, tuple(min(255, c + 18) for c in face), tuple(max(0, c - 22) for c in face), (180, 180, 180))
    for state, color in enumerate(shades):
        ox = state * width
        box = (ox, 0, ox + width, height)
        canvas.paint(color, rect_sdf(ox + 0.5, 0.5, ox + width - 0.5, height - 0.5, 4), box)
        glyph(canvas, ox + width / 2.0, height / 2.0, box)
    return canvas


def glyph_arrow(canvas, cx, cy, box):
    canvas.paint(WHITE, segment_sdf(cx - 8, cy, cx + 6, cy, 2.4), box)
    canvas.paint(WHITE, triangle_sdf([(cx + 2, cy - 6), (cx + 10, cy), (cx + 2, cy + 6)]), box)


def glyph_eye(canvas, cx, cy, box):
    canvas.paint(WHITE, ring_sdf(cx, cy, 7, 2), box)
    canvas.paint(WHITE, circle_sdf(cx, cy, 3), box)


def glyph_cross(canvas, cx, cy, box):
    for sx in (-1, 1):
        canvas.paint(WHITE, segment_sdf(cx - 6, cy - 6 * sx, cx + 6, cy + 6 * sx, 2.4), box)


def glyph_tick(canvas, cx, cy, box):
    canvas.paint(WHITE, segment_sdf(cx - 7, cy, cx - 2, cy + 5, 2.6), box)
    canvas.paint(WHITE, segment_sdf(cx - 2, cy + 5, cx + 8, cy - 6, 2.6), box)


def loading_back():
    canvas = Canvas(360, 220)
    canvas.paint(WHITE, rect_sdf(0.5, 0.5, 359.5, 219.5, 8))
    return canvas


def loading_picture():
    canvas = Canvas(64, 64)
    canvas.paint((220, 220, 220), ring_sdf(32, 32, 24, 6))
    canvas.paint(CAPTION, lambda x, y: max(ring_sdf(32, 32, 24, 6)(x, y), -(x - 32), -(32 - y) if x > 32 else 1), None)
    return canvas


def close_strip():
    canvas = Canvas(24 * 4, 24)
    for state, color in enumerate((GREY, CLOSE_HOVER, CLOSE_PRESSED, (200, 200, 200))):
        ox = state * 24
        box = (ox, 0, ox + 24, 24)
        for sx in (-1, 1):
            canvas.paint(color, segment_sdf(ox + 6, 12 - 6 * sx, ox + 18, 12 + 6 * sx, 2.4), box)
    return canvas


def blank_icon():
    # An empty tray.
    canvas = Canvas(120, 100)
    canvas.paint((200, 214, 224), frame_sdf(10, 40, 110, 92, 4, 6))
    canvas.paint((200, 214, 224), triangle_sdf([(10, 40), (30, 12), (90, 12), (110, 40)]), None, 0.5)
    canvas.paint((200, 214, 224), segment_sdf(10, 60, 110, 60, 3))
    return canvas


def config_icon():
    canvas = Canvas(18, 18)
    canvas.paint(WHITE, ring_sdf(9, 9, 5, 3))
    for k in range(8):
        a = k * math.pi / 4
        canvas.paint(WHITE, segment_sdf(9 + 5 * math.cos(a), 9 + 5 * math.sin(a), 9 + 8 * math.cos(a),
                                        9 + 8 * math.sin(a), 2.4))
    return canvas


def update_back():
    canvas = Canvas(420, 200)
    canvas.paint(WHITE, rect_sdf(0, 0, 420, 200))
    canvas.paint(CAPTION, rect_sdf(0, 0, 420, 90))
    canvas.paint(WHITE, triangle_sdf([(196, 30), (224, 30), (224, 52), (234, 52), (210, 76), (186, 52), (196, 52)]))
    return canvas


SHELL_IMAGES = {
    "Client\\客户端登录页.jpg": login_frame,
    "Client\\user.png": lambda: field_icon(glyph_user),
    "Client\\lock.png": lambda: field_icon(glyph_lock),
    "Client\\头像男.jpg": avatar,
    "Client\\正在下载中.png": loading_picture,
    "Client\\正在下载背景.png": loading_back,
    "Interactive\\关闭按钮2.png": close_strip,
    "Client\\空白页图标.png": blank_icon,
    "Client\\继续.png": lambda: button_strip(100, 36, CAPTION, glyph_arrow),
    "Client\\只预览.png": lambda: button_strip(100, 36, (76, 175, 80), glyph_eye),
    "Client\\取消.png": lambda: button_strip(100, 36, (150, 150, 150), glyph_cross),
    "Client\\config.png": config_icon,
    "Client\\保存.png": lambda: button_strip(108, 30, CAPTION, glyph_tick),
    "Client\\取消按钮.png": lambda: button_strip(100, 30, (150, 150, 150), glyph_cross),
    "Client\\更新程序页面.png": update_back,
}


# The client dialog after sign-in: its frame (caption, teacher band, white lower part), the launcher's
# row background and tiles, the class buttons and the small buttons of the frame.
def client_frame():
    canvas = Canvas(400, 560)
    canvas.paint(WHITE, rect_sdf(0, 0, 400, 560))
    canvas.paint(CAPTION, rect_sdf(0, 0, 400, 41))
    canvas.paint((235, 247, 252), rect_sdf(0, 41, 400, 117))
    canvas.paint((225, 225, 225), rect_sdf(0, 116, 400, 117))
    canvas.paint((225, 225, 225), rect_sdf(0, 522, 400, 523))
    return canvas


def apps_row_back():
    canvas = Canvas(400, 120)
    canvas.paint((243, 243, 243), rect_sdf(0, 0, 400, 120))
    canvas.paint((230, 230, 230), rect_sdf(16, 119, 384, 120))
    return canvas


def tile_strip(face, glyph):
    size = 96
    canvas = Canvas(size * 4, size)
    shades = (face, tuple(min(255, c + 18) for c in face), tuple(max(0, c - 22) for c in face), (190, 190, 190))
    for state, color in enumerate(shades):
        ox = state * size
        canvas.paint(color, rect_sdf(ox + 4.5, 4.5, ox + size - 4.5, size - 4.5, 14), (ox, 0, ox + size, size))
        glyph(canvas, ox + size / 2.0, size / 2.0, 44, WHITE)
    return canvas


def class_strip():
    width, height = 150, 64
    canvas = Canvas(width * 4, height)
    for state, color in enumerate((CAPTION, (30, 190, 232), (6, 150, 190), (190, 190, 190))):
        ox = state * width
        canvas.paint(color, rect_sdf(ox + 0.5, 0.5, ox + width - 0.5, height - 0.5, 6), (ox, 0, ox + width, height))
    return canvas


def small_strip(face, glyph):
    def draw(canvas, cx, cy, box):
        glyph(canvas, cx, cy, 16, WHITE)
    return button_strip(26, 26, face, draw)


def g_question(c, cx, cy, s, col, o=1.0):
    c.paint(col, ring_sdf(cx, cy - s * 0.12, s * 0.22, s * 0.1), (cx - s, cy - s, cx + s, cy - s * 0.05), o)
    c.paint(col, segment_sdf(cx + s * 0.2, cy - s * 0.1, cx, cy + s * 0.12, s * 0.1), box_of(cx, cy, s), o)
    c.paint(col, circle_sdf(cx, cy + s * 0.32, s * 0.07), box_of(cx, cy, s), o)


def female_avatar():
    canvas = Canvas(100, 100)
    canvas.paint((250, 222, 232), rect_sdf(0, 0, 100, 100))
    person_icon(canvas, 50.0, 52.0, 6.0, WHITE, (0, 0, 100, 100))
    return canvas


SHELL_IMAGES.update({
    "Client\\客户端主界面bg.png": client_frame,
    "Client\\我的应用背景.png": apps_row_back,
    "Client\\讲课.png": lambda: tile_strip((8, 173, 218), g_person),
    "Client\\备课.png": lambda: tile_strip((76, 175, 80), g_document),
    "Client\\素材库.png": lambda: tile_strip((255, 152, 0), g_lines),
    "Client\\习题库.png": lambda: tile_strip((156, 39, 176), g_check),
    "Client\\班级管理.png": lambda: tile_strip((233, 30, 99), g_people),
    "Client\\学生首页.png": lambda: tile_strip((8, 173, 218), g_person),
    "Client\\学生课程.png": lambda: tile_strip((76, 175, 80), g_document),
    "Client\\学生习题.png": lambda: tile_strip((156, 39, 176), g_check),
    "Client\\班级背景.png": class_strip,
    "Client\\返回.png": lambda: small_strip((150, 150, 150), lambda c, x, y, s, col: g_arrow(c, x, y, s, col, 1.0, -1)),
    "Client\\设置.png": lambda: small_strip((150, 150, 150), g_bars),
    "Client\\问答.png": lambda: small_strip(CAPTION, g_question),
    "Client\\录屏按钮.png": lambda: small_strip((220, 60, 60), g_camera),
    "Client\\头像女.jpg": female_avatar,
})


# The unsent-lesson reminder: the popup's card, whose size the popup takes, and the send dialog's buttons,
# plain faces under the buttons' own captions.
def glyph_none(canvas, cx, cy, box):
    pass


def reminder_card():
    canvas = Canvas(260, 72)
    canvas.paint(FRAME, rect_sdf(0, 0, 260, 72))
    canvas.paint((252, 252, 252), rect_sdf(1, 1, 259, 71))
    canvas.paint(CAPTION, rect_sdf(1, 1, 5, 71))
    return canvas


SHELL_IMAGES.update({
    "Client\\消息提示.png": reminder_card,
    "Client\\发送.png": lambda: button_strip(100, 32, CAPTION, glyph_none),
    "Client\\取消发送.png": lambda: button_strip(100, 32, (150, 150, 150), glyph_none),
})


# The lesson window's pictures ("Skins\Lesson\"). A card is CARD_W x CARD_H; its frame picture holds the
# normal and the selected frame side by side, transparent inside the 16-pixel margin, where the subject
# picture, the label and the texts are drawn. Subject pictures are pale, so that the card's texts read
# over them; the labels mark the inner area's top-right corner. The page buttons are as wide as the
# card column.
CARD_W, CARD_H, CARD_MARGIN = 200, 230, 16
INNER_W, INNER_H = CARD_W - 2 * CARD_MARGIN, CARD_H - 2 * CARD_MARGIN
PAGE_W, PAGE_H = 210, 24
SUBJECT_COLORS = {
    "地理": (46, 160, 67), "化学": (142, 68, 173), "历史": (176, 112, 40), "生物": (30, 150, 120),
    "思想政治": (200, 50, 50), "物理": (41, 98, 200), "英语": (230, 120, 20), "语文": (214, 60, 100),
    "所有课程": CAPTION,
}


def card_frame():
    canvas = Canvas(CARD_W * 2, CARD_H)
    for frame, (color, width) in enumerate((((214, 214, 214), 1.0), (CAPTION, 3.0))):
        ox = frame * CARD_W
        box = (ox, 0, ox + CARD_W, CARD_H)
        # A soft shadow in the margin, then the border just outside the inner area.
        canvas.paint((0, 0, 0), frame_sdf(ox + 10, 10, ox + CARD_W - 10, CARD_H - 8, 4, 6), box, 0.06)
        canvas.paint(WHITE, frame_sdf(ox + 12, 12, ox + CARD_W - 12, CARD_H - 12, 4, 4), box)
        canvas.paint(color, frame_sdf(ox + 13 - width + 1, 13 - width + 1, ox + CARD_W - 13 + width - 1,
                                      CARD_H - 13 + width - 1, width, 4), box)
    return canvas


def subject_picture(color):
    canvas = Canvas(INNER_W, INNER_H)
    pale = tuple(int(c * 0.10 + 255 * 0.90) for c in color)
    canvas.paint(WHITE, rect_sdf(0, 0, INNER_W, INNER_H))
    canvas.paint(pale, circle_sdf(INNER_W - 10, INNER_H - 40, 70), (INNER_W - 80, INNER_H - 110, INNER_W, INNER_H))
    canvas.paint(color, rect_sdf(0, 0, 4, 32), (0, 0, 4, 32), 0.8)
    return canvas


def card_label(color):
    canvas = Canvas(INNER_W, INNER_H)
    canvas.paint(color, triangle_sdf([(INNER_W - 34, 0), (INNER_W, 0), (INNER_W, 34)]), (INNER_W - 34, 0, INNER_W, 34))
    return canvas


def page_strip(direction):
    canvas = Canvas(PAGE_W * 4, PAGE_H)
    for state, (face, glyph) in enumerate((((244, 244, 244), (120, 120, 120)), ((232, 244, 250), CAPTION),
                                           ((214, 236, 246), CAPTION), ((248, 248, 248), (205, 205, 205)))):
        ox = state * PAGE_W
        box = (ox, 0, ox + PAGE_W, PAGE_H)
        canvas.paint(face, rect_sdf(ox, 0, ox + PAGE_W, PAGE_H), box)
        cx, cy = ox + PAGE_W / 2.0, PAGE_H / 2.0
        tip = cy - 4 * direction
        for side in (-1, 1):
            canvas.paint(glyph, segment_sdf(cx + 7 * side, cy + 4 * direction, cx, tip, 2.2), box)
    return canvas


def glyph_phone(canvas, cx, cy, box):
    canvas.paint(WHITE, frame_sdf(cx - 6, cy - 10, cx + 6, cy + 10, 2, 2), box)
    canvas.paint(WHITE, circle_sdf(cx, cy + 6.5, 1.3), box)


def glyph_small_cross(canvas, cx, cy, box):
    for sx in (-1, 1):
        canvas.paint(WHITE, segment_sdf(cx - 3.5, cy - 3.5 * sx, cx + 3.5, cy + 3.5 * sx, 1.6), box)


def glyph_small_play(canvas, cx, cy, box):
    canvas.paint(WHITE, triangle_sdf([(cx - 3, cy - 5), (cx + 5, cy), (cx - 3, cy + 5)]), box)


def glyph_small_close(canvas, cx, cy, box):
    canvas.paint(WHITE, segment_sdf(cx - 4, cy - 2, cx, cy + 2, 1.6), box)
    canvas.paint(WHITE, segment_sdf(cx, cy + 2, cx + 4, cy - 2, 1.6), box)


def glyph_stack(canvas, cx, cy, box):
    for dy in (-5, 0, 5):
        canvas.paint(WHITE, segment_sdf(cx - 6, cy + dy, cx + 6, cy + dy, 2), box)


# The resource rows' pictures: the row frame (its height is the row height) with its gradient on the left,
# the strip of group marks (four frames of "expanded", then four of "collapsed", each as wide as high),
# and the two download marks, as wide as the 30-pixel margin right of a row leaves room for.
ROW_H, MARK = 32, 16


def row_frame():
    canvas = Canvas(6, ROW_H)
    for x in range(6):
        canvas.paint(CAPTION, rect_sdf(x, 0, x + 1, ROW_H), (x, 0, x + 1, ROW_H), 0.55 * (1.0 - x / 6.0))
    return canvas


def group_marks():
    canvas = Canvas(MARK * 8, MARK)
    for frame in range(8):
        ox = frame * MARK
        box = (ox, 0, ox + MARK, MARK)
        cx, cy = ox + MARK / 2.0, MARK / 2.0
        direction = -1 if frame < 4 else 1
        color = CAPTION if frame % 4 in (1, 2) else GREY
        for side in (-1, 1):
            canvas.paint(color, segment_sdf(cx + 4.5 * side, cy - 2.5 * direction, cx, cy + 2.5 * direction, 1.8), box)
    return canvas


def status_mark(face, glyph):
    canvas = Canvas(20, 20)
    canvas.paint(face, circle_sdf(10, 10, 9.5))
    glyph(canvas, 10, 10, (0, 0, 20, 20))
    return canvas


def small_tick(canvas, cx, cy, box):
    canvas.paint(WHITE, segment_sdf(cx - 5, cy, cx - 1.5, cy + 3.5, 2.0), box)
    canvas.paint(WHITE, segment_sdf(cx - 1.5, cy + 3.5, cx + 5, cy - 4, 2.0), box)


def small_cross(canvas, cx, cy, box):
    for sx in (-1, 1):
        canvas.paint(WHITE, segment_sdf(cx - 4, cy - 4 * sx, cx + 4, cy + 4 * sx, 2.0), box)


SHELL_IMAGES.update({
    "Lesson\\左渐变框.png": row_frame,
    "Lesson\\展开关闭.png": group_marks,
    "Lesson\\下载成功.png": lambda: status_mark((58, 145, 33), small_tick),
    "Lesson\\下载失败.png": lambda: status_mark((214, 60, 60), small_cross),
})
SHELL_IMAGES.update({"Lesson\\%s.png" % name: (lambda c=color: subject_picture(c))
                     for name, color in SUBJECT_COLORS.items()})
SHELL_IMAGES.update({
    "Lesson\\讲课背景.png": card_frame,
    "Lesson\\课程.png": lambda: card_label(CAPTION),
    "Lesson\\作业.png": lambda: card_label((255, 152, 0)),
    "Lesson\\翻课程上.png": lambda: page_strip(1),
    "Lesson\\翻课程下.png": lambda: page_strip(-1),
    "Client\\连接.png": lambda: button_strip(100, 30, CAPTION, glyph_phone),
    "Client\\组题.png": lambda: button_strip(30, 30, (76, 175, 80), glyph_stack),
    "Client\\删除习题.png": lambda: button_strip(20, 20, (214, 60, 60), glyph_small_cross),
    "Client\\重新组题.png": lambda: button_strip(24, 24, (150, 150, 150), glyph_small_cross),
    "Client\\打开习题组.png": lambda: button_strip(24, 24, (76, 175, 80), glyph_small_play),
    "Client\\关闭习题组.png": lambda: button_strip(24, 24, CAPTION, glyph_small_close),
})


def config_text():
    lines = ["[skinprofile]", "cur_skin=" + SKIN, "skincount=1", "", "[" + SKIN + "]"]
    lines += ["%s=%s" % pair for pair in IMAGE_KEYS]
    lines += ["%s=%d" % pair for pair in INTEGERS]
    lines += ["%s=%s" % pair for pair in COLORS]
    return "\r\n".join(lines) + "\r\n"



# The classroom overlay's pictures ("Skins\Interactive\"): tool-bar buttons as strips of 4 states (normal,
# hover, pressed, disabled; the hide-all toggle 8: the same four again while checked), each a symbol of its
# function in white on a dark rounded square, so that it reads over any document at 100 % and 150 %.
TOOL = 44
TOOL_STATES = [((40, 40, 40), 0.72, WHITE), (CAPTION, 0.92, WHITE), ((6, 120, 160), 0.95, WHITE),
               ((90, 90, 90), 0.45, (170, 170, 170))]


def g_cross(c, cx, cy, s, col, o=1.0):
    w = s * 0.12
    c.paint(col, segment_sdf(cx - s * 0.3, cy - s * 0.3, cx + s * 0.3, cy + s * 0.3, w), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx - s * 0.3, cy + s * 0.3, cx + s * 0.3, cy - s * 0.3, w), box_of(cx, cy, s), o)


def box_of(cx, cy, s):
    return (cx - s / 2 - 2, cy - s / 2 - 2, cx + s / 2 + 2, cy + s / 2 + 2)


def g_minus(c, cx, cy, s, col, o=1.0):
    c.paint(col, rect_sdf(cx - s * 0.32, cy - s * 0.06, cx + s * 0.32, cy + s * 0.06, 1), box_of(cx, cy, s), o)


def g_plus(c, cx, cy, s, col, o=1.0):
    g_minus(c, cx, cy, s, col, o)
    c.paint(col, rect_sdf(cx - s * 0.06, cy - s * 0.32, cx + s * 0.06, cy + s * 0.32, 1), box_of(cx, cy, s), o)


def g_bars(c, cx, cy, s, col, o=1.0):
    for i, h in enumerate((0.35, 0.6, 0.45)):
        x = cx - s * 0.3 + i * s * 0.22
        c.paint(col, rect_sdf(x, cy + s * 0.3 - s * h, x + s * 0.15, cy + s * 0.3, 1), box_of(cx, cy, s), o)
    c.paint(col, rect_sdf(cx - s * 0.36, cy + s * 0.32, cx + s * 0.36, cy + s * 0.38), box_of(cx, cy, s), o)


def g_lines(c, cx, cy, s, col, o=1.0, bullets=False):
    for i in range(3):
        y = cy - s * 0.22 + i * s * 0.22
        left = cx - s * 0.3
        if bullets:
            c.paint(col, circle_sdf(left + s * 0.04, y, s * 0.05), box_of(cx, cy, s), o)
            left += s * 0.16
        c.paint(col, rect_sdf(left, y - s * 0.04, cx + s * 0.3, y + s * 0.04, 1), box_of(cx, cy, s), o)


def g_document(c, cx, cy, s, col, o=1.0):
    c.paint(col, frame_sdf(cx - s * 0.26, cy - s * 0.34, cx + s * 0.26, cy + s * 0.34, s * 0.07, 2),
            box_of(cx, cy, s), o)
    for i in range(3):
        y = cy - s * 0.14 + i * s * 0.14
        c.paint(col, rect_sdf(cx - s * 0.14, y - s * 0.03, cx + s * 0.14, y + s * 0.03), box_of(cx, cy, s), o)


def g_person(c, cx, cy, s, col, o=1.0):
    c.paint(col, circle_sdf(cx, cy - s * 0.16, s * 0.14), box_of(cx, cy, s), o)
    c.paint(col, rect_sdf(cx - s * 0.25, cy + s * 0.05, cx + s * 0.25, cy + s * 0.34, s * 0.12), box_of(cx, cy, s), o)


def g_people(c, cx, cy, s, col, o=1.0):
    g_person(c, cx - s * 0.16, cy, s * 0.75, col, o)
    g_person(c, cx + s * 0.16, cy, s * 0.75, col, o)


def g_check(c, cx, cy, s, col, o=1.0):
    w = s * 0.12
    c.paint(col, segment_sdf(cx - s * 0.3, cy, cx - s * 0.08, cy + s * 0.22, w), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx - s * 0.08, cy + s * 0.22, cx + s * 0.32, cy - s * 0.22, w), box_of(cx, cy, s), o)


def g_camera(c, cx, cy, s, col, o=1.0):
    c.paint(col, frame_sdf(cx - s * 0.36, cy - s * 0.2, cx + s * 0.36, cy + s * 0.3, s * 0.07, 3), box_of(cx, cy, s), o)
    c.paint(col, rect_sdf(cx - s * 0.14, cy - s * 0.3, cx + s * 0.14, cy - s * 0.18, 1), box_of(cx, cy, s), o)
    c.paint(col, ring_sdf(cx, cy + s * 0.05, s * 0.12, s * 0.07), box_of(cx, cy, s), o)


def g_triangle(c, cx, cy, s, col, o=1.0, direction=1, dx=0.0):
    k = s * 0.26 * direction
    x = cx + dx * s
    c.paint(col, triangle_sdf([(x + k, cy), (x - k, cy - s * 0.28), (x - k, cy + s * 0.28)]), box_of(cx, cy, s), o)


def g_chevron(c, cx, cy, s, col, o=1.0, direction=1, dx=0.0):
    k = s * 0.14 * direction
    x = cx + dx * s
    w = s * 0.11
    c.paint(col, segment_sdf(x - k, cy - s * 0.26, x + k, cy, w), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(x + k, cy, x - k, cy + s * 0.26, w), box_of(cx, cy, s), o)


def g_double_chevron(c, cx, cy, s, col, o=1.0, direction=1):
    g_chevron(c, cx, cy, s, col, o, direction, -0.12)
    g_chevron(c, cx, cy, s, col, o, direction, 0.12)


def g_arrow(c, cx, cy, s, col, o=1.0, direction=1, vertical=False):
    w = s * 0.1
    if vertical:
        c.paint(col, segment_sdf(cx, cy - s * 0.3, cx, cy + s * 0.3, w), box_of(cx, cy, s), o)
        for d in (1, -1):
            c.paint(col, segment_sdf(cx, cy + d * s * 0.3, cx - s * 0.14, cy + d * s * 0.14, w), box_of(cx, cy, s), o)
            c.paint(col, segment_sdf(cx, cy + d * s * 0.3, cx + s * 0.14, cy + d * s * 0.14, w), box_of(cx, cy, s), o)
        return
    tip = cx + s * 0.3 * direction
    c.paint(col, segment_sdf(cx - s * 0.3 * direction, cy, tip, cy, w), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(tip, cy, tip - s * 0.16 * direction, cy - s * 0.16, w), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(tip, cy, tip - s * 0.16 * direction, cy + s * 0.16, w), box_of(cx, cy, s), o)


def g_double_arrow(c, cx, cy, s, col, o=1.0, vertical=False):
    if vertical:
        g_arrow(c, cx, cy, s, col, o, vertical=True)
        return
    g_arrow(c, cx, cy, s, col, o, 1)
    g_arrow(c, cx, cy, s, col, o, -1)


def g_magnifier(c, cx, cy, s, col, o=1.0, sign=1):
    c.paint(col, ring_sdf(cx - s * 0.06, cy - s * 0.06, s * 0.22, s * 0.08), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx + s * 0.1, cy + s * 0.1, cx + s * 0.32, cy + s * 0.32, s * 0.11), box_of(cx, cy, s), o)
    w = s * 0.05
    c.paint(col, rect_sdf(cx - s * 0.17, cy - s * 0.06 - w, cx + s * 0.05, cy - s * 0.06 + w), box_of(cx, cy, s), o)
    if sign > 0:
        c.paint(col, rect_sdf(cx - s * 0.06 - w, cy - s * 0.17, cx - s * 0.06 + w, cy + s * 0.05), box_of(cx, cy, s), o)


def g_rotate(c, cx, cy, s, col, o=1.0, direction=1):
    r, w = s * 0.24, s * 0.08

    def arc(x, y):
        d = abs(math.hypot(x - cx, y - cy) - r) - w / 2
        return d if (y > cy - r * 0.3 or (x - cx) * direction < 0) else max(d, 0.6)
    c.paint(col, arc, box_of(cx, cy, s), o)
    tx = cx + direction * r
    c.paint(col, triangle_sdf([(tx - s * 0.12, cy - s * 0.12), (tx + s * 0.12, cy - s * 0.12), (tx, cy + s * 0.06)]),
            box_of(cx, cy, s), o)


def g_one_to_one(c, cx, cy, s, col, o=1.0):
    for x in (cx - s * 0.22, cx + s * 0.22):
        c.paint(col, rect_sdf(x - s * 0.05, cy - s * 0.25, x + s * 0.05, cy + s * 0.25), box_of(cx, cy, s), o)
    for y in (cy - s * 0.1, cy + s * 0.1):
        c.paint(col, circle_sdf(cx, y, s * 0.05), box_of(cx, cy, s), o)


def g_fit(c, cx, cy, s, col, o=1.0):
    k, w = s * 0.3, s * 0.08
    for sx in (-1, 1):
        for sy in (-1, 1):
            x, y = cx + sx * k, cy + sy * k
            c.paint(col, segment_sdf(x, y, x - sx * s * 0.16, y, w), box_of(cx, cy, s), o)
            c.paint(col, segment_sdf(x, y, x, y - sy * s * 0.16, w), box_of(cx, cy, s), o)


def g_clock(c, cx, cy, s, col, o=1.0):
    c.paint(col, ring_sdf(cx, cy, s * 0.3, s * 0.08), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx, cy, cx, cy - s * 0.18, s * 0.07), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx, cy, cx + s * 0.13, cy + s * 0.06, s * 0.07), box_of(cx, cy, s), o)


def g_note(c, cx, cy, s, col, o=1.0):
    c.paint(col, circle_sdf(cx - s * 0.1, cy + s * 0.2, s * 0.1), box_of(cx, cy, s), o)
    c.paint(col, rect_sdf(cx - s * 0.02, cy - s * 0.3, cx + s * 0.04, cy + s * 0.2), box_of(cx, cy, s), o)
    c.paint(col, segment_sdf(cx + s * 0.01, cy - s * 0.28, cx + s * 0.22, cy - s * 0.14, s * 0.08), box_of(cx, cy, s), o)


def g_bolt(c, cx, cy, s, col, o=1.0):
    c.paint(col, triangle_sdf([(cx + s * 0.1, cy - s * 0.38), (cx - s * 0.24, cy + s * 0.06), (cx + s * 0.02, cy + s * 0.06)]),
            box_of(cx, cy, s), o)
    c.paint(col, triangle_sdf([(cx - s * 0.02, cy - s * 0.06), (cx + s * 0.24, cy - s * 0.06), (cx - s * 0.1, cy + s * 0.38)]),
            box_of(cx, cy, s), o)


def g_dice(c, cx, cy, s, col, o=1.0):
    c.paint(col, frame_sdf(cx - s * 0.3, cy - s * 0.3, cx + s * 0.3, cy + s * 0.3, s * 0.07, s * 0.08), box_of(cx, cy, s), o)
    for dx, dy in ((-1, -1), (1, 1), (0, 0), (1, -1), (-1, 1)):
        c.paint(col, circle_sdf(cx + dx * s * 0.14, cy + dy * s * 0.14, s * 0.05), box_of(cx, cy, s), o)


def g_play(c, cx, cy, s, col, o=1.0):
    g_triangle(c, cx, cy, s * 0.8, col, o)


def g_stop(c, cx, cy, s, col, o=1.0):
    c.paint(col, rect_sdf(cx - s * 0.2, cy - s * 0.2, cx + s * 0.2, cy + s * 0.2, 2), box_of(cx, cy, s), o)


def g_eye_hide(c, cx, cy, s, col, o=1.0):
    g_double_chevron(c, cx, cy, s, col, o, 1)


def g_eye_show(c, cx, cy, s, col, o=1.0):
    g_double_chevron(c, cx, cy, s, col, o, -1)


def g_person_arrow(direction):
    def draw(c, cx, cy, s, col, o=1.0):
        g_person(c, cx - direction * s * 0.1, cy, s * 0.8, col, o)
        g_chevron(c, cx, cy, s * 0.6, col, o, direction, direction * 0.55)
    return draw


def tool_strip(glyph, frames=4, width=TOOL, height=TOOL, checked_glyph=None):
    canvas = Canvas(width * frames, height)
    for frame in range(frames):
        back, alpha, ink = TOOL_STATES[frame % 4]
        ox = frame * width
        canvas.paint(back, rect_sdf(ox + 1, 1, ox + width - 1, height - 1, 7), (ox, 0, ox + width, height), alpha)
        draw = checked_glyph if (frame >= 4 and checked_glyph) else glyph
        draw(canvas, ox + width / 2.0, height / 2.0, min(width, height) * 0.8, ink)
    return canvas


def panel(width, height, radius=8, color=(30, 30, 30), alpha=0.8, border=None):
    canvas = Canvas(width, height)
    canvas.paint(color, rect_sdf(0.5, 0.5, width - 0.5, height - 0.5, radius), None, alpha)
    if border:
        canvas.paint(border, frame_sdf(0.5, 0.5, width - 0.5, height - 0.5, 1.5, radius))
    return canvas


def clock_back():
    """The answering clock: 260 x 40, the count between 49 and 139, the time between 188 and 248."""
    canvas = panel(260, 40, 10, (20, 20, 20), 0.8)
    g_people(canvas, 24, 20, 30, WHITE)
    g_clock(canvas, 168, 20, 30, WHITE)
    canvas.paint((90, 90, 90), rect_sdf(150, 8, 151, 32), None, 0.9)
    return canvas


def page_back():
    return panel(96, TOOL, 7, (40, 40, 40), 0.72)


def popup_frame():
    """Nine-grid frame of the popups: 30 x 30, cut in three 10-pixel slices."""
    canvas = Canvas(30, 30)
    canvas.paint(WHITE, rect_sdf(0.5, 0.5, 29.5, 29.5, 8), None, 0.97)
    canvas.paint(CAPTION, frame_sdf(0.5, 0.5, 29.5, 29.5, 2.0, 8))
    return canvas


def anchor_arrow():
    canvas = Canvas(16, 10)
    canvas.paint(WHITE, triangle_sdf([(0, 0), (16, 0), (8, 10)]))
    return canvas


# The race and random-pick display draws the student inside its avatar frame, 52, 40, 45 and 42 pixels in
# from the frame's left, top, right and bottom, with a 110-pixel name band at the bottom of that circle:
# the frame must leave room for a picture above the band. The blinking frames take the same place.
AVATAR_FRAME = (300, 300)
AVATAR_CIRCLE = (52 + (AVATAR_FRAME[0] - 52 - 45) / 2.0, 40 + (AVATAR_FRAME[1] - 40 - 42) / 2.0)


def avatar_frame(color):
    width, height = AVATAR_FRAME
    canvas = panel(width, height, 16, color, 0.95)
    canvas.paint(WHITE, circle_sdf(AVATAR_CIRCLE[0], AVATAR_CIRCLE[1], (width - 52 - 45) / 2.0), None, 0.35)
    return canvas


def scene(glyph, color):
    canvas = panel(200, 60, 12, color, 0.9)
    glyph(canvas, 30, 30, 44, WHITE)
    for i in range(4):
        canvas.paint(WHITE, rect_sdf(62 + i * 32, 26, 86 + i * 32, 34, 4), None, 0.8)
    return canvas


def racing(phase):
    canvas = Canvas(*AVATAR_FRAME)
    cx, cy = AVATAR_CIRCLE
    canvas.paint((232, 120, 20), circle_sdf(cx, cy, 120), None, 0.95)
    canvas.paint(WHITE, ring_sdf(cx, cy, 106 - 16 * phase, 6), None, 0.8)
    g_bolt(canvas, cx, cy, 160, WHITE)
    return canvas


def default_face():
    canvas = Canvas(80, 80)
    canvas.paint((200, 205, 210), rect_sdf(0, 0, 80, 80))
    g_person(canvas, 40, 44, 72, WHITE)
    return canvas


def pin():
    canvas = Canvas(24, 24)
    canvas.paint(CLOSE_HOVER, circle_sdf(12, 8, 6))
    canvas.paint((120, 120, 120), segment_sdf(12, 12, 12, 23, 2))
    return canvas


def return_button():
    """The exercise page's button back to the exercise group: 120 x 40."""
    canvas = panel(120, 40, 8, CAPTION, 0.95)
    g_arrow(canvas, 24, 20, 28, WHITE, 1.0, -1)
    g_lines(canvas, 78, 20, 40, WHITE)
    return canvas


def chevron_left(c, cx, cy, s, col, o=1.0):
    g_chevron(c, cx, cy, s, col, o, -1)


def chevron_right(c, cx, cy, s, col, o=1.0):
    g_chevron(c, cx, cy, s, col, o, 1)


INTERACTIVE_IMAGES = {
    "关闭按钮2.png": lambda: tool_strip(g_cross, 4, 28, 28),
    "退出.png": lambda: tool_strip(g_cross),
    "最小化.png": lambda: tool_strip(g_minus),
    "答题统计.png": lambda: tool_strip(g_bars),
    "统计列表.png": lambda: tool_strip(g_lines),
    "wdt答题解析.png": lambda: tool_strip(g_document),
    "wdt学生答案.png": lambda: tool_strip(g_people),
    "wdt正确答案.png": lambda: tool_strip(g_check),
    "课程列表.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_lines(c, x, y, s, col, o, True)),
    "图片投影.png": lambda: tool_strip(g_camera),
    "PrevAnswer.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_triangle(c, x, y, s, col, o, -1)),
    "NextAnswer.png": lambda: tool_strip(g_triangle),
    "放大.png": lambda: tool_strip(g_magnifier),
    "缩小.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_magnifier(c, x, y, s, col, o, -1)),
    "左转90°.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_rotate(c, x, y, s, col, o, -1)),
    "右转90°.png": lambda: tool_strip(g_rotate),
    "一比一.png": lambda: tool_strip(g_one_to_one),
    "自适应.png": lambda: tool_strip(g_fit),
    "按宽.png": lambda: tool_strip(g_double_arrow),
    "按高.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_double_arrow(c, x, y, s, col, o, True)),
    "返回.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_arrow(c, x, y, s, col, o, -1)),
    "上一个同学.png": lambda: tool_strip(g_person_arrow(-1)),
    "下一个同学.png": lambda: tool_strip(g_person_arrow(1)),
    "上一页.png": lambda: tool_strip(chevron_left),
    "上一组.png": lambda: tool_strip(lambda c, x, y, s, col, o=1.0: g_double_chevron(c, x, y, s, col, o, -1)),
    "页码背景.png": page_back,
    "下一页.png": lambda: tool_strip(chevron_right),
    "下一组.png": lambda: tool_strip(g_double_chevron),
    "设置时间.png": lambda: tool_strip(g_clock),
    "设置音乐.png": lambda: tool_strip(g_note),
    "抢答.png": lambda: tool_strip(g_bolt),
    "随机.png": lambda: tool_strip(g_dice),
    "学生答案.png": lambda: tool_strip(g_people),
    "答题开始按钮.png": lambda: tool_strip(g_play, 4, 96, TOOL),
    "答题结束按钮.png": lambda: tool_strip(g_stop, 4, 96, TOOL),
    "多选.png": lambda: tool_strip(g_check, 4, 32, 32),
    "展开隐藏.png": lambda: tool_strip(g_eye_hide, 8, 36, 36, g_eye_show),
    "页面放大.png": lambda: tool_strip(g_plus),
    "页面缩小.png": lambda: tool_strip(g_minus),
    "实时提交情况背景.png": clock_back,
    "设置音乐背景.png": lambda: panel(200, 120, 10, (40, 40, 40), 0.85),
    "抢答背景.png": popup_frame,
    "箭头.png": anchor_arrow,
    "头像背景1.png": lambda: avatar_frame((8, 173, 218)),
    "头像背景2.png": lambda: avatar_frame((232, 120, 20)),
    "抢答环节.png": lambda: scene(g_bolt, (232, 120, 20)),
    "随机环节.png": lambda: scene(g_dice, (8, 173, 218)),
    # GDI+ reads a picture by its content, so the default face is a PNG under its traditional name.
    "defpic.jpg": default_face,
    "抢答中1.png": lambda: racing(0),
    "抢答中2.png": lambda: racing(1),
    "图钉.png": pin,
    "返回习题组.png": return_button,
}


def write_interactive(root):
    folder = os.path.join(root, "Interactive")
    os.makedirs(folder, exist_ok=True)
    for name, draw in INTERACTIVE_IMAGES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(draw().png())


# File-type pictures of the resource rows and course tabs, by extension: one colour per family of types.
DOC_FAMILIES = (
    ((41, 98, 200), ("doc", "docx", "txt")),
    ((33, 150, 83), ("xls", "xlsx")),
    ((214, 84, 38), ("ppt", "pptx")),
    ((200, 40, 40), ("pdf",)),
    ((142, 68, 173), ("avi", "flv", "mkv", "mov", "mp4", "mpeg", "mpg", "rm", "rmvb", "wmv", "3gp", "swf")),
    ((230, 150, 20), ("mp3", "wma")),
    ((0, 150, 170), ("bmp", "gif", "jpeg", "jpg", "png")),
    ((120, 90, 60), ("rar", "zip")),
    (CAPTION, ("lesson", "exercise", "xtgroup")),
    ((130, 130, 130), ("def",)),
)
DOC_EXTENSIONS = (
    "avi", "bmp", "xls", "xlsx", "flv", "gif", "jpeg", "jpg", "mkv", "mov", "mp3", "3gp", "mp4", "mpeg", "mpg",
    "pdf", "png", "ppt", "pptx", "rar", "rm", "rmvb", "swf", "txt", "wma", "wmv", "doc", "docx", "zip", "lesson",
    "exercise", "xtgroup", "def",
)


def doc_icon(ext):
    """A 20 x 24 sheet with a folded corner and a band in the family's colour."""
    color = next(c for c, names in DOC_FAMILIES if ext in names)
    canvas = Canvas(20, 24)
    canvas.paint(WHITE, rect_sdf(1.5, 0.5, 18.5, 23.5, 2))
    canvas.paint(color, frame_sdf(1.5, 0.5, 18.5, 23.5, 1.2, 2))
    canvas.paint(color, triangle_sdf([(12.5, 0.5), (18.5, 0.5), (18.5, 6.5)]))
    canvas.paint(color, rect_sdf(1.5, 12, 18.5, 20, 1))
    if ext.endswith("x") or ext in ("rmvb", "mpeg", "jpeg"):
        canvas.paint(WHITE, rect_sdf(13, 15, 16, 17), None, 0.9)
    return canvas


def write_doc_icons(root):
    folder = os.path.join(root, "Lesson", "Docs")
    os.makedirs(folder, exist_ok=True)
    for ext in DOC_EXTENSIONS:
        with open(os.path.join(folder, ext + ".png"), "wb") as out:
            out.write(doc_icon(ext).png())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    for name, draw in IMAGES.items():
        path = os.path.join(root, SKIN, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(draw().png())
    # GDI+ reads a picture by its content, so the ".jpg" names hold PNG data as well.
    for name, draw in SHELL_IMAGES.items():
        path = os.path.join(root, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(draw().png())
    with open(os.path.join(root, "SkinConfig.ini"), "wb") as out:
        out.write(b"\xff\xfe" + config_text().encode("utf-16-le"))
    write_interactive(root)
    write_doc_icons(root)


if __name__ == "__main__":
    main()
