// Feeds arbitrary bytes to the whole sorting run as a keywords file and
// compares what it prints with an oracle built from the rules alone: the
// list, the list with -u, and what -c and -c -u say of the file itself;
// -c must take sortkeys' own output, and -c -u that of -u, as in order
// (but for a list that begins as UTF-16 does).
// Each input is read a second time from a stream that fails halfway
// through: then the sort must print only the read error, with status 1,
// unless the bytes before the failure began with a UTF-16 byte-order mark,
// and the check the same, unless it found a disorder before the failure.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_run.h"
#include "sort_run.h"

namespace {

constexpr const char* NAME = "fuzz.txt";

// utf16_marked: a UTF-16 byte-order mark as the first two bytes refuses
// the whole file.
bool utf16_marked(const uint8_t* data, std::size_t size)
{
    return size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
}

struct Record {
    std::string text;
    std::size_t line;
};

// records_of: split at line feeds (the last line may lack one, unless
// `whole_only`), drop a line whose first byte is "#" or the line feed, and
// cut the rest at their first NUL, without their line feeds.
std::vector<Record> records_of(const uint8_t* data, std::size_t size, bool whole_only)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<Record> records;
    std::size_t start = 0;
    for (std::size_t line = 1; start < input.size(); ++line) {
        const std::size_t feed = input.find('\n', start);
        if (feed == std::string::npos && whole_only)
            break;
        const std::size_t end = feed == std::string::npos ? input.size() : feed;
        std::string text = input.substr(start, end - start);
        const bool dropped = end == start || text[0] == '#';
        start = end + 1;
        if (dropped)
            continue;
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        records.push_back(Record{text, line});
    }
    return records;
}

// sorted_list: the records sorted by unsigned bytes, each non-empty one on
// a line of its own, and with `unique` each once.
std::string sorted_list(const std::vector<Record>& records, bool unique)
{
    std::vector<std::string> texts;
    for (const Record& record : records)
        texts.push_back(record.text);
    // std::string compares its chars as unsigned bytes.
    std::sort(texts.begin(), texts.end());
    if (unique)
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::string output;
    for (const std::string& text : texts)
        if (!text.empty())
            output += text + "\n";
    return output;
}

// check_finding: what -c (-c -u when `strict`) prints of the records: the
// first that is less than (or equal to) the one before it, or nothing.
std::string check_finding(const std::vector<Record>& records, bool strict)
{
    for (std::size_t i = 1; i < records.size(); ++i) {
        const int order = records[i].text.compare(records[i - 1].text);
        if (order < 0 || (strict && order == 0))
            return "Error: line " + std::to_string(records[i].line) + " of \"" + NAME + "\" " +
                   (order < 0 ? "sorts before" : "repeats") + " line " + std::to_string(records[i - 1].line) + ": " +
                   records[i].text + "\n";
    }
    return "";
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

// How a run goes: the sort, the sort with -u, -c or -c -u.
enum Mode { SORT, SORT_UNIQUE, CHECK, CHECK_UNIQUE };

// run: the run of `mode` on `in`; returns its status and what it printed.
int run(Mode mode, std::FILE* in, std::string* printed)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "sortkeys_run_fuzzer: cannot open the memory streams\n");
        std::abort();
    }
    const MessageName name = {NAME, NAME};
    const bool unique = mode == SORT_UNIQUE || mode == CHECK_UNIQUE;
    const int status = mode == SORT || mode == SORT_UNIQUE ? sortkeys_run(in, &name, unique, out)
                                                           : sortkeys_check(in, &name, unique, out);
    std::fclose(out);
    std::fclose(in);
    printed->assign(bytes, size);
    std::free(bytes);
    return status;
}

// run_bytes: the run of `mode` on the `size` bytes at `data`.
int run_bytes(Mode mode, const void* data, std::size_t size, std::string* printed)
{
    // fmemopen in mode "r" reads the buffer and never writes it; it takes
    // no empty one.
    static char nothing[1];
    return run(mode, fmemopen(size == 0 ? nothing : const_cast<void*>(data), size, "r"), printed);
}

void expect(Mode mode, const void* data, std::size_t size, int status, const std::string& expected, const char* what)
{
    std::string got;
    if (run_bytes(mode, data, size, &got) != status)
        fail(what, got, expected);
    if (got != expected)
        fail(what, got, expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string utf16_error =
        std::string("Error: the file \"") + NAME + "\" is UTF-16 text; save it as UTF-8 or ANSI text\n";
    if (utf16_marked(data, size)) {
        for (Mode mode : {SORT, SORT_UNIQUE, CHECK, CHECK_UNIQUE})
            expect(mode, data, size, 1, utf16_error, "a UTF-16 file not refused");
    } else {
        const std::vector<Record> records = records_of(data, size, false);
        const std::string list = sorted_list(records, false);
        const std::string unique_list = sorted_list(records, true);
        expect(SORT, data, size, 0, list, "the list differs");
        expect(SORT_UNIQUE, data, size, 0, unique_list, "the list with -u differs");
        // A list that begins with bytes FF FE or FE FF (no UTF-8 text
        // does) is refused as UTF-16, as any such file is.
        const uint8_t* listed = reinterpret_cast<const uint8_t*>(list.data());
        const bool list_refused = utf16_marked(listed, list.size());
        expect(CHECK, list.data(), list.size(), list_refused ? 1 : 0, list_refused ? utf16_error : "",
               "-c refuses sortkeys' own output");
        expect(CHECK_UNIQUE, unique_list.data(), unique_list.size(), list_refused ? 1 : 0,
               list_refused ? utf16_error : "", "-c -u refuses the output of -u");
        for (Mode mode : {CHECK, CHECK_UNIQUE}) {
            const std::string finding = check_finding(records, mode == CHECK_UNIQUE);
            expect(mode, data, size, finding.empty() ? 0 : 1, finding, "the check of the file differs");
        }
    }

    if (size == 0)
        return 0;
    FailingInput input = {data, size / 2, 0};
    cookie_io_functions_t functions = {failing_read, nullptr, nullptr, nullptr};
    const std::string read_error = std::string("Error: unable to read file \"") + NAME + "\"\n";
    // The mark is judged as soon as the file's first two bytes have come.
    const bool refused = utf16_marked(data, input.fail_at);
    const std::vector<Record> whole = records_of(data, input.fail_at, true);
    for (Mode mode : {SORT, CHECK, CHECK_UNIQUE}) {
        const std::string finding = mode == SORT || refused ? "" : check_finding(whole, mode == CHECK_UNIQUE);
        const std::string expected = refused ? utf16_error : finding.empty() ? read_error : finding;
        input.position = 0;
        std::string got;
        if (run(mode, fopencookie(&input, "r", functions), &got) != 1)
            fail("status not 1 after a read error", got, expected);
        if (got != expected)
            fail("output differs after a read error", got, expected);
    }
    return 0;
}
