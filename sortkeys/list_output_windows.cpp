#include "list_output.h"

#include <fcntl.h>
#include <io.h>

const char* list_output_prepare(std::FILE* out)
{
    // What the stream holds was written in text mode, and goes first.
    std::fflush(out);
    return _setmode(_fileno(out), _O_BINARY) == -1 ? "\n" : "\r\n";
}
