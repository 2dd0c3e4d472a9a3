/*
 * Checks a sort of zero-terminated texts against std::stable_sort with strcmp, and a length
 * function against std::string's own sizes. Strings are first packed into one padded block, whose
 * pointers become the sort's items, each with its key. Since items hold bare pointers into that
 * block, it has to outlive them. One test feeds ten generated sets of texts, shuffled, through the
 * comparison; others cover text lengths and counts of nought and one.
 */
#include "text_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Texts laid out as the sort needs them: one block, each text at a
// multiple of TEXT_SORT_STEP and zero-padded to the next one.
struct PaddedTexts {
    // Owns the bytes that texts points into. Moving the struct keeps those pointers good, but a
    // copy's pointers would still lead into the original's block.
    std::vector<char> block;
    std::vector<const char*> texts;
};

PaddedTexts padded(const std::vector<std::string>& texts)
{
    PaddedTexts laid_out;
    // Offsets, not pointers, are gathered while the block grows, as growth may move its bytes;
    // pointers are taken only once it has its final size.
    std::vector<size_t> offsets;
    for (const std::string& text : texts) {
        offsets.push_back(laid_out.block.size());
        laid_out.block.insert(laid_out.block.end(), text.begin(), text.end());
        // Adds between one and TEXT_SORT_STEP zeros, so a terminator is there even when the length
        // is a multiple of the step. With a step of 8, 5 bytes would get 3 zeros and 8 bytes would
        // get 8.
        laid_out.block.resize(laid_out.block.size() + TEXT_SORT_STEP - text.size() % TEXT_SORT_STEP, '\0');
    }
    for (size_t offset : offsets)
        laid_out.texts.push_back(laid_out.block.data() + offset);
    return laid_out;
}

