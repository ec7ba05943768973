"""Writers for the files the game embeds (GIF, JPEG, Windows BMP, ICO and 8-bit PCM WAVE) and the desktop's PNG
and SVG icons, all byte-for-byte repeatable."""

import io
import struct
import wave

import numpy as np
from PIL import Image

JPEG_QUALITY = 93


def _u8(arr):
    return np.uint8(np.round(np.clip(arr, 0, 255)))


def palettize(arr, keep=(), colors=256):
    """Index an RGB array into at most `colors` entries without dithering.

    Pixels exactly equal to a colour in `keep` get that colour exactly (transparent keys stay exact);
    the rest share the remaining entries, none of which may equal a kept colour.
    Returns (indices HxW uint8, palette list of RGB tuples).
    """
    a = _u8(arr)
    h, w, _ = a.shape
    flat = a.reshape(-1, 3)
    keep = [tuple(int(c) for c in k) for k in keep]
    kept = np.zeros(len(flat), bool)
    for k in keep:
        kept |= np.all(flat == np.array(k, np.uint8), axis=1)
    rest = flat[~kept]
    palette = list(keep)
    idx = np.zeros(len(flat), np.uint8)
    for i, k in enumerate(keep):
        idx[np.all(flat == np.array(k, np.uint8), axis=1)] = i
    if len(rest):
        uniq = np.unique(rest, axis=0)
        room = colors - len(keep)
        if len(uniq) <= room:
            pal = [tuple(int(c) for c in u) for u in uniq]
            lookup = {p: i + len(keep) for i, p in enumerate(pal)}
            idx[~kept] = [lookup[tuple(int(c) for c in px)] for px in rest]
        else:
            im = Image.fromarray(rest.reshape(1, -1, 3), "RGB")
            q = im.quantize(colors=room, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
            raw = q.getpalette()[: room * 3]
            pal = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
            idx[~kept] = np.asarray(q, np.uint8).reshape(-1) + len(keep)
        # a shared entry must never turn into a transparent key
        for i, p in enumerate(pal):
            if p in keep:
                pal[i] = tuple(min(255, c + 1) if c < 128 else c - 1 for c in p)
        palette += pal
    return idx.reshape(h, w), palette


def _p_image(arr, keep=()):
    idx, pal = palettize(arr, keep)
    im = Image.fromarray(idx, "P")
    flat = [c for p in pal for c in p]
    im.putpalette(flat + [0] * (768 - len(flat)))
    return im


def save_gif(arr, path, keep=()):
    im = _p_image(arr, keep)
    im.save(path, format="GIF", optimize=False)


def save_jpeg(arr, path):
    Image.fromarray(_u8(arr), "RGB").save(path, format="JPEG", quality=JPEG_QUALITY, subsampling=0,
                                          optimize=True, progressive=False)


def decode(path):
    """The pixels a decoder will give back for a written file, as float RGB."""
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB"), np.float32)


def _dib(arr, bpp, keep=(), height_factor=1, mask_rows=None):
    """A BITMAPINFOHEADER, its palette and the bottom-up pixel rows."""
    a = _u8(arr)
    h, w, _ = a.shape
    if bpp == 8:
        idx, pal = palettize(a, keep)
        pal = pal + [(0, 0, 0)] * (256 - len(pal))
        stride = (w + 3) & ~3
        rows = [bytes(idx[y]) + b"\0" * (stride - w) for y in range(h - 1, -1, -1)]
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in pal)
        used = 256
    elif bpp == 24:
        stride = (w * 3 + 3) & ~3
        rows = [a[y, :, ::-1].tobytes() + b"\0" * (stride - w * 3) for y in range(h - 1, -1, -1)]
        palette = b""
        used = 0
    else:
        raise ValueError("bpp must be 8 or 24")
    pixels = b"".join(rows)
    extra = b"".join(mask_rows) if mask_rows else b""
    header = struct.pack("<IiiHHIIiiII", 40, w, h * height_factor, 1, bpp, 0, len(pixels) + len(extra),
                         2835, 2835, used, 0)
    return header + palette + pixels + extra


def save_bmp(arr, path, bpp, keep=()):
    dib = _dib(arr, bpp, keep)
    off = 14 + 40 + (1024 if bpp == 8 else 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, off) + dib)


def save_ico(images, path):
    """images: list of (rgb array, alpha array 0..1); stored as 8-bit colour with a 1-bit AND mask."""
    entries, blobs = [], []
    for arr, alpha in images:
        h, w = alpha.shape
        stride = ((w + 31) // 32) * 4
        mask_rows = []
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                if alpha[y, x] < 0.5:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask_rows.append(bytes(row))
        rgb = np.where((alpha[..., None] >= 0.5), arr, 0)
        blobs.append(_dib(rgb, 8, keep=((0, 0, 0),), height_factor=2, mask_rows=mask_rows))
        entries.append((w, h))
    out = io.BytesIO()
    out.write(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (w, h), blob in zip(entries, blobs):
        out.write(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 8, len(blob), offset))
        offset += len(blob)
    for blob in blobs:
        out.write(blob)
    with open(path, "wb") as f:
        f.write(out.getvalue())


def save_png(arr, alpha, backdrop, path):
    """arr drawn over `backdrop`, alpha 0..1 its coverage: written as RGBA with the backdrop taken out of the
    edge pixels (straight alpha), so the icon's rim keeps its colour on any background."""
    a = np.clip(alpha, 0.0, 1.0)[..., None]
    bg = np.asarray(backdrop, np.float32)
    colour = np.where(a > 0, (arr - (1.0 - a) * bg) / np.maximum(a, 1e-6), 0.0)
    rgba = np.concatenate([_u8(colour), _u8(a * 255.0)], axis=2)
    # no text chunks or times: the same picture always gives the same bytes
    Image.fromarray(rgba, "RGBA").save(path, "PNG", optimize=False, compress_level=9)


def save_text(text, path):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def save_wav(samples, rate, path):
    """samples: float array in -1..1, written as unsigned 8-bit mono PCM."""
    q = np.uint8(np.clip(np.round(samples * 127.0 + 128.0), 1, 255))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(q.tobytes())
