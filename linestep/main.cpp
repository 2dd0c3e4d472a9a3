// test: print the lines of a built-in text one at a time, reading one byte
// from standard input after each, so that at a console every Enter
// releases the next line.
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t WORK_BUFFER_SIZE = 256;
constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;
constexpr char BUILT_IN_TEXT[] = "line 1\nline 2 sdgfd\n line 3\nline 32543654262";

static_assert(sizeof BUILT_IN_TEXT <= WORK_BUFFER_SIZE, "the built-in text must fit the working buffer");

// stream_is_console: whether the stream is a console. On Windows the
// console itself, not any character device: _isatty holds for NUL too,
// which wants a buffer like a file (unbuffered, it takes a write a line).
bool stream_is_console(std::FILE* stream)
{
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// Full buffering everywhere, so that nothing reaches a file or a pipe
// before the run ends (some C runtimes would otherwise write every line
// at once) and a line goes out in one write: msvcrt leaves a console
// unbuffered, and its fwrite there makes one console write a byte.
void output_buffer_setup(std::FILE* out)
{
    static char buffer[OUTPUT_BUFFER_SIZE];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
}

// line_print: the piece and a line feed, as "%s\n" would print them, in one
// fwrite, as sortkeys writes: under Wine 8, printf and an fputc of a line
// feed each reach a fully buffered file at once, one write a line, where
// fwrite waits for the buffer (counted with
// `strace -f -e trace=write wine test.exe < /dev/null > out.txt`). The line
// feed goes with the piece: compilers turn a one-byte fwrite into fputc.
void line_print(const char* piece, std::FILE* out)
{
    char line[WORK_BUFFER_SIZE + 1];
    const std::size_t length = std::strlen(piece);
    std::memcpy(line, piece, length);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, out);
}

// output_close: close the stream; whether everything printed reached its
// destination. Some file systems (NFS, quotas) report a failed write only
// when the file is closed.
bool output_close(std::FILE* out)
{
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main()
{
    output_buffer_setup(stdout);
    // A console shows each line before the read that follows it.
    const bool console = stream_is_console(stdout);
    // One byte a line and no more: a buffered stream would take all that a
    // pipe holds, and leave nothing for whoever reads it next.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // The tokeniser writes NULs into what it splits, so it gets a copy.
    char work[WORK_BUFFER_SIZE];
    std::memcpy(work, BUILT_IN_TEXT, sizeof BUILT_IN_TEXT);
    char* piece = std::strtok(work, "\n");
    while (piece != nullptr) {
        line_print(piece, stdout);
        if (console)
            std::fflush(stdout);
        piece = std::strtok(nullptr, "\n");
        // The byte only paces the output; an end of input or a failed read
        // ends this pause alone.
        static_cast<void>(std::getchar());
    }
    return output_close(stdout) ? 0 : 1;
}
