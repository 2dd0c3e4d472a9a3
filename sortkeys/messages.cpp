/*
 * Splits a message at its first %s and sends the parts to a console, or else to the stream as
 * bytes.
 */
#include "messages.h"

#include <cstring>

#include "console.h"

bool message_print(std::FILE* out, const char* message, const MessageName* name)
{
    // Without a %s, `after` is the empty end of `message` and `name` is not read, so it may be
    // null.
    const char* field = std::strstr(message, "%s");
    const std::size_t before = field == nullptr ? std::strlen(message) : static_cast<std::size_t>(field - message);
    const char* after = field == nullptr ? message + before : field + 2;
    const ConsoleWrite console = console_message_write(out, message, before, field == nullptr ? nullptr : name->typed,
                                                       after);
    if (console != CONSOLE_NONE)
        return console == CONSOLE_WRITTEN;
    std::fwrite(message, 1, before, out);
    if (field != nullptr)
        std::fputs(name->shown, out);
    std::fputs(after, out);
    return std::ferror(out) == 0;
}
