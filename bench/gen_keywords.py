#!/usr/bin/env python3
"""Write keywords files for the sortkeys benchmark.

Each file holds keyword-like tokens of 3 to 20 bytes, one per line, with
about 5% comment lines and 5% empty lines among them. The keywords come in
one of these orders:

  random       in no order
  sorted       ascending; reverse: descending; equal: one keyword repeated
  moved        sorted, then 1% of them moved to random places
  appended     sorted, then 1% more in random order at the end
  prefix       sorted, every keyword after the same 200 bytes
  alternating  two runs taking turns: the lower half of the sorted keywords
               and the upper half, one from each in turn
  few          100 distinct keywords, each line one of them at random
  reverse-joined    two reverse-sorted lists of half the keywords each, one
                    after the other, as `copy /b a.txt+b.txt` joins them
  reverse-appended  descending, then 1% more in random order at the end
  sawtooth     one sorted block of 1,000 keywords, again and again

Some kinds hold nothing but keywords: long, lines of 1 MiB of letters and
digits each, and fixed24, random keywords of 23 letters and digits (24
bytes a line), for the largest files; and texts that a sort which looks at
a byte at a time finds hard, each line in random order:

  staircase     "b" repeated i times, then "a", for i from 1 to the lines:
                every byte splits off one line from all the longer ones
  stair-groups  groups of 64 lines behind an 8-byte prefix of their own,
                "b" repeated 0 to 63 times then "a" after it: each byte
                after the prefix splits off one line of its group
  long-equal    one text of 4,000 letters and digits on every line
  long-prefix   4,000 letters and digits, the same on every line, then a
                keyword

The same seed always gives the same bytes.

  gen_keywords.py --order random --lines 10000 --seed 1 -o random-10000.txt
  gen_keywords.py --order long --lines 80 -o long-80.txt
"""

import argparse
import os
import random
import sys

ORDERS = ("random", "sorted", "reverse", "equal", "moved", "appended", "prefix", "alternating", "few",
          "reverse-joined", "reverse-appended", "sawtooth")
# The kinds of keywords only, made a chunk of lines at a time.
CONTENTS = ("long", "fixed24", "staircase", "stair-groups", "long-equal", "long-prefix")
LONG_LINE_BYTES = 1 << 20
FIXED_KEYWORD_BYTES = 23
FEW_DISTINCT = 100
SAWTOOTH_BLOCK = 1000
SHUFFLED_SHARE = 0.01  # of the keywords: moved, or appended at the end
PREFIX_BYTES = 200
STAIR_GROUP_LINES = 64
STAIR_GROUP_PREFIX_BYTES = 8
LONG_TEXT_BYTES = 4000
COMMENT_SHARE = 0.05
EMPTY_SHARE = 0.05
DEFAULT_SEED = 20261222

FIRST = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
REST = FIRST + "0123456789"


def keyword(rng):
    """One identifier-like token of 3 to 20 bytes, now and then dotted."""
    length = rng.randint(3, 20)
    chars = [rng.choice(FIRST)] + [rng.choice(REST) for _ in range(length - 1)]
    if length >= 7 and rng.random() < 0.1:
        chars[rng.randint(2, length - 3)] = "."
    return "".join(chars)


def comment(rng):
    return "# " + " ".join(keyword(rng) for _ in range(rng.randint(1, 4)))


def byte_order(word):
    """The sort key of LC_ALL=C sort and sortkeys: the bytes with the line
    feed, so "abc" comes before "abc.d"."""
    return (word + "\n").encode()


