#include "records_read.h"

#include "line_scanner.h"

ReadOutcome records_read(std::FILE* in, RecordBuffer* records)
{
    LineScanner scanner;
    line_scanner_start(&scanner, in);
    LinePiece piece;
    bool stored = record_buffer_start(records);
    while (stored && line_scanner_next(&scanner, &piece))
        stored = (!piece.first || record_open(records)) &&
                 record_append(records, piece.bytes, piece.length + (piece.fed ? 1 : 0));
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
