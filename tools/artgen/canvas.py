"""Supersampled drawing surface: shapes are drawn at SS times the size and averaged down, so edges come out antialiased."""

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONT_BOLD = FONT_DIR + "DejaVuSans-Bold.ttf"
FONT_CONDENSED_BOLD = FONT_DIR + "DejaVuSansCondensed-Bold.ttf"


def rgb(c):
    return np.asarray(c, dtype=np.float32)


def mix(a, b, t):
    """Linear blend of two colours (t = 0 gives a)."""
    return rgb(a) * (1.0 - t) + rgb(b) * t


class Canvas:
    """An RGB float image at SS x resolution. All coordinates are in final (1x) pixels."""

    def __init__(self, w, h, bg=(0, 0, 0), ss=SS):
        self.w, self.h, self.ss = w, h, ss
        self.img = np.empty((h * ss, w * ss, 3), np.float32)
        self.img[:] = rgb(bg)
        ys, xs = np.mgrid[0:h * ss, 0:w * ss].astype(np.float32)
        self.x = (xs + 0.5) / ss
        self.y = (ys + 0.5) / ss

    # ---- compositing -------------------------------------------------------
    def paint(self, mask, color, alpha=1.0):
        """Blend color (a tuple or an HxWx3 array) into the canvas where mask (0..1) is set."""
        m = np.clip(mask * alpha, 0.0, 1.0)[..., None]
        col = color if isinstance(color, np.ndarray) and color.ndim == 3 else rgb(color)
        self.img = self.img * (1.0 - m) + col * m

    def add(self, mask, color, amount=1.0):
        """Additive light (for glows and sparkles)."""
        self.img = self.img + (np.clip(mask, 0, 1) * amount)[..., None] * rgb(color)

    # ---- masks -------------------------------------------------------------
    def _edge(self, d):
        # d: signed distance in 1x pixels, negative inside; one hi-res pixel of soft edge
        return np.clip(0.5 - d * self.ss, 0.0, 1.0)

    def circle(self, cx, cy, r):
        return self._edge(np.hypot(self.x - cx, self.y - cy) - r)

    def ellipse(self, cx, cy, rx, ry):
        u = (self.x - cx) / rx
        v = (self.y - cy) / ry
        return self._edge((np.sqrt(u * u + v * v) - 1.0) * min(rx, ry))

    def rect(self, x0, y0, x1, y1):
        return (np.clip(np.minimum(self.x - x0, x1 - self.x) * self.ss + 0.5, 0, 1)
                * np.clip(np.minimum(self.y - y0, y1 - self.y) * self.ss + 0.5, 0, 1))

    def round_rect(self, x0, y0, x1, y1, r):
        cx = np.clip(self.x, x0 + r, x1 - r)
        cy = np.clip(self.y, y0 + r, y1 - r)
        return self._edge(np.hypot(self.x - cx, self.y - cy) - r)

    def _blank(self):
        return Image.new("L", (self.w * self.ss, self.h * self.ss), 0)

    def _to_mask(self, im):
        return np.asarray(im, dtype=np.float32) / 255.0

    def polygon(self, pts):
        im = self._blank()
        s = self.ss
        ImageDraw.Draw(im).polygon([(x * s, y * s) for x, y in pts], fill=255)
        return self._to_mask(im)

    def line(self, pts, width):
        """A thick polyline with round joints and ends."""
        im = self._blank()
        s = self.ss
        d = ImageDraw.Draw(im)
        sp = [(x * s, y * s) for x, y in pts]
        d.line(sp, fill=255, width=max(1, int(round(width * s))), joint="curve")
        r = width * s / 2
        for x, y in (sp[0], sp[-1]):
            d.ellipse((x - r, y - r, x + r, y + r), fill=255)
        return self._to_mask(im)

    def text(self, x, y, s, size, font=FONT_BOLD, anchor="la", stroke=0.0):
        """Mask of text s drawn at (x, y) with a PIL anchor; stroke widens the glyphs (outline)."""
        im = self._blank()
        ss = self.ss
        f = ImageFont.truetype(font, int(round(size * ss)))
        ImageDraw.Draw(im).text((x * ss, y * ss), s, font=f, fill=255, anchor=anchor,
                                stroke_width=int(round(stroke * ss)), stroke_fill=255)
        return self._to_mask(im)

    def letters(self, x, y, s, size, font=FONT_BOLD, align="m", spacing=0.0, stroke=0.0):
        """One mask per character, laid out left to right from a baseline at y; align l, m or r about x."""
        ss = self.ss
        f = ImageFont.truetype(font, int(round(size * ss)))
        widths = [f.getlength(ch) / ss for ch in s]
        total = sum(widths) + spacing * (len(s) - 1)
        cx = x - (total / 2 if align == "m" else total if align == "r" else 0)
        out = []
        for ch, w in zip(s, widths):
            im = self._blank()
            ImageDraw.Draw(im).text((cx * ss, y * ss), ch, font=f, fill=255, anchor="ls",
                                    stroke_width=int(round(stroke * ss)), stroke_fill=255)
            out.append(self._to_mask(im))
            cx += w + spacing
        return out

    # ---- mask helpers ------------------------------------------------------
    def grow(self, mask, px):
        """Dilate a mask by about px final pixels (rounded outline)."""
        im = Image.fromarray(np.uint8(np.clip(mask, 0, 1) * 255))
        r = px * self.ss
        blurred = im.filter(ImageFilter.GaussianBlur(r / 2.0))
        b = self._to_mask(blurred)
        m = np.clip(mask, 0, 1)
        # anything the blur reached noticeably counts as covered, with a soft rim
        return np.maximum(m, np.clip((b - 0.04) * 6.0, 0, 1))

    def blur(self, mask, px):
        im = Image.fromarray(np.uint8(np.clip(mask, 0, 1) * 255))
        return self._to_mask(im.filter(ImageFilter.GaussianBlur(px * self.ss)))

    # ---- output ------------------------------------------------------------
    def down(self):
        """The final image as an HxWx3 float array (0..255)."""
        s = self.ss
        a = self.img.reshape(self.h, s, self.w, s, 3).mean(axis=(1, 3))
        return np.clip(a, 0, 255)

    def down_mask(self, mask):
        s = self.ss
        return mask.reshape(self.h, s, self.w, s).mean(axis=(1, 3))

    def image(self):
        return Image.fromarray(np.uint8(np.round(self.down())), "RGB")


def to_image(arr):
    return Image.fromarray(np.uint8(np.round(np.clip(arr, 0, 255))), "RGB")