TEST(TextPaddedLength, FindsTheEndInAnyByteOfAStep)
{
    std::vector<std::string> texts;
    // Lengths from empty to three whole steps put the end at each position within a step. The fill
    // byte changes with the length: 0x81 for one byte, 0x82 for two.
    for (size_t length = 0; length <= 3 * TEXT_SORT_STEP; ++length)
        texts.push_back(std::string(length, static_cast<char>(0x80 + length)));
    texts.push_back(std::string(1000, 'x'));
    const PaddedTexts laid_out = padded(texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(text_padded_length(laid_out.texts[i]), texts[i].size()) << "text " << i;
}

// The sort against a stable comparison sort of the same texts: the same
// order, and among equal texts the order they came in (told apart by
// their addresses).
void expect_sorted_as_stable_sort(const std::vector<std::string>& texts)
{
    const PaddedTexts laid_out = padded(texts);
    std::vector<TextSortItem> items;
    for (const char* text : laid_out.texts)
        items.push_back(TextSortItem{text_sort_key(text), text});
    std::vector<TextSortItem> expected = items;
    // strcmp compares bytes as unsigned, so 0x80 and above come after ASCII whether or not char is
    // signed.
    std::stable_sort(expected.begin(), expected.end(), [](const TextSortItem& a, const TextSortItem& b) {
        return std::strcmp(a.text, b.text) < 0;
    });
    std::vector<TextSortItem> scratch(items.size());
    text_sort(items.data(), scratch.data(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // Compares addresses, not contents, so two equal texts that swapped places fail here too.
        ASSERT_EQ(items[i].text, expected[i].text) << "at " << i << ": \"" << items[i].text << "\", expected \""
                                                   << expected[i].text << "\"";
    }
}

std::string random_text(std::mt19937* rng, const std::string& alphabet, size_t most)
{
    // Gives 1 to most characters, never an empty text; most and the alphabet's size must not be
    // zero, as both are divisors.
    std::string text(1 + (*rng)() % most, ' ');
    for (char& c : text)
        c = alphabet[(*rng)() % alphabet.size()];
    return text;
}

// Each row a kind of file: duplicates a plenty, groups far larger than the
// 32 that are sorted by insertion, texts that tie for many steps, texts
// that end where others go on, and texts that part one by one, which the
// sort merges.
TEST(TextSort, SortsAsAStableComparisonSortDoes)
{
    std::mt19937 rng(20261225);
    const std::string letters = "ab";
    const std::string every_byte = [] {
        std::string bytes;
        // Starts at 1 because a zero byte would end the text early.
        for (int b = 1; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }();
    struct Row {
        const char* name;
        std::vector<std::string> texts;
    };
    std::vector<Row> rows(10);
    rows[0].name = "two letters, up to 12 bytes: many ties";
    rows[1].name = "every byte, up to 40 bytes";
    rows[2].name = "a shared prefix of 100 bytes, then two letters";
    rows[3].name = "prefixes of each other, each thrice";
    rows[4].name = "few distinct texts of 8, 16 and 24 bytes";
    rows[5].name = "staircase: i times b then a, each twice";
    rows[6].name = "staircases of 64 behind prefixes of their own";
    rows[7].name = "long texts each many times, among others";
    rows[8].name = "groups of 20 that share 150 bytes, then two letters";
    rows[9].name = "a shared prefix of 1000 bytes, then every byte";
    for (int i = 0; i < 3000; ++i) {
        rows[0].texts.push_back(random_text(&rng, letters, 12));
        rows[1].texts.push_back(random_text(&rng, every_byte, 40));
        rows[2].texts.push_back(std::string(100, 'p') + random_text(&rng, letters, 6));
        // Three lengths and four letters make just 12 distinct texts, so 3000 draws repeat each
        // about 250 times.
        rows[4].texts.push_back(std::string(8 * (1 + rng() % 3), static_cast<char>('a' + rng() % 4)));
        rows[9].texts.push_back(std::string(1000, 'p') + random_text(&rng, every_byte, 3));
    }
    // Lengths run from 0 to 199, so empty texts can occur here.
    for (int i = 0; i < 300; ++i)
        rows[3].texts.insert(rows[3].texts.end(), 3, std::string(static_cast<size_t>(rng() % 200), 'q'));
    // Gives "a", "ba", "bba" and so on: at byte i the text with i b's has its a where all longer
    // ones still have b, so one pair leaves the group at each byte.
    for (size_t i = 0; i < 600; ++i)
        rows[5].texts.insert(rows[5].texts.end(), 2, std::string(i, 'b') + "a");
    for (int group = 0; group < 40; ++group) {
        const std::string prefix = random_text(&rng, letters, 10);
        for (size_t i = 0; i < 64; ++i)
            rows[6].texts.push_back(prefix + std::string(i, 'b') + "a");
    }
    // These differ only from byte 299 on, by ending or by the m, so a sort must go through the
    // whole shared run to order them.
    const std::vector<std::string> long_texts = {std::string(300, 'l'), std::string(299, 'l'),
                                                 std::string(300, 'l') + "m", std::string(303, 'l')};
    for (int i = 0; i < 2000; ++i)
        rows[7].texts.push_back(rng() % 4 == 0 ? random_text(&rng, letters, 400) : long_texts[rng() % 4]);
    for (int group = 0; group < 50; ++group) {
        const std::string shared = random_text(&rng, letters, 4) + std::string(150, 's');
        for (int i = 0; i < 20; ++i)
            rows[8].texts.push_back(shared + random_text(&rng, letters, 3));
    }
    for (Row& row : rows) {
        // Shuffling scatters the duplicates and undoes the order in which the loops built the
        // texts.
        std::shuffle(row.texts.begin(), row.texts.end(), rng);
        SCOPED_TRACE(row.name);
        expect_sorted_as_stable_sort(row.texts);
    }
}

TEST(TextSort, NoItemsAndOneItem)
{
    // With a count of zero, neither pointer may be followed.
    text_sort(nullptr, nullptr, 0);
    const PaddedTexts laid_out = padded({"only"});
    TextSortItem item = {text_sort_key(laid_out.texts[0]), laid_out.texts[0]};
    TextSortItem scratch;
    text_sort(&item, &scratch, 1);
    EXPECT_EQ(item.text, laid_out.texts[0]);
}

}  // namespace
