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


class Orders(unittest.TestCase):
    def test_each_order_is_in_its_order(self):
        ascending = lambda words: sorted(words, key=gen_keywords.byte_order)  # noqa: E731
        cases = [  # (order, check of its keywords)
            ("sorted", lambda w: w == ascending(w)),
            ("reverse", lambda w: w == ascending(w)[::-1] and w != ascending(w)),
            ("equal", lambda w: len(set(w)) == 1),
            ("prefix", lambda w: w == ascending(w) and len({x[:gen_keywords.PREFIX_BYTES] for x in w}) == 1
             and all(len(x) > gen_keywords.PREFIX_BYTES for x in w)),
            ("random", lambda w: out_of_place(w) > len(w) // 2),
        ]
        for order, check in cases:
            with self.subTest(order=order):
                words = keywords(order)
                self.assertGreater(len(words), LINES * 0.85)
                self.assertTrue(check(words))

    def test_moved_and_appended_hold_one_percent_out_of_place(self):
        for order in ("moved", "appended"):
            with self.subTest(order=order):
                words = keywords(order)
                shuffled = int(len(words) * gen_keywords.SHUFFLED_SHARE)
                # A moved keyword can land where it still fits: a few less.
                self.assertIn(out_of_place(words), range(shuffled * 9 // 10, shuffled + 1))
        words = keywords("appended")
        head = words[:len(words) - int(len(words) * gen_keywords.SHUFFLED_SHARE)]
        self.assertEqual(head, sorted(head, key=gen_keywords.byte_order))

    def test_same_seed_same_lines_other_seed_other_lines(self):
        for order in gen_keywords.ORDERS:
            with self.subTest(order=order):
                first = gen_keywords.keywords_file_lines(order, 2_000, 7)
                self.assertEqual(first, gen_keywords.keywords_file_lines(order, 2_000, 7))
                self.assertNotEqual(first, gen_keywords.keywords_file_lines(order, 2_000, 8))


if __name__ == "__main__":
    unittest.main()
