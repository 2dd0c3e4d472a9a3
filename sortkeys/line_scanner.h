// The keyword lines of a keywords file, read from its text-mode stream a
// chunk at a time: comment lines and empty lines are passed over, and each
// other line is handed out in pieces, as much of it as one chunk holds.
#ifndef SORTKEYS_LINE_SCANNER_H
#define SORTKEYS_LINE_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A call per chunk, where a line read costs a call per line, and in msvcrt a
// lock per line and a call per byte.
constexpr std::size_t LINE_SCANNER_CHUNK_SIZE = 1 << 16;

// A piece's bytes may be read this far from its start, whatever its
// length: past the chunk's end lie zeros. A short line is then copied and
// scanned in whole steps.
constexpr std::size_t LINE_PIECE_READ_AHEAD = 64;

// How the scan ended: at the end of the file, at a read error, or at once,
// as the file begins with a UTF-16 byte-order mark. Read as bytes, such a
// file would lose every keyword to the NUL in each character.
enum LineScanEnd { LINE_SCAN_GOING, LINE_SCAN_COMPLETE, LINE_SCAN_READ_ERROR, LINE_SCAN_UTF16 };

struct LineScanner {
    std::FILE* in;
    std::size_t start;  // the first byte not yet scanned
    std::size_t end;    // the end of what was read
    uint64_t line;      // the number of the line the scan is in, 1-based
    bool at_line_start;
    bool in_keyword;    // within a keyword line whose last piece is still to come
    bool cut;           // within a keyword line, after a NUL: the rest is passed over
    bool dropping;      // within a comment or empty line
    bool read_once;     // the first chunk, which the UTF-16 check judges, is read
    LineScanEnd ended;
    char bytes[LINE_SCANNER_CHUNK_SIZE + LINE_PIECE_READ_AHEAD];
};

// LinePiece: the next bytes of a keyword line, those before any NUL in it.
struct LinePiece {
    const char* bytes;
    std::size_t length;
    uint64_t line;  // the line's number as an editor counts: every line, 1-based
    bool first;     // the first piece of its line
    bool last;      // the line ends with this piece
};

void line_scanner_start(LineScanner* scanner, std::FILE* in);

// line_scanner_next: the next piece of a keyword line; false when none is
// left, and scanner->ended then says why. A line is whole only with its
// last piece: a read error may come before it.
bool line_scanner_next(LineScanner* scanner, LinePiece* piece);

#endif
