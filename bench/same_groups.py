# Compares two lists of duplicate groups (paths, one per line, a blank line between groups) as
# sets of files; a file is its device and inode, so which of two hard links a tool names does
# not matter.
import os
import sys


def groups(path):
    out, cur = set(), []
    for line in open(path, encoding="utf-8", errors="surrogateescape").read().split("\n") + [""]:
        if line:
            cur.append(line)
        elif cur:
            out.add(frozenset(cur))
            cur = []
    return out


def by_inode(gs):
    return {frozenset((os.stat(p).st_dev, os.stat(p).st_ino) for p in g) for g in gs}


ours, peer = groups(sys.argv[1]), groups(sys.argv[2])
print(f"groups: ours {len(ours)}, jdupes {len(peer)}; same paths: {ours == peer}; "
      f"same files (by inode): {by_inode(ours) == by_inode(peer)}")
