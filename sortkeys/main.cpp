// sortkeys: print the keywords of a keywords file in ascending byte order.
#include <cstdio>

#include "command_line.h"
#include "messages.h"
#include "sort_run.h"

namespace {

// What --version prints, as GNU programs put it: the version, the
// licence's copyright line (SORTKEYS_COPYRIGHT, from LICENSE), the licence
// and that there is no warranty.
constexpr char VERSION_TEXT[] =
    "sortkeys " SORTKEYS_VERSION "\n"
    SORTKEYS_COPYRIGHT "\n"
    "License: MIT\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;
constexpr std::size_t INPUT_BUFFER_SIZE = 1 << 16;

// Full buffering wherever the list goes: a file or a pipe would otherwise
// take every record on its own in some C runtimes, and msvcrt leaves a
// console unbuffered, where its fwrite makes one console write a byte.
// Nothing is shown before the sort is done anyway; a message at a console
// flushes the buffer before it goes out as UTF-16.
void output_buffer_setup(std::FILE* out)
{
    static char buffer[OUTPUT_BUFFER_SIZE];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
}

// A larger input buffer than the runtime's (4 KiB with glibc) reads a
// keywords file in a sixteenth of the system calls.
void input_buffer_setup(std::FILE* in)
{
    static char buffer[INPUT_BUFFER_SIZE];
    std::setvbuf(in, buffer, _IOFBF, sizeof buffer);
}

// output_close: close the stream; whether everything printed reached its
// destination. Some file systems (NFS, quotas) report a failed write only
// when the file is closed.
bool output_close(std::FILE* out)
{
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

}  // namespace

int sortkeys_main(const CommandLine* line)
{
    output_buffer_setup(stdout);
    const bool named = line->program.shown != nullptr && line->program.shown[0] != '\0';
    const MessageName program = named ? line->program : MessageName{"sortkeys", SYSTEM_TEXT("sortkeys")};
    // Asked for, the version or the usage is the whole output, and must arrive.
    if (line->version_asked) {
        std::fputs(VERSION_TEXT, stdout);
        return output_close(stdout) ? 0 : 1;
    }
    if (line->usage_asked) {
        const bool shown = message_print(stdout, MESSAGE_USAGE, &program) &&
                           message_print(stdout, MESSAGE_HELP, &program);
        const bool closed = output_close(stdout);
        return shown && closed ? 0 : 1;
    }
    // Without a name only the two usage lines, as sortkeys has always
    // answered: scripts may compare them byte for byte.
    if (line->name == nullptr || line->name[0] == '\0') {
        message_print(stdout, MESSAGE_USAGE, &program);
        return 1;
    }
    std::FILE* in = keywords_file_open(line);
    if (in == nullptr) {
        message_print(stdout, MESSAGE_OPEN_ERROR, &line->file);
        return 1;
    }
    input_buffer_setup(in);
    int status = sortkeys_run(in, &line->file, stdout);
    std::fclose(in);
    if (status == 0 && !output_close(stdout)) {
        std::fputs(MESSAGE_WRITE_ERROR, stderr);
        status = 1;
    }
    return status;
}

