#include "console.h"

// Here a console takes the same bytes as a file.
ConsoleWrite console_message_write(std::FILE*, const char*, std::size_t, const SystemChar*, const char*)
{
    return CONSOLE_NONE;
}
