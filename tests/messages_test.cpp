// Where a message goes decides how it names a file: a file or a pipe gets
// the name as shown (bytes; on Windows in the ANSI code page), a Windows
// console the name as typed.
#include "messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console_windows.h"
#define TYPED(text) L##text
constexpr char LINE_END[] = "\r\n";
#else
#define TYPED(text) text
constexpr char LINE_END[] = "\n";
#endif

namespace {

// A name that the ANSI code page (1252 under the tests' Wine) lacks in part.
const MessageName POLISH = {"?\xf3" "d?.txt", TYPED("łódź.txt")};

std::string read_back(const char* path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path, "rb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

TEST(MessagePrint, AFileGetsTheNameAsShown)
{
    const char* path = "messages_test_file.txt";
    std::FILE* out = std::fopen(path, "w");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(message_print(out, MESSAGE_READ_ERROR, &POLISH));
    EXPECT_TRUE(message_print(out, MESSAGE_WRITE_ERROR, &POLISH));
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(read_back(path), std::string("Error: unable to read file \"?\xf3" "d?.txt\"") + LINE_END +
                                   "Error: unable to write the sorted keywords" + LINE_END);
    std::remove(path);
}

#ifdef _WIN32
TEST(MessagePrint, APipeGetsTheNameAsShown)
{
    int ends[2];
    ASSERT_EQ(_pipe(ends, 4096, _O_TEXT), 0);
    std::FILE* out = _fdopen(ends[1], "w");
    ASSERT_NE(out, nullptr);
    message_print(out, MESSAGE_UTF16, &POLISH);
    ASSERT_EQ(std::fclose(out), 0);
    char bytes[256];
    _setmode(ends[0], _O_BINARY);
    const int length = _read(ends[0], bytes, sizeof bytes);
    _close(ends[0]);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(length)),
              "Error: the file \"?\xf3" "d?.txt\" is UTF-16 text; save it as UTF-8 or ANSI text\r\n");
}

// The console's own screen shows what was written to it. Under Wine a
// console needs a terminal: the suite runs this test under script(1).
TEST(MessagePrint, AConsoleShowsTheNameAsTyped)
{
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console: run this at a terminal, or under script(1)";
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    ASSERT_GE(descriptor, 0);
    std::FILE* out = _fdopen(descriptor, "w");
    ASSERT_NE(out, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    ASSERT_NE(GetConsoleScreenBufferInfo(console, &screen), 0);
    const COORD start = {0, screen.dwCursorPosition.Y};
    const MessageName cyrillic = {"???.txt", L"нет.txt"};
    std::fputs("\n", out);  // a line of its own, whatever the cursor's column
    EXPECT_TRUE(message_print(out, MESSAGE_OPEN_ERROR, &cyrillic));
    std::fflush(out);
    const std::wstring expected = L"Error: unable to open file \"нет.txt\"";
    wchar_t shown[128] = {};
    DWORD read = 0;
    const COORD line = {0, static_cast<SHORT>(start.Y + 1)};
    ASSERT_NE(ReadConsoleOutputCharacterW(console, shown, static_cast<DWORD>(expected.size()), line, &read), 0);
    EXPECT_EQ(std::wstring(shown, read), expected);
    std::fclose(out);
}

// A console that refuses the text (a handle it may not write to) fails the
// message, which must not count as shown.
TEST(MessagePrint, AConsoleThatRefusesTheTextIsAFailure)
{
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console: run this at a terminal, or under script(1)";
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    ASSERT_GE(descriptor, 0);
    std::FILE* out = _fdopen(descriptor, "w");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(message_print(out, MESSAGE_USAGE, &POLISH));
    std::fclose(out);
}

// A console that takes the text in pieces, up to a failure after `pieces`
// calls (none: never), collected in `taken`.
struct PieceConsole {
    DWORD piece;
    int pieces;
    bool fails;
    std::wstring taken;
};
PieceConsole piece_console;

BOOL WINAPI piece_console_write(HANDLE, const void* text, DWORD units, DWORD* taken, void*)
{
    *taken = 0;
    if (piece_console.pieces-- == 0)
        return piece_console.fails ? FALSE : TRUE;
    *taken = units < piece_console.piece ? units : piece_console.piece;
    piece_console.taken.append(static_cast<const wchar_t*>(text), *taken);
    return TRUE;
}

TEST(ConsoleUnitsWrite, AllOrAFailure)
{
    const std::wstring text = L"Usage: sortkeys filename [ > out_file ]\r\n";
    const DWORD length = static_cast<DWORD>(text.size());
    struct Case {
        const char* name;
        DWORD piece;
        int pieces;  // before the console stops taking; -1: never
        bool fails;  // whether it then fails, or takes nothing
        bool whole;
    };
    const Case cases[] = {
        {"all in one call", length, -1, true, true},
        {"in pieces of 3", 3, -1, true, true},
        {"one unit a call", 1, -1, true, true},
        {"half, then a failure", length / 2, 1, true, false},
        {"all but one unit, then a failure", length - 1, 1, true, false},
        {"in pieces of 3, then a call that takes nothing", 3, 4, false, false},
        {"a failure at once", length, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        piece_console = PieceConsole{c.piece, c.pieces, c.fails, std::wstring()};
        EXPECT_EQ(console_units_write(nullptr, text.c_str(), text.size(), piece_console_write), c.whole);
        if (c.whole) {
            EXPECT_EQ(piece_console.taken, text);
        }
    }
}
#endif

}  // namespace