def keywords_file_lines(order, lines, seed):
    """The lines of one file, without their line feeds."""
    rng = random.Random(f"{seed}:{order}:{lines}")
    kinds = []
    for _ in range(lines):
        draw = rng.random()
        kinds.append("#" if draw < COMMENT_SHARE else "" if draw < COMMENT_SHARE + EMPTY_SHARE else "k")
    wanted = kinds.count("k")
    if order == "equal":
        words = [keyword(rng)] * wanted
    elif order == "few":
        pool = [keyword(rng) for _ in range(FEW_DISTINCT)]
        words = [rng.choice(pool) for _ in range(wanted)]
    elif order == "sawtooth":
        block = sorted((keyword(rng) for _ in range(min(SAWTOOTH_BLOCK, wanted))), key=byte_order)
        words = [block[i % len(block)] for i in range(wanted)]
    elif order == "reverse-joined":
        half = wanted // 2
        words = [keyword(rng) for _ in range(wanted)]
        words = (sorted(words[:half], key=byte_order, reverse=True)
                 + sorted(words[half:], key=byte_order, reverse=True))
    elif order == "alternating":
        ordered = sorted((keyword(rng) for _ in range(wanted)), key=byte_order)
        low, high = ordered[:(wanted + 1) // 2], ordered[(wanted + 1) // 2:]
        words = [(low if i % 2 == 0 else high)[i // 2] for i in range(wanted)]
    else:
        words = [keyword(rng) for _ in range(wanted)]
        if order == "prefix":
            prefix = "".join(rng.choice(REST) for _ in range(PREFIX_BYTES))
            words = [prefix + w for w in words]
        if order != "random":
            words.sort(key=byte_order, reverse=order.startswith("reverse"))
        shuffled = int(wanted * SHUFFLED_SHARE)
        if order == "moved":
            for _ in range(shuffled):
                words.insert(rng.randrange(wanted), words.pop(rng.randrange(wanted)))
        elif order in ("appended", "reverse-appended"):
            words[wanted - shuffled:] = [keyword(rng) for _ in range(shuffled)]
    result = []
    next_word = iter(words)
    for kind in kinds:
        if kind == "k":
            result.append(next(next_word))
        elif kind == "#":
            result.append(comment(rng))
        else:
            result.append("")
    return result


# Random bytes mapped onto letters, digits and "_": a 1 MiB line is made
# at once rather than letter by letter.
LONG_LINE_TABLE = bytes(REST[b % len(REST)].encode()[0] for b in range(256))


def letters(rng, count):
    """`count` random letters, digits and "_", as bytes."""
    return rng.randbytes(count).translate(LONG_LINE_TABLE)


def long_lines(lines, seed):
    """Lines of LONG_LINE_BYTES each, their line feeds included."""
    rng = random.Random(f"{seed}:long:{lines}")
    for _ in range(lines):
        yield letters(rng, LONG_LINE_BYTES) + b"\n"


FIXED_CHUNK_LINES = 100_000


def fixed_lines(lines, seed):
    """Chunks of random keywords of FIXED_KEYWORD_BYTES letters and digits,
    each with its line feed: made a chunk at a time, as a file of them may
    hold tens of millions."""
    rng = random.Random(f"{seed}:fixed24:{lines}")
    width = FIXED_KEYWORD_BYTES
    for start in range(0, lines, FIXED_CHUNK_LINES):
        count = min(FIXED_CHUNK_LINES, lines - start)
        chunk = letters(rng, count * width)
        yield b"".join(chunk[i:i + width] + b"\n" for i in range(0, count * width, width))


# The texts of the hard contents are made a line at a time, in random
# order: 40,000 staircase lines are 800 MB.
def staircase_lines(lines, seed):
    rng = random.Random(f"{seed}:staircase:{lines}")
    steps = list(range(1, lines + 1))
    rng.shuffle(steps)
    for i in steps:
        yield b"b" * i + b"a\n"


def stair_group_lines(lines, seed):
    rng = random.Random(f"{seed}:stair-groups:{lines}")
    groups = -(-lines // STAIR_GROUP_LINES)
    # Distinct prefixes of one length: no group's lines fall among another's.
    prefixes = set()
    while len(prefixes) < groups:
        prefixes.add(letters(rng, STAIR_GROUP_PREFIX_BYTES))
    texts = [prefix + b"b" * j + b"a\n" for prefix in sorted(prefixes) for j in range(STAIR_GROUP_LINES)][:lines]
    rng.shuffle(texts)
    return texts


def long_equal_lines(lines, seed):
    rng = random.Random(f"{seed}:long-equal:{lines}")
    line = letters(rng, LONG_TEXT_BYTES) + b"\n"
    for _ in range(lines):
        yield line


def long_prefix_lines(lines, seed):
    rng = random.Random(f"{seed}:long-prefix:{lines}")
    prefix = letters(rng, LONG_TEXT_BYTES)
    for _ in range(lines):
        yield prefix + keyword(rng).encode() + b"\n"


CONTENT_LINES = {"long": long_lines, "fixed24": fixed_lines, "staircase": staircase_lines,
                 "stair-groups": stair_group_lines, "long-equal": long_equal_lines, "long-prefix": long_prefix_lines}


def write_keywords_file(path, order, lines, seed):
    if order in CONTENTS:
        with open(path, "wb") as out:
            out.writelines(CONTENT_LINES[order](lines, seed))
        return
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for line in keywords_file_lines(order, lines, seed):
            out.write(line + "\n")


def file_name(order, lines):
    return f"{order}-{lines}.txt"


def write_files(directory, seed, files):
    """Write the files (order, lines) that are missing; return their paths.
    A directory written with another seed is emptied first."""
    os.makedirs(directory, exist_ok=True)
    stamp = os.path.join(directory, "seed")
    if not os.path.exists(stamp) or open(stamp).read().strip() != str(seed):
        for name in os.listdir(directory):
            if name.endswith(".txt"):
                os.remove(os.path.join(directory, name))
        with open(stamp, "w") as out:
            out.write(f"{seed}\n")
    paths = {}
    for order, lines in files:
        path = os.path.join(directory, file_name(order, lines))
        if not os.path.exists(path):
            write_keywords_file(path + ".part", order, lines, seed)
            os.replace(path + ".part", path)
        paths[(order, lines)] = path
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--order", choices=ORDERS + CONTENTS, default="random")
    parser.add_argument("--lines", type=int, default=10_000)
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED)
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    options = parser.parse_args()
    if options.output:
        write_keywords_file(options.output, options.order, options.lines, options.seed)
    elif options.order in CONTENTS:
        sys.stdout.buffer.writelines(CONTENT_LINES[options.order](options.lines, options.seed))
    else:
        for line in keywords_file_lines(options.order, options.lines, options.seed):
            sys.stdout.write(line + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
