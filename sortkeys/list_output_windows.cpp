#include "list_output.h"

#include <fcntl.h>
#include <io.h>

#include <windows.h>

const char* list_output_prepare(std::FILE* out)
{
    // What the stream holds was written in text mode, and goes first.
    std::fflush(out);
    return _setmode(_fileno(out), _O_BINARY) == -1 ? "\n" : "\r\n";
}

bool list_output_pipe(std::FILE* out)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}
