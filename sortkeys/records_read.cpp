/*
 * Feeds pieces of lines from the scanner into the record buffer, then turns the way the scan ended
 * into an outcome.
 */
#include "records_read.h"

#include "line_scanner.h"

static_assert(LINE_PIECE_READ_AHEAD >= RECORD_SLOT_SIZE, "a short line is copied as a whole slot");

ReadOutcome records_read(std::FILE* in, RecordBuffer* records)
{
    LineScanner scanner;
    line_scanner_start(&scanner, in);
    LinePiece piece;
    bool stored = record_buffer_start(records);
    while (stored && line_scanner_next(&scanner, &piece)) {
        // A 63-byte line still leaves its slot a closing zero; one of 64 bytes goes through open
        // and append, and takes two slots.
        if (piece.first && piece.last && piece.length < RECORD_SLOT_SIZE)
            stored = record_add_short(records, piece.bytes, piece.length);
        else
            stored = (!piece.first || record_open(records)) && record_append(records, piece.bytes, piece.length);
    }
    while (line_scanner_next(&scanner, &piece)) {
    }
    if (scanner.ended == LINE_SCAN_READ_ERROR)
        return READ_ERROR;
    if (scanner.ended == LINE_SCAN_UTF16)
        return READ_UTF16;
    if (!stored)
        return READ_OUT_OF_MEMORY;
    record_buffer_trim(records);
    return READ_COMPLETE;
}
