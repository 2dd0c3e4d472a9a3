#include "list_output.h"

// Here a line feed is the line end, in text mode as in binary.
const char* list_output_prepare(std::FILE*)
{
    return "\n";
}

// SIGPIPE ends the program before a failed write to a pipe is seen.
bool list_output_pipe(std::FILE*)
{
    return false;
}
