// Windows: the name to open a file by when its path is too long for the
// system's plain names.
#ifndef SORTKEYS_LONG_PATH_H
#define SORTKEYS_LONG_PATH_H

#include <cstddef>

// \\?\UNC\ and the longest path Windows has, 32,767 units, with its NUL.
constexpr std::size_t LONG_PATH_SIZE = 8 + 32767 + 1;

// long_path_name: `name` itself, unless its full path is MAX_PATH units or
// longer: then that full path in its \\?\ form (\\?\UNC\server\share\...
// for \\server\share\...), written to `out` (of `size` units), which every
// Windows opens, whatever its path length limit. Devices (NUL, \\.\...),
// names already in \\?\ form and a full path that does not fit `out` stay
// as they are.
const wchar_t* long_path_name(const wchar_t* name, wchar_t* out, std::size_t size);

#endif
