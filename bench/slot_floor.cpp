// slot_floor: the least memory a run of sortkeys can take on a file. Reads
// it into 64-byte slots of one record block, as the run stores its kept
// lines (a longer line spans as many slots as it needs), and writes them
// out in file order, unsorted. compare.py sets its peak beside sortkeys'.
#include <cstdio>
#include <cstring>

#include "record_block.h"

namespace {

constexpr std::size_t SLOT_SIZE = 64;
constexpr std::size_t CHUNK_SIZE = 1 << 16;

// slots_store: append `length` bytes to the record ending at byte `*end`
// of the block; false when the memory cannot be had.
bool slots_store(RecordBlock* block, std::size_t* end, const char* bytes, std::size_t length)
{
    const std::size_t slots = (*end + length + 1 + SLOT_SIZE - 1) / SLOT_SIZE;
    if (slots * SLOT_SIZE > block->size && !record_block_resize(block, slots * SLOT_SIZE))
        return false;
    std::memcpy(block->base + *end, bytes, length);
    *end += length;
    block->base[*end] = '\0';
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::FILE* in = argc == 2 ? std::fopen(argv[1], "r") : nullptr;
    if (in == nullptr) {
        std::fputs("usage: slot_floor FILE\n", stderr);
        return 2;
    }
    RecordBlock block = RECORD_BLOCK_EMPTY;
    std::size_t end = 0;  // the end of the open record's bytes
    std::size_t records = 0;
    bool at_line_start = true;
    bool storing = false;
    static char chunk[CHUNK_SIZE];
    std::size_t got;
    while ((got = std::fread(chunk, 1, CHUNK_SIZE, in)) > 0) {
        for (std::size_t at = 0; at < got;) {
            if (at_line_start) {
                storing = chunk[at] != '#' && chunk[at] != '\n';
                if (storing) {
                    // The next record begins in the slot after the last one's NUL.
                    end = records == 0 ? 0 : (end + SLOT_SIZE) / SLOT_SIZE * SLOT_SIZE;
                    ++records;
                }
            }
            const char* feed = static_cast<const char*>(std::memchr(chunk + at, '\n', got - at));
            const std::size_t stop = feed == nullptr ? got : static_cast<std::size_t>(feed - chunk) + 1;
            if (storing && !slots_store(&block, &end, chunk + at, stop - at)) {
                std::fputs("slot_floor: out of memory\n", stderr);
                return 1;
            }
            at_line_start = feed != nullptr;
            at = stop;
        }
    }
    std::fclose(in);
    const char* text = block.base;
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t length = std::strlen(text);
        std::fwrite(text, 1, length, stdout);
        if (text[length - 1] != '\n')
            std::fputc('\n', stdout);
        text += (length + 1 + SLOT_SIZE - 1) / SLOT_SIZE * SLOT_SIZE;
    }
    record_block_release(&block);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
