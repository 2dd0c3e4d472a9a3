#!/usr/bin/env python3
"""The orders of gen_keywords.py hold what their names say, seed for seed."""

import bisect
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_keywords  # noqa: E402

LINES = 20_000


def keywords(order, lines=LINES, seed=gen_keywords.DEFAULT_SEED):
    return [line for line in gen_keywords.keywords_file_lines(order, lines, seed)
            if line and not line.startswith("#")]


def out_of_place(words):
    """How many keywords a longest ascending run leaves out: those moved."""
    # Patience sorting: the length of the longest non-descending subsequence.
    tails = []
    for key in map(gen_keywords.byte_order, words):
        at = bisect.bisect_right(tails, key)
        tails[at:at + 1] = [key]
    return len(words) - len(tails)


def ascending(words):
    return sorted(words, key=gen_keywords.byte_order)


def sawtooth(words, block):
    """The same sorted block of distinct keywords, again and again."""
    first = words[:block]
    return (first == ascending(first) and len(set(first)) == block
            and all(words[i] == first[i % block] for i in range(len(words))))


def halves_descending(words):
    """Two descending runs of half the keywords each, not one."""
    half = len(words) // 2
    return (words[:half] == ascending(words[:half])[::-1] and words[half:] == ascending(words[half:])[::-1]
            and words != ascending(words)[::-1])


def alternating(words):
    """Every other keyword from the lower half of the sorted keywords, the
    rest from the upper half, each ascending."""
    low, high = words[0::2], words[1::2]
    return low == ascending(low) and high == ascending(high) and max(map(gen_keywords.byte_order, low)) < min(
        map(gen_keywords.byte_order, high))


class Orders(unittest.TestCase):
    def test_each_order_is_in_its_order(self):
        cases = [  # (order, check of its keywords)
            ("sorted", lambda w: w == ascending(w)),
            ("reverse", lambda w: w == ascending(w)[::-1] and w != ascending(w)),
            ("equal", lambda w: len(set(w)) == 1),
            ("prefix", lambda w: w == ascending(w) and len({x[:gen_keywords.PREFIX_BYTES] for x in w}) == 1
             and all(len(x) > gen_keywords.PREFIX_BYTES for x in w)),
            ("random", lambda w: out_of_place(w) > len(w) // 2),
            ("few", lambda w: len(set(w)) == gen_keywords.FEW_DISTINCT and out_of_place(w) > len(w) // 2),
            ("sawtooth", lambda w: sawtooth(w, gen_keywords.SAWTOOTH_BLOCK)),
            ("reverse-joined", lambda w: halves_descending(w)),
            ("alternating", lambda w: alternating(w)),
        ]
        for order, check in cases:
            with self.subTest(order=order):
                words = keywords(order)
                self.assertGreater(len(words), LINES * 0.85)
                self.assertTrue(check(words))

    def test_moved_and_appended_hold_one_percent_out_of_place(self):
        for order in ("moved", "appended", "reverse-appended"):
            with self.subTest(order=order):
                words = keywords(order)
                if order == "reverse-appended":
                    # Read backwards, the descending run ascends.
                    words.reverse()
                shuffled = int(len(words) * gen_keywords.SHUFFLED_SHARE)
                # A moved keyword can land where it still fits: a few less.
                self.assertIn(out_of_place(words), range(shuffled * 9 // 10, shuffled + 1))
        words = keywords("appended")
        head = words[:len(words) - int(len(words) * gen_keywords.SHUFFLED_SHARE)]
        self.assertEqual(head, ascending(head))
        words = keywords("reverse-appended")
        head = words[:len(words) - int(len(words) * gen_keywords.SHUFFLED_SHARE)]
        self.assertEqual(head, ascending(head)[::-1])

    def test_same_seed_same_lines_other_seed_other_lines(self):
        for order in gen_keywords.ORDERS:
            with self.subTest(order=order):
                first = gen_keywords.keywords_file_lines(order, 2_000, 7)
                self.assertEqual(first, gen_keywords.keywords_file_lines(order, 2_000, 7))
                self.assertNotEqual(first, gen_keywords.keywords_file_lines(order, 2_000, 8))


class FixedKeywords(unittest.TestCase):
    def test_fixed24_lines_are_24_bytes_of_letters_and_digits(self):
        data = b"".join(gen_keywords.fixed_lines(250_001, 3))
        lines = data.split(b"\n")
        self.assertEqual(lines.pop(), b"")
        self.assertEqual(len(lines), 250_001)
        self.assertEqual({len(line) for line in lines}, {gen_keywords.FIXED_KEYWORD_BYTES})
        self.assertLessEqual(set(data.replace(b"\n", b"")), set(gen_keywords.REST.encode()))
        self.assertGreater(len(set(lines)), 250_000 - 10)
        self.assertEqual(data, b"".join(gen_keywords.fixed_lines(250_001, 3)))


def content(order, lines, seed=gen_keywords.DEFAULT_SEED):
    """The lines of a content without their line feeds; each must have one."""
    data = b"".join(gen_keywords.CONTENT_LINES[order](lines, seed))
    assert data.endswith(b"\n")
    return data[:-1].split(b"\n")


def shuffled(lines):
    return lines != sorted(lines) and lines != sorted(lines, reverse=True)


def stair_groups(lines):
    """Groups of 64 behind a prefix of their own, b repeated 0 to 63 times
    then a after it, the last group cut short."""
    width = gen_keywords.STAIR_GROUP_PREFIX_BYTES
    groups = {}
    for line in lines:
        groups.setdefault(line[:width], []).append(line[width:])
    steps = [b"b" * j + b"a" for j in range(gen_keywords.STAIR_GROUP_LINES)]
    full = [g for g in groups.values() if sorted(g, key=len) == steps]
    return len(full) == len(groups) - 1 and len(groups) == -(-len(lines) // gen_keywords.STAIR_GROUP_LINES)


class Contents(unittest.TestCase):
    def test_each_content_holds_what_its_name_says(self):
        long = gen_keywords.LONG_TEXT_BYTES
        cases = [  # (content, lines, check of its lines)
            ("staircase", 300, lambda t: sorted(t) == [b"b" * i + b"a" for i in range(1, 301)] and shuffled(t)),
            ("stair-groups", 64 * 5 + 10, lambda t: stair_groups(t) and shuffled(t)),
            ("long-equal", 50, lambda t: len(set(t)) == 1 and len(t[0]) == long
             and set(t[0]) <= set(gen_keywords.REST.encode())),
            ("long-prefix", 300, lambda t: len({x[:long] for x in t}) == 1 and all(len(x) > long + 2 for x in t)
             and len(set(t)) > 290 and shuffled(t)),
        ]
        for order, lines, check in cases:
            with self.subTest(order=order):
                texts = content(order, lines)
                self.assertEqual(len(texts), lines)
                self.assertTrue(check(texts))
                self.assertEqual(texts, content(order, lines))
                self.assertNotEqual(texts, content(order, lines, seed=1))


if __name__ == "__main__":
    unittest.main()
