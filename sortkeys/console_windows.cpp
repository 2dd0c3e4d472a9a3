// A Windows console shows every character it is handed as UTF-16, but bytes
// only through its code page, which lacks most: a name typed in Cyrillic
// would show as "???". So at a console the messages go out as UTF-16, as
// Windows' own tools write them; a file or a pipe gets bytes.
#include "console.h"
#include "console_windows.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include <io.h>
#include <windows.h>

namespace {

// The longest message with the longest name Windows has (32,767 units),
// every line feed as a pair.
constexpr std::size_t MESSAGE_UNITS = 2 * 256 + 32768;

// console_of: the console behind `stream`, or null for a file, a pipe or a
// device that is not a console.
HANDLE console_of(std::FILE* stream)
{
    const intptr_t os_handle = _get_osfhandle(_fileno(stream));
    HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
    DWORD mode = 0;
    if (os_handle == -1 || handle == nullptr || GetConsoleMode(handle, &mode) == 0)
        return nullptr;
    return handle;
}

// ascii_widen: the message's own words, which are ASCII, with each line
// feed as the pair a text-mode stream writes; returns the units written.
std::size_t ascii_widen(const char* text, std::size_t length, wchar_t* out, std::size_t room)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < length && units + 2 < room; ++i) {
        if (text[i] == '\n')
            out[units++] = L'\r';
        out[units++] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    return units;
}

}  // namespace

bool console_units_write(HANDLE console, const wchar_t* text, std::size_t units, ConsoleWriteStep step)
{
    std::size_t written = 0;
    while (written < units) {
        DWORD taken = 0;
        if (step(console, text + written, static_cast<DWORD>(units - written), &taken, nullptr) == 0 || taken == 0)
            return false;
        written += taken;
    }
    return true;
}

ConsoleWrite console_message_write(std::FILE* out, const char* before, std::size_t before_length,
                                   const wchar_t* name, const char* after)
{
    HANDLE console = console_of(out);
    if (console == nullptr)
        return CONSOLE_NONE;
    static wchar_t text[MESSAGE_UNITS];
    std::size_t units = ascii_widen(before, before_length, text, MESSAGE_UNITS);
    for (const wchar_t* unit = name; unit != nullptr && *unit != L'\0' && units + 1 < MESSAGE_UNITS; ++unit)
        text[units++] = *unit;
    units += ascii_widen(after, std::strlen(after), text + units, MESSAGE_UNITS - units);
    // Whatever the stream holds comes first.
    std::fflush(out);
    return console_units_write(console, text, units, WriteConsoleW) ? CONSOLE_WRITTEN : CONSOLE_FAILED;
}
