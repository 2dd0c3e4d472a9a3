// Feeds arbitrary bytes to the whole sorting run as a keywords file and
// compares what it prints with an oracle built from the rules alone. Each
// input is read a second time from a stream that fails halfway through:
// then the run must print only the read error, with status 1, unless the
// bytes before the failure began with a UTF-16 byte-order mark.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sort_run.h"

namespace {

constexpr const char* NAME = "fuzz.txt";

// utf16_marked: a UTF-16 byte-order mark as the first two bytes refuses
// the whole file.
bool utf16_marked(const uint8_t* data, std::size_t size)
{
    return size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

// expected_output: split at line feeds (the last line may lack one), drop a
// line whose first byte is "#" or the line feed, cut the rest at their first
// NUL, sort by unsigned bytes, and print each non-empty record on a line of
// its own.
std::string expected_output(const uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t feed = input.find('\n', start);
        const std::size_t end = feed == std::string::npos ? input.size() : feed + 1;
        std::string line = input.substr(start, end - start);
        start = end;
        if (line[0] == '#' || line[0] == '\n')
            continue;
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos)
            line.resize(nul);
        records.push_back(line);
    }
    // std::string compares its chars as unsigned bytes.
    std::sort(records.begin(), records.end());
    std::string output;
    for (const std::string& record : records) {
        if (record.empty())
            continue;
        output += record;
        if (record.back() != '\n')
            output += '\n';
    }
    return output;
}

[[noreturn]] void fail(const char* what, const std::string& got, const std::string& expected)
{
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    std::fprintf(stderr, "sortkeys_run_fuzzer: %s: got %zu bytes, expected %zu, first difference at %zu\n",
                 what, got.size(), expected.size(), at);
    std::abort();
}

// A stream over the input whose reads fail once `fail_at` bytes are read.
struct FailingInput {
    const uint8_t* data;
    std::size_t fail_at;
    std::size_t position;
};

ssize_t failing_read(void* cookie, char* buffer, std::size_t size)
{
    FailingInput* input = static_cast<FailingInput*>(cookie);
    if (input->position >= input->fail_at) {
        errno = EIO;
        return -1;
    }
    const std::size_t piece = std::min(size, input->fail_at - input->position);
    std::memcpy(buffer, input->data + input->position, piece);
    input->position += piece;
    return static_cast<ssize_t>(piece);
}

// run: sortkeys_run on `in`; returns its status and what it printed.
int run(std::FILE* in, std::string* printed)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "sortkeys_run_fuzzer: cannot open the memory streams\n");
        std::abort();
    }
    const MessageName name = {NAME, NAME};
    const int status = sortkeys_run(in, &name, out);
    std::fclose(out);
    std::fclose(in);
    printed->assign(bytes, size);
    std::free(bytes);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string utf16_error =
        std::string("Error: the file \"") + NAME + "\" is UTF-16 text; save it as UTF-8 or ANSI text\n";
    const bool refused = utf16_marked(data, size);
    std::string got;
    // fmemopen in mode "r" reads the buffer and never writes it.
    int status = run(fmemopen(const_cast<uint8_t*>(data), size, "r"), &got);
    const std::string expected = refused ? utf16_error : expected_output(data, size);
    if (status != (refused ? 1 : 0))
        fail(refused ? "status not 1 for a UTF-16 file" : "status not 0", got, expected);
    if (got != expected)
        fail("output differs", got, expected);

    if (size == 0)
        return 0;
    FailingInput input = {data, size / 2, 0};
    cookie_io_functions_t functions = {failing_read, nullptr, nullptr, nullptr};
    status = run(fopencookie(&input, "r", functions), &got);
    const std::string read_error = std::string("Error: unable to read file \"") + NAME + "\"\n";
    // The mark is judged as soon as the file's first two bytes have come.
    const std::string& expected_failure = refused && input.fail_at >= 2 ? utf16_error : read_error;
    if (status != 1)
        fail("status not 1 after a read error", got, expected_failure);
    if (got != expected_failure)
        fail("output differs after a read error", got, expected_failure);
    return 0;
}
