// The name sortkeys opens a keywords file by on Windows: the name as given,
// or the \\?\ form of its full path once that is MAX_PATH units or longer.
#include "long_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Marks a case whose name must be opened exactly as given.
const std::wstring AS_GIVEN = L"(as given)";

const std::wstring A(100, L'a');
const std::wstring B(100, L'b');
const std::wstring C(100, L'c');
// Three folders and a file, 311 units: too long for a plain name alone.
const std::wstring LONG_TAIL = A + L"\\" + B + L"\\" + C + L"\\keys.txt";

struct Case {
    const char* what;
    std::wstring name;
    std::wstring expected;  // AS_GIVEN, or the name to open
};

std::wstring current_folder()
{
    std::vector<wchar_t> folder(LONG_PATH_SIZE);
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    std::wstring path(folder.data(), length);
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

// long_path_name of `name` with an output of `size` units, or AS_GIVEN when
// it hands back the name itself; nothing may be written past `size`.
std::wstring opened_as(const std::wstring& name, std::size_t size = LONG_PATH_SIZE)
{
    constexpr std::size_t GUARD = 16;
    std::vector<wchar_t> out(size + GUARD, L'#');
    const wchar_t* result = long_path_name(name.c_str(), out.data(), size);
    EXPECT_EQ(std::wstring(out.data() + size, GUARD), std::wstring(GUARD, L'#')) << "written past the output";
    return result == name.c_str() ? AS_GIVEN : std::wstring(result);
}

// An absolute path on the current drive of exactly `length` units.
std::wstring path_of_length(const std::wstring& drive, std::size_t length)
{
    const std::wstring head = drive + L"\\" + std::wstring(200, L'p') + L"\\";
    return head + std::wstring(length - head.size(), L'q');
}

std::vector<Case> cases()
{
    const std::wstring here = current_folder();
    const std::wstring drive = here.substr(0, 2);  // the tests run in a drive's folder, as ctest starts them
    return {
        {"a short relative name", L"keys.txt", AS_GIVEN},
        {"a long relative name", LONG_TAIL, L"\\\\?\\" + here + LONG_TAIL},
        {"a long name relative to the current drive", drive + LONG_TAIL, L"\\\\?\\" + here + LONG_TAIL},
        {"forward slashes", drive + L"/" + A + L"/" + B + L"/" + C + L"/keys.txt",
         L"\\\\?\\" + drive + L"\\" + LONG_TAIL},
        {"dot and dot-dot parts", drive + L"\\x\\.\\y\\..\\" + LONG_TAIL,
         L"\\\\?\\" + drive + L"\\x\\" + LONG_TAIL},
        {"a short absolute name", drive + L"\\keys.txt", AS_GIVEN},
        {"a full path of MAX_PATH - 1 units", path_of_length(drive, MAX_PATH - 1), AS_GIVEN},
        {"a full path of MAX_PATH units", path_of_length(drive, MAX_PATH),
         L"\\\\?\\" + path_of_length(drive, MAX_PATH)},
        {"a UNC path", L"\\\\server\\share\\" + LONG_TAIL, L"\\\\?\\UNC\\server\\share\\" + LONG_TAIL},
        {"a UNC path with forward slashes", L"//server/share/" + A + L"/" + B + L"/" + C + L"/keys.txt",
         L"\\\\?\\UNC\\server\\share\\" + LONG_TAIL},
        {"a short UNC path", L"\\\\server\\share\\keys.txt", AS_GIVEN},
        {"already in \\\\?\\ form", L"\\\\?\\" + drive + L"\\" + LONG_TAIL, AS_GIVEN},
        {"already in \\\\?\\UNC form", L"\\\\?\\UNC\\server\\share\\" + LONG_TAIL, AS_GIVEN},
        {"in the NT form \\??\\", L"\\??\\" + drive + L"\\" + LONG_TAIL, AS_GIVEN},
        {"the NUL device", L"NUL", AS_GIVEN},
        {"the console", L"CON", AS_GIVEN},
        {"a device by its \\\\.\\ name", L"\\\\.\\NUL", AS_GIVEN},
        {"a long name under \\\\.\\", L"\\\\.\\pipe\\" + LONG_TAIL, AS_GIVEN},
    };
}

TEST(LongPathName, OpensEachNameAsWindowsTakesIt)
{
    for (const Case& test : cases()) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(opened_as(test.name), test.expected);
    }
}

TEST(LongPathName, AFullPathThatDoesNotFitTheOutputIsOpenedAsGiven)
{
    for (const std::wstring& name : {LONG_TAIL, L"\\\\server\\share\\" + LONG_TAIL}) {
        const std::wstring converted = opened_as(name);
        ASSERT_NE(converted, AS_GIVEN);
        const std::size_t too_small[] = {0, 1, 7, MAX_PATH, converted.size()};
        for (std::size_t size : too_small) {
            SCOPED_TRACE(size);
            EXPECT_EQ(opened_as(name, size), AS_GIVEN);
        }
        // The full path is read in behind room for the longer prefix.
        EXPECT_EQ(opened_as(name, converted.size() + 8), converted);
    }
}

}  // namespace
