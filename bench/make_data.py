#!/usr/bin/env python3
"""Builds the reproducible benchmark data: a disk-usage tree and a duplicates set.

Usage: make_data.py TREE_DIR DUPES_DIR
       make_data.py --dupes DUPES_DIR
       make_data.py --look-alikes DIR COUNT
The folders are removed and rebuilt; the same seed gives the same data every time.
"""
import os
import random
import shutil
import sys

FOLDERS = 25_000
ENTRIES = 500_000
KIB = 1024
MIB = 1024 * 1024


def make_tree(root: str) -> None:
    rng = random.Random(20261214)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    blob = rng.randbytes(100 * KIB + 1)

    # Folders: breadth-first with a random fan-out, so the tree is a few levels deep and bushy.
    folders = [root]
    frontier = [root]
    while len(folders) < FOLDERS:
        parent = frontier.pop(0) if frontier else rng.choice(folders)
        for i in range(rng.randint(2, 9)):
            if len(folders) >= FOLDERS:
                break
            d = os.path.join(parent, f"d{len(folders)}_{i}")
            os.mkdir(d)
            folders.append(d)
            frontier.append(d)

    # Files: sizes from 0 to 100 KiB, most of them small.
    files = []
    remaining = ENTRIES - len(folders) - 2_000 - 2_000 - 20
    for n in range(remaining):
        folder = rng.choice(folders)
        size = int(100 * KIB * rng.random() ** 6)
        path = os.path.join(folder, f"f{n}.dat")
        with open(path, "wb") as f:
            f.write(blob[:size])
        files.append(path)

    # Some large files (1 to 64 MiB), one of them sparse.
    for n in range(20):
        path = os.path.join(rng.choice(folders), f"large{n}.bin")
        size = rng.randint(1, 64) * MIB
        with open(path, "wb") as f:
            if n == 0:
                f.truncate(size)
            else:
                for _ in range(size // MIB):
                    f.write(blob[:MIB] if len(blob) >= MIB else (blob * (MIB // len(blob) + 1))[:MIB])

    # Hard links to existing files and symbolic links to files and folders (one to the root itself).
    for n in range(2_000):
        os.link(rng.choice(files), os.path.join(rng.choice(folders), f"hard{n}.dat"))
    for n in range(2_000):
        target = rng.choice(folders if n % 2 else files)
        if n == 0:
            target = root
        os.symlink(target, os.path.join(rng.choice(folders), f"link{n}"))


def make_dupes(root: str) -> None:
    rng = random.Random(61)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    folders = [os.path.join(root, f"set{i}", f"sub{j}") for i in range(8) for j in range(4)]
    for d in folders:
        os.makedirs(d)
    made = 0

    def write(data: bytes) -> str:
        nonlocal made
        path = os.path.join(rng.choice(folders), f"file{made}.bin")
        made += 1
        with open(path, "wb") as f:
            f.write(data)
        return path

    # Groups of 2 to 5 identical copies.
    for _ in range(60):
        data = rng.randbytes(rng.randint(1 * MIB, 6 * MIB))
        for _ in range(rng.randint(2, 5)):
            write(data)
    # Same-size decoys: like an original except for one byte in the middle.
    for _ in range(40):
        data = bytearray(rng.randbytes(rng.randint(1 * MIB, 6 * MIB)))
        write(bytes(data))
        for k in range(rng.randint(1, 3)):
            data[len(data) // 2 + k] ^= 0xFF
            write(bytes(data))
    # Unique files, some sharing a size with others.
    for _ in range(60):
        write(rng.randbytes(rng.randint(1 * MIB, 6 * MIB)))
    # Hard links: to a file with a copy elsewhere, and a lone file linked twice.
    paths = sorted(os.path.join(d, n) for d in folders for n in os.listdir(d))
    for n in range(20):
        os.link(rng.choice(paths), os.path.join(rng.choice(folders), f"hard{n}.bin"))
    lone = write(rng.randbytes(3 * MIB + 7))
    os.link(lone, os.path.join(rng.choice(folders), "lone-link.bin"))


def make_look_alikes(root: str, count: int) -> None:
    """COUNT files of 1 MiB that agree in their first and last 16 KiB and differ in the middle."""
    rng = random.Random(29)
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    data = bytearray(rng.randbytes(MIB))
    for n in range(count):
        data[MIB // 2] = n & 0xFF
        data[MIB // 2 + 1] = n >> 8
        with open(os.path.join(root, f"look{n:04d}.bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--dupes":
        make_dupes(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "--look-alikes":
        make_look_alikes(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 3 and not sys.argv[1].startswith("--"):
        make_tree(sys.argv[1])
        make_dupes(sys.argv[2])
    else:
        sys.exit(__doc__)
