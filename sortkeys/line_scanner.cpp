#include "line_scanner.h"

#include <cstring>

#include "byte_step.h"

namespace {

// stop_find: where the first line feed, or NUL when `nul_too`, lies in the
// `length` bytes at `bytes`, or `length` when none does. It reads whole
// words, up to one less than a word past `length`: the chunk's zeros.
std::size_t stop_find(const char* bytes, std::size_t length, bool nul_too)
{
    constexpr ScanWord FEEDS = BYTE_STEP_ONES<ScanWord> * '\n';
    for (std::size_t at = 0; at < length; at += sizeof(ScanWord)) {
        const ScanWord word = scan_word_load(bytes + at);
        ScanWord marks = byte_step_zeros(static_cast<ScanWord>(word ^ FEEDS));
        if (nul_too)
            marks |= byte_step_zeros(word);
        if (marks != 0) {
            const std::size_t stop = at + byte_step_first(marks);
            return stop < length ? stop : length;
        }
    }
    return length;
}

bool utf16_marked(const char* text, std::size_t length)
{
    if (length < 2)
        return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    const unsigned char second = static_cast<unsigned char>(text[1]);
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

// chunk_read: the next chunk of the file; false when the file has no more.
// A short read is the end of the file or a read error: nothing is asked of
// the stream after it.
bool chunk_read(LineScanner* scanner)
{
    if (scanner->ended != LINE_SCAN_GOING)
        return false;
    const std::size_t got = std::fread(scanner->bytes, 1, LINE_SCANNER_CHUNK_SIZE, scanner->in);
    scanner->start = 0;
    scanner->end = got;
    std::memset(scanner->bytes + got, '\0', LINE_PIECE_READ_AHEAD);
    if (!scanner->read_once && utf16_marked(scanner->bytes, got)) {
        scanner->end = 0;
        scanner->ended = LINE_SCAN_UTF16;
        return false;
    }
    scanner->read_once = true;
    if (got < LINE_SCANNER_CHUNK_SIZE)
        scanner->ended = std::ferror(scanner->in) ? LINE_SCAN_READ_ERROR : LINE_SCAN_COMPLETE;
    return got > 0;
}

}  // namespace

void line_scanner_start(LineScanner* scanner, std::FILE* in)
{
    scanner->in = in;
    scanner->start = 0;
    scanner->end = 0;
    scanner->line = 0;
    scanner->at_line_start = true;
    scanner->in_keyword = false;
    scanner->cut = false;
    scanner->dropping = false;
    scanner->read_once = false;
    scanner->ended = LINE_SCAN_GOING;
}

// Only a line's first byte judges it, however many chunks the line spans; a
// NUL ends what is kept of a keyword line, and the rest of it, its line feed
// included, is passed over.
bool line_scanner_next(LineScanner* scanner, LinePiece* piece)
{
    for (;;) {
        if (scanner->start == scanner->end && !chunk_read(scanner)) {
            // The last line, without a line feed; cut short by a read
            // error, it is no line.
            if (!scanner->in_keyword || scanner->ended == LINE_SCAN_READ_ERROR)
                return false;
            scanner->in_keyword = false;
            scanner->cut = false;
            *piece = LinePiece{scanner->bytes + scanner->end, 0, scanner->line, false, true};
            return true;
        }
        const char* from = scanner->bytes + scanner->start;
        const std::size_t available = scanner->end - scanner->start;
        bool first = false;
        if (scanner->at_line_start) {
            scanner->at_line_start = false;
            ++scanner->line;
            scanner->dropping = from[0] == '#' || from[0] == '\n';
            scanner->in_keyword = !scanner->dropping;
            first = scanner->in_keyword;
        }
        if (scanner->dropping || scanner->cut) {
            const std::size_t feed = stop_find(from, available, false);
            if (feed == available) {
                scanner->start = scanner->end;
                continue;
            }
            scanner->start += feed + 1;
            scanner->at_line_start = true;
            if (scanner->dropping) {
                scanner->dropping = false;
                continue;
            }
            scanner->cut = false;
            scanner->in_keyword = false;
            *piece = LinePiece{from + feed, 0, scanner->line, false, true};
            return true;
        }
        const std::size_t stop = stop_find(from, available, true);
        *piece = LinePiece{from, stop, scanner->line, first, false};
        if (stop == available) {
            scanner->start = scanner->end;
        } else if (from[stop] == '\n') {
            scanner->start += stop + 1;
            scanner->at_line_start = true;
            scanner->in_keyword = false;
            piece->last = true;
        } else {
            scanner->start += stop + 1;
            scanner->cut = true;
        }
        return true;
    }
}
