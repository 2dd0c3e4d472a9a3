#include "sort_run.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "byte_step.h"
#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "list_output.h"
#include "memory_hint.h"
#include "prefetch.h"
#include "record_block.h"
#include "text_sort.h"

namespace {

constexpr std::size_t LINE_BUFFER_SIZE = 256;
constexpr std::size_t READ_CHUNK_SIZE = 1 << 16;
constexpr std::size_t RECORD_SLOT_SIZE = 64;
constexpr int32_t PRINT_PREFETCH_DISTANCE = 16;
constexpr std::size_t PRINT_BUFFER_SIZE = 1 << 16;

// Records lie one after another in 64-byte slots of one block; a record
// longer than 63 bytes spans as many consecutive slots as it needs. After
// its NUL a record holds zeros up to a multiple of TEXT_SORT_STEP bytes,
// which the sort reads whole. As the run sees it, the block is always
// exactly as large as the slots in use (at least one).
struct RecordBuffer {
    RecordBlock block;
    std::size_t used_slots;
    int32_t count;
};

enum class ReadOutcome { complete, read_error, out_of_memory, utf16 };

std::size_t slots_for_text(std::size_t length)
{
    return (length + 1 + RECORD_SLOT_SIZE - 1) / RECORD_SLOT_SIZE;
}

// record_buffer_resize: make the block exactly `slots` slots.
bool record_buffer_resize(RecordBuffer* records, std::size_t slots)
{
    return slots <= SIZE_MAX / RECORD_SLOT_SIZE && record_block_resize(&records->block, slots * RECORD_SLOT_SIZE);
}

// record_append: add `length` bytes to the open record that starts at slot
// `start` and already holds `held` bytes, and keep it NUL-terminated and
// padded.
bool record_append(RecordBuffer* records, std::size_t start, std::size_t held, const char* bytes,
                   std::size_t length)
{
    if (length > SIZE_MAX - TEXT_SORT_STEP - held)
        return false;
    const std::size_t end_slot = start + slots_for_text(held + length);
    if (end_slot < start)
        return false;
    if (end_slot * RECORD_SLOT_SIZE > records->block.size && !record_buffer_resize(records, end_slot))
        return false;
    char* text = records->block.base + start * RECORD_SLOT_SIZE;
    std::memcpy(text + held, bytes, length);
    const std::size_t end = held + length;
    std::memset(text + end, '\0', TEXT_SORT_STEP - end % TEXT_SORT_STEP);
    records->used_slots = end_slot;
    return true;
}

// The file comes through its text-mode stream, which translates line ends
// below this, a chunk of READ_CHUNK_SIZE bytes at a time; line_read cuts
// the chunks into the pieces that one read into a line buffer of
// LINE_BUFFER_SIZE bytes takes. A call per chunk, where a line read costs
// a call per line, and in msvcrt a lock per line and a call per byte.
struct ChunkedInput {
    std::FILE* in;
    std::size_t start;  // the first byte not yet delivered
    std::size_t end;    // the end of what was read
    bool ended;         // the stream has no more: its end, or a read error
    char bytes[READ_CHUNK_SIZE];
};

// line_stop_find: where the first line feed or NUL lies in the `length`
// bytes at `bytes`, or `length` when neither does.
std::size_t line_stop_find(const char* bytes, std::size_t length)
{
    std::size_t at = 0;
    for (; length - at >= sizeof(uint64_t); at += sizeof(uint64_t)) {
        const uint64_t step = byte_step_load(bytes + at);
        if (byte_step_holds_zero(step) || byte_step_holds(step, '\n'))
            break;
    }
    for (; at < length; ++at)
        if (bytes[at] == '\n' || bytes[at] == '\0')
            break;
    return at;
}

// line_read: the next piece of the file: through its next line feed, but
// at most LINE_BUFFER_SIZE - 1 bytes, or what is left at the end. Returns
// its length, 0 when nothing is left, and points *piece at it until the
// next call; *kept is how much of it comes before a NUL (all of it when it
// holds none).
std::size_t line_read(ChunkedInput* input, const char** piece, std::size_t* kept)
{
    constexpr std::size_t MOST = LINE_BUFFER_SIZE - 1;
    if (input->end - input->start < MOST && !input->ended) {
        const std::size_t left = input->end - input->start;
        std::memmove(input->bytes, input->bytes + input->start, left);
        const std::size_t wanted = READ_CHUNK_SIZE - left;
        const std::size_t got = std::fread(input->bytes + left, 1, wanted, input->in);
        input->start = 0;
        input->end = left + got;
        input->ended = got < wanted;
    }
    const std::size_t available = input->end - input->start;
    const std::size_t span = available < MOST ? available : MOST;
    const char* from = input->bytes + input->start;
    const std::size_t stop = line_stop_find(from, span);
    std::size_t length = stop < span ? stop + 1 : span;
    *kept = length;
    if (stop < span && from[stop] == '\0') {
        // Rare: the piece still runs through the line feed after the NUL.
        const char* feed = static_cast<const char*>(std::memchr(from + stop, '\n', span - stop));
        length = feed == nullptr ? span : static_cast<std::size_t>(feed - from) + 1;
        *kept = stop;
    }
    input->start += length;
    *piece = from;
    return length;
}

// utf16_marked: whether the text begins with a UTF-16 byte-order mark. Read
// as bytes, such a file would lose every keyword to the NUL in each
// character, so it is refused instead.
bool utf16_marked(const char* text, std::size_t length)
{
    if (length < 2)
        return false;
    const unsigned char first = static_cast<unsigned char>(text[0]);
    const unsigned char second = static_cast<unsigned char>(text[1]);
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

// records_read: store every line of `in` that is not a comment or empty.
// Only a line's first byte judges it, however many reads the line takes; a
// NUL ends the record, and the rest of its line belongs to no record.
ReadOutcome records_read(std::FILE* in, RecordBuffer* records)
{
    ChunkedInput input;
    input.in = in;
    input.start = 0;
    input.end = 0;
    input.ended = false;
    bool at_line_start = true;
    bool storing = false;
    std::size_t record_start = 0;
    std::size_t record_length = 0;
    bool first_read = true;
    for (;;) {
        const char* line = nullptr;
        std::size_t piece = 0;
        const std::size_t delivered = line_read(&input, &line, &piece);
        if (delivered == 0)
            break;
        if (first_read && utf16_marked(line, piece))
            return ReadOutcome::utf16;
        first_read = false;
        if (at_line_start) {
            storing = line[0] != '#' && line[0] != '\n';
            if (storing) {
                if (records->count == INT32_MAX)
                    return ReadOutcome::out_of_memory;
                ++records->count;
                record_start = records->used_slots;
                record_length = 0;
            }
        }
        if (storing) {
            if (!record_append(records, record_start, record_length, line, piece))
                return ReadOutcome::out_of_memory;
            record_length += piece;
            if (piece < delivered)
                storing = false;
        }
        at_line_start = line[delivered - 1] == '\n';
    }
    if (std::ferror(in))
        return ReadOutcome::read_error;
    // The room the block took ahead of need goes back.
    record_block_trim(&records->block);
    return ReadOutcome::complete;
}

// records_tree_build: the tree of the records, its nodes in one block in
// ascending order, which the caller frees; null with *failed set when
// memory cannot be had. Inserting them one by one in file order would build
// the same tree, but in time that grows with the square of the file when
// it is in order; sorted first, they are linked in one pass.
KeywordNode* records_tree_build(const RecordBuffer* records, KeywordNode** nodes, bool* failed)
{
    // Every record takes a slot, larger than its item and its node: no
    // size below overflows.
    const std::size_t count = static_cast<std::size_t>(records->count);
    *nodes = nullptr;
    *failed = false;
    if (count == 0)
        return nullptr;
    TextSortItem* items = static_cast<TextSortItem*>(std::malloc(count * sizeof(TextSortItem)));
    TextSortItem* scratch = static_cast<TextSortItem*>(std::malloc(count * sizeof(TextSortItem)));
    if (items == nullptr || scratch == nullptr) {
        std::free(items);
        std::free(scratch);
        *failed = true;
        return nullptr;
    }
    memory_hint_bulk(items, count * sizeof(TextSortItem));
    memory_hint_bulk(scratch, count * sizeof(TextSortItem));
    const char* text = records->block.base;
    for (std::size_t i = 0; i < count; ++i) {
        items[i] = TextSortItem{text_sort_key(text), text};
        text += slots_for_text(text_padded_length(text)) * RECORD_SLOT_SIZE;
    }
    keyword_tree_sort_items(items, scratch, count);
    std::free(scratch);
    *nodes = static_cast<KeywordNode*>(std::malloc(count * sizeof(KeywordNode)));
    if (*nodes == nullptr) {
        std::free(items);
        *failed = true;
        return nullptr;
    }
    memory_hint_bulk(*nodes, count * sizeof(KeywordNode));
    for (std::size_t i = 0; i < count; ++i)
        (*nodes)[i].text = items[i].text;
    std::free(items);
    return keyword_tree_link_sorted(*nodes, count);
}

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

// keywords_print: each record as stored, what "%s" would print, and a line
// feed after a record that lacks one (a last line without it, a line cut at
// a NUL), so that no two keywords ever share an output line. Each line
// feed goes out as the stream's line end (CR LF on Windows).
void keywords_print(const char* const* sorted, int32_t count, std::FILE* out)
{
    const char* line_end = list_output_line_end(out);
    const std::size_t line_end_length = std::strlen(line_end);
    PrintBuffer print;
    print.used = 0;
    print.out = out;
    for (int32_t i = 0; i < count; ++i) {
        // The texts come in sorted order, scattered over the record buffer:
        // asking for one a few records ahead hides the wait for memory.
        if (count - i > PRINT_PREFETCH_DISTANCE)
            PREFETCH_HINT(sorted[i + PRINT_PREFETCH_DISTANCE]);
        const char* text = sorted[i];
        std::size_t length = text_padded_length(text);
        if (length == 0)
            continue;
        if (text[length - 1] == '\n')
            --length;
        print_bytes(&print, text, length);
        print_bytes(&print, line_end, line_end_length);
    }
    std::fwrite(print.bytes, 1, print.used, out);
}

}  // namespace

int sortkeys_run(std::FILE* in, const MessageName* name, std::FILE* out)
{
    RecordBuffer records = {RECORD_BLOCK_EMPTY, 0, 0};
    ReadOutcome outcome = ReadOutcome::out_of_memory;
    if (record_buffer_resize(&records, 1))
        outcome = records_read(in, &records);
    KeywordNode* nodes = nullptr;
    KeywordNode* root = nullptr;
    if (outcome == ReadOutcome::complete) {
        bool failed = false;
        root = records_tree_build(&records, &nodes, &failed);
        if (failed)
            outcome = ReadOutcome::out_of_memory;
    }
    // The array comes last, after the sort's own memory is given back.
    const char** sorted = nullptr;
    if (outcome == ReadOutcome::complete) {
        const std::size_t bytes = sizeof(const char*) * (records.count > 0 ? records.count : 1);
        sorted = static_cast<const char**>(std::malloc(bytes));
        if (sorted == nullptr)
            outcome = ReadOutcome::out_of_memory;
        memory_hint_bulk(sorted, bytes);
    }

    if (outcome == ReadOutcome::complete) {
        const int32_t collected = keyword_tree_collect(root, sorted, 0);
        keywords_print(sorted, collected, out);
    } else if (outcome == ReadOutcome::read_error) {
        message_print(out, MESSAGE_READ_ERROR, name);
    } else if (outcome == ReadOutcome::utf16) {
        message_print(out, MESSAGE_UTF16, name);
    } else {
        message_print(out, MESSAGE_OUT_OF_MEMORY, name);
    }
    // The nodes lie in one block: freeing it releases the tree.
    std::free(sorted);
    std::free(nodes);
    record_block_release(&records.block);
    return outcome == ReadOutcome::complete ? 0 : 1;
}
