#!/usr/bin/python3
"""Writes the benchmark's photo-like PNGs: smooth gradients and soft blobs with
mild noise, the content a texture converter usually sees (flat test patterns
compress and block-encode unrealistically well).

Usage: make_images.py OUT_DIR [--8192]    (files that are already there are kept)

photo_64.png, photo_1024.png, photo_4096.png    8-bit RGB
photo16_2048.png                                16-bit RGB
photo16_2048_ref8.png                           the 16-bit one reduced to 8 bits (v >> 8),
                                                the reference its outputs are compared with
photo_rgba_64.png, photo_rgba_1024.png,         8-bit RGBA: the photo with a soft alpha
photo_rgba_4096.png                             (smooth blobs from 0 to 255, as smoke or glass)
photo_8192.png, photo_rgba_8192.png             with --8192: the 4096 pictures mirrored into
                                                four tiles, which keeps the generator's memory small
"""

import multiprocessing
import os
import struct
import sys
import zlib

import numpy as np
from PIL import Image


def photo(size, seed):
    """Float32 RGB in [0, 1], shape (size, size, 3)."""
    rng = np.random.default_rng(seed)
    y = np.linspace(0.0, 1.0, size, dtype=np.float32)[:, None]
    x = np.linspace(0.0, 1.0, size, dtype=np.float32)[None, :]
    img = np.empty((size, size, 3), dtype=np.float32)
    for c in range(3):
        a, b = rng.uniform(-0.4, 0.4, 2)
        ch = 0.5 + a * (x - 0.5) + b * (y - 0.5)
        for _ in range(6):
            cx, cy = rng.uniform(0.0, 1.0, 2)
            sx, sy = rng.uniform(0.05, 0.3, 2)
            amp = rng.uniform(-0.35, 0.35)
            # Separable blob: an outer product of two 1-D Gaussians.
            ch = ch + amp * (np.exp(-((y - cy) ** 2) / (2 * sy * sy)) * np.exp(-((x - cx) ** 2) / (2 * sx * sx)))
        fx, fy = rng.uniform(1.0, 4.0, 2)
        ch = ch + 0.05 * np.sin(2 * np.pi * fx * x) * np.cos(2 * np.pi * fy * y)
        img[:, :, c] = ch
    lo, hi = img.min(), img.max()
    img = 0.05 + 0.9 * (img - lo) / (hi - lo)
    img += rng.normal(0.0, 1.5 / 255.0, img.shape).astype(np.float32)
    return np.clip(img, 0.0, 1.0)


def write_png16(path, rgb16):
    """A 16-bit RGB PNG; Pillow cannot write one."""
    h, w, _ = rgb16.shape
    rows = rgb16.astype(">u2").view(np.uint8).reshape(h, w * 6)
    raw = np.concatenate([np.zeros((h, 1), dtype=np.uint8), rows], axis=1).tobytes()  # filter 0 per row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0)
    with open(path + ".part", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    os.replace(path + ".part", path)


def rgba_photo(size):
    rgb = photo(size, size)
    alpha = photo(size, size + 7)[:, :, 0]
    alpha = np.clip((alpha - 0.2) / 0.6, 0.0, 1.0)
    return (np.dstack([rgb, alpha]) * 255.0 + 0.5).astype(np.uint8)


def mirrored(tile):
    top = np.concatenate([tile, tile[:, ::-1]], axis=1)
    return np.concatenate([top, top[::-1]], axis=0)


def save(pixels, mode, path):
    Image.fromarray(pixels, mode).save(path + ".part.png")
    os.replace(path + ".part.png", path)


def make_photo(path, size):
    tile = min(size, 4096)
    rgb = (photo(tile, tile) * 255.0 + 0.5).astype(np.uint8)
    save(rgb if tile == size else mirrored(rgb), "RGB", path)


def make_rgba(path, size):
    tile = min(size, 4096)
    rgba = rgba_photo(tile)
    save(rgba if tile == size else mirrored(rgba), "RGBA", path)


def make_photo16(path16, ref8):
    rgb16 = (photo(2048, 16) * 65535.0 + 0.5).astype(np.uint16)
    Image.fromarray((rgb16 >> 8).astype(np.uint8), "RGB").save(ref8)
    write_png16(path16, rgb16)


def run(job):
    job[0](*job[1:])


def main():
    out = sys.argv[1]
    sizes = (64, 1024, 4096) + ((8192,) if "--8192" in sys.argv[2:] else ())
    os.makedirs(out, exist_ok=True)
    jobs = []
    for size in sizes:
        jobs.append((make_photo, os.path.join(out, f"photo_{size}.png"), size))
        jobs.append((make_rgba, os.path.join(out, f"photo_rgba_{size}.png"), size))
    jobs = [job for job in jobs if not os.path.exists(job[1])]
    path16 = os.path.join(out, "photo16_2048.png")
    ref8 = os.path.join(out, "photo16_2048_ref8.png")
    if not (os.path.exists(path16) and os.path.exists(ref8)):
        jobs.append((make_photo16, path16, ref8))
    # Pillow's PNG writer runs on one core: an 8192 picture takes over a minute,
    # so the pictures are made side by side, the largest first.
    jobs.sort(key=lambda job: -job[2] if isinstance(job[2], int) else -2048)
    with multiprocessing.Pool(min(len(jobs), 6, os.cpu_count() or 1) or 1) as pool:
        pool.map(run, jobs, chunksize=1)


if __name__ == "__main__":
    main()
