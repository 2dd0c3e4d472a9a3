// slot_floor: the least memory a run of sortkeys can take on a file: its
// kept lines read into the record buffer by the run's own reader, then
// written out in file order, unsorted, each on its own line as sortkeys
// prints it. compare.py sets its peak beside sortkeys'.
#include <cstdio>

#include "record_buffer.h"
#include "records_read.h"

int main(int argc, char** argv)
{
    std::FILE* in = argc == 2 ? std::fopen(argv[1], "r") : nullptr;
    if (in == nullptr) {
        std::fputs("usage: slot_floor FILE\n", stderr);
        return 2;
    }
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    const ReadOutcome outcome = records_read(in, &records);
    std::fclose(in);
    if (outcome != READ_COMPLETE) {
        std::fputs("slot_floor: the file was not read into memory whole\n", stderr);
        return 1;
    }
    const char* text = record_first(&records);
    for (int32_t i = 0; i < records.count; ++i, text = record_next(text)) {
        // An empty record (a line that began with a NUL) prints nothing.
        const std::size_t length = record_length(text);
        if (length == 0)
            continue;
        std::fwrite(text, 1, length, stdout);
        std::fputc('\n', stdout);
    }
    record_buffer_release(&records);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
