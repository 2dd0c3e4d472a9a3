#include "list_output.h"

#include <cstring>

#include "byte_step.h"
#include "prefetch.h"
#include "record_buffer.h"

namespace {

constexpr std::size_t PRINT_BUFFER_SIZE = 1 << 16;
constexpr int32_t PRINT_PREFETCH_DISTANCE = 16;

// PrintBuffer: the list on its way out, handed to the stream a whole
// buffer at a time: one fwrite a record costs a call and a lock each, and
// a one-byte fwrite becomes an fputc, which Wine 8 writes out at once.
struct PrintBuffer {
    char bytes[PRINT_BUFFER_SIZE];
    std::size_t used;
    std::FILE* out;
};

void print_bytes(PrintBuffer* print, const char* bytes, std::size_t length)
{
    while (length > 0) {
        if (print->used == PRINT_BUFFER_SIZE) {
            std::fwrite(print->bytes, 1, print->used, print->out);
            print->used = 0;
        }
        const std::size_t room = PRINT_BUFFER_SIZE - print->used;
        const std::size_t step = length < room ? length : room;
        std::memcpy(print->bytes + print->used, bytes, step);
        print->used += step;
        bytes += step;
        length -= step;
    }
}

// slot_copy: copy the one slot of the record at `text` to `to`, a word at
// a time, and return the record's length. Its text holds no zero and is
// followed by zeros alone, so the length is the slot's less its zeros,
// counted on the way with no branch that a text's length could mispredict.
std::size_t slot_copy(char* to, const char* text)
{
    ScanWord zeros_per_byte = 0;
    for (std::size_t at = 0; at < RECORD_SLOT_SIZE; at += sizeof(ScanWord)) {
        const ScanWord word = scan_word_load(text + at);
        scan_word_store(to + at, word);
        zeros_per_byte += byte_step_zeros(word) >> 7;
    }
    const ScanWord summed = static_cast<ScanWord>(zeros_per_byte * BYTE_STEP_ONES<ScanWord>);
    const ScanWord zeros = summed >> (8 * (sizeof(ScanWord) - 1));
    return RECORD_SLOT_SIZE - static_cast<std::size_t>(zeros);
}

}  // namespace

void list_print(const char* const* texts, int32_t count, bool unique, std::FILE* out)
{
    const char* line_end = list_output_prepare(out);
    const std::size_t line_end_length = std::strlen(line_end);
    PrintBuffer print;
    print.used = 0;
    print.out = out;
    for (int32_t i = 0; i < count; ++i) {
        // The texts come in sorted order, scattered over the record buffer:
        // asking for one a few records ahead hides the wait for memory.
        if (count - i > PRINT_PREFETCH_DISTANCE)
            PREFETCH_HINT(texts[i + PRINT_PREFETCH_DISTANCE]);
        const char* text = texts[i];
        // A record of one slot goes in as the whole slot, with no call;
        // what follows writes over its zeros.
        const bool whole_slot = text[RECORD_SLOT_SIZE - 1] == '\0' &&
                                PRINT_BUFFER_SIZE - print.used >= RECORD_SLOT_SIZE + line_end_length;
        const std::size_t length = whole_slot ? slot_copy(print.bytes + print.used, text) : record_length(text);
        if (length == 0 || (unique && i > 0 && std::strcmp(text, texts[i - 1]) == 0))
            continue;
        if (whole_slot) {
            for (std::size_t at = 0; at < line_end_length; ++at)
                print.bytes[print.used + length + at] = line_end[at];
            print.used += length + line_end_length;
        } else {
            print_bytes(&print, text, length);
            print_bytes(&print, line_end, line_end_length);
        }
    }
    std::fwrite(print.bytes, 1, print.used, out);
}
