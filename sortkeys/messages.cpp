#include "messages.h"

#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

void message_print(std::FILE* out, const char* message, const MessageName* name)
{
    const char* field = std::strstr(message, "%s");
    const std::size_t before = field == nullptr ? std::strlen(message) : static_cast<std::size_t>(field - message);
    const char* after = field == nullptr ? message + before : field + 2;
    if (console_message_write(out, message, before, field == nullptr ? nullptr : name->typed, after))
        return;
    std::fwrite(message, 1, before, out);
    if (field != nullptr)
        std::fputs(name->shown, out);
    std::fputs(after, out);
}

#ifndef _WIN32
bool stream_is_console(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

// Elsewhere a console takes the same bytes as a file.
bool console_message_write(std::FILE*, const char*, std::size_t, const SystemChar*, const char*)
{
    return false;
}
#endif
