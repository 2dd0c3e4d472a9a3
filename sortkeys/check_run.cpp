#include "check_run.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "alloc_site.h"
#include "line_scanner.h"

namespace {

constexpr std::size_t FIRST_ROOM = 256;

// CheckRecord: a record of the file with its line number.
struct CheckRecord {
    char* bytes;
    std::size_t length;
    std::size_t room;
    uint64_t line;
};

// check_record_append: add `length` bytes; false when no memory can be had.
bool check_record_append(CheckRecord* record, const char* bytes, std::size_t length)
{
    if (length > record->room - record->length) {
        std::size_t room = record->room == 0 ? FIRST_ROOM : record->room;
        while (room - record->length < length) {
            if (room > SIZE_MAX / 2)
                return false;
            room *= 2;
        }
        char* grown = alloc_site_refused(ALLOC_SITE_CHECK) ? nullptr
                                                           : static_cast<char*>(std::realloc(record->bytes, room));
        if (grown == nullptr)
            return false;
        record->bytes = grown;
        record->room = room;
    }
    if (length > 0)
        std::memcpy(record->bytes + record->length, bytes, length);
    record->length += length;
    return true;
}

// check_record_compare: the order of two records, by their bytes, unsigned;
// a record that ends first is the smaller, as in the sort.
int check_record_compare(const CheckRecord* a, const CheckRecord* b)
{
    const std::size_t shorter = a->length < b->length ? a->length : b->length;
    const int order = shorter == 0 ? 0 : std::memcmp(a->bytes, b->bytes, shorter);
    if (order != 0)
        return order;
    return a->length < b->length ? -1 : (a->length > b->length ? 1 : 0);
}

}  // namespace

int sortkeys_check(std::FILE* in, const MessageName* name, bool strict, std::FILE* out)
{
    LineScanner scanner;
    line_scanner_start(&scanner, in);
    CheckRecord records[2] = {};
    CheckRecord* previous = &records[0];
    CheckRecord* current = &records[1];
    bool started = false;
    bool stored = true;
    int order = 1;
    LinePiece piece;
    while (line_scanner_next(&scanner, &piece)) {
        if (piece.first) {
            current->length = 0;
            current->line = piece.line;
        }
        stored = check_record_append(current, piece.bytes, piece.length);
        if (!stored)
            break;
        if (!piece.last)
            continue;
        if (started && ((order = check_record_compare(current, previous)) < 0 || (strict && order == 0)))
            break;
        std::swap(previous, current);
        started = true;
    }
    const bool found = stored && (order < 0 || (strict && order == 0));
    if (found)
        message_finding_print(out, current->line, name, order < 0 ? MESSAGE_DISORDER : MESSAGE_REPEAT, previous->line,
                              current->bytes, current->length);
    // Out of memory, the rest is read: a read error or a UTF-16 file is what the user can mend.
    while (!stored && line_scanner_next(&scanner, &piece)) {
    }
    const char* failure = nullptr;
    if (!found && scanner.ended == LINE_SCAN_READ_ERROR)
        failure = MESSAGE_READ_ERROR;
    else if (!found && scanner.ended == LINE_SCAN_UTF16)
        failure = MESSAGE_UTF16;
    else if (!stored)
        failure = MESSAGE_CHECK_OUT_OF_MEMORY;
    if (failure != nullptr)
        message_print(out, failure, name);
    std::free(records[0].bytes);
    std::free(records[1].bytes);
    return found || failure != nullptr ? 1 : 0;
}
