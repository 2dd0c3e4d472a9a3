#include "list_output.h"

// Here a line feed is the line end, in text mode as in binary.
const char* list_output_prepare(std::FILE*)
{
    return "\n";
}
