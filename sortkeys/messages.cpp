#include "messages.h"

#include <cstring>

#include "console.h"

bool message_print(std::FILE* out, const char* message, const MessageName* name)
{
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

namespace {

// decimal_append: `number` in decimal at `at`; returns the end.
char* decimal_append(char* at, uint64_t number)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0)
        *at++ = digits[--count];
    return at;
}

char* text_append(char* at, const char* text)
{
    const std::size_t length = std::strlen(text);
    std::memcpy(at, text, length);
    return at + length;
}

}  // namespace

void message_finding_print(std::FILE* out, uint64_t line, const MessageName* name, const char* finding,
                           uint64_t earlier, const char* record, std::size_t length)
{
    char message[128];
    char* at = decimal_append(text_append(message, "Error: line "), line);
    at = text_append(text_append(text_append(at, " of \"%s\" "), finding), " line ");
    at = text_append(decimal_append(at, earlier), ": ");
    *at = '\0';
    message_print(out, message, name);
    // An empty record may have no bytes at all to point at.
    if (length > 0)
        std::fwrite(record, 1, length, out);
    std::fputc('\n', out);
}
