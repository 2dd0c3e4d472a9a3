#include "long_path.h"

#include <cwchar>

#include <windows.h>

namespace {

constexpr wchar_t LOCAL_PREFIX[] = L"\\\\?\\";
// Followed by the second backslash of \\server: \\?\UNC\server.
constexpr wchar_t UNC_PREFIX[] = L"\\\\?\\UNC";
constexpr std::size_t LOCAL_PREFIX_LENGTH = sizeof LOCAL_PREFIX / sizeof LOCAL_PREFIX[0] - 1;
constexpr std::size_t UNC_PREFIX_LENGTH = sizeof UNC_PREFIX / sizeof UNC_PREFIX[0] - 1;
// The full path is written this far into the output, where the UNC prefix
// ends just before its second backslash.
constexpr std::size_t FULL_PATH_AT = UNC_PREFIX_LENGTH - 1;

bool separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// \\?\ and \??\ make Win32 take the rest literally, and \\.\ names a
// device: such names are meant exactly as given.
bool verbatim(const wchar_t* name)
{
    const bool win32_form = separator(name[0]) && separator(name[1]) && (name[2] == L'?' || name[2] == L'.')
                            && separator(name[3]);
    const bool nt_form = name[0] == L'\\' && name[1] == L'?' && name[2] == L'?' && name[3] == L'\\';
    return win32_form || nt_form;
}

}  // namespace

const wchar_t* long_path_name(const wchar_t* name, wchar_t* out, std::size_t size)
{
    if (size <= FULL_PATH_AT || verbatim(name))
        return name;
    wchar_t* const full = out + FULL_PATH_AT;
    const std::size_t room = size - FULL_PATH_AT;
    // The \\?\ form bypasses the normalisation of plain names, so the full
    // path resolves the current folder, slashes, "." and ".." first.
    const DWORD length = GetFullPathNameW(name, static_cast<DWORD>(room), full, nullptr);
    if (length == 0 || length >= room || length < MAX_PATH || verbatim(full))
        return name;
    if (separator(full[0]) && separator(full[1])) {
        std::wmemcpy(out, UNC_PREFIX, UNC_PREFIX_LENGTH);
    } else {
        std::wmemmove(out + LOCAL_PREFIX_LENGTH, full, length + 1);
        std::wmemcpy(out, LOCAL_PREFIX, LOCAL_PREFIX_LENGTH);
    }
    return out;
}
