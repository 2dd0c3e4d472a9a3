// SystemChar: a character of a name as the system holds it.
#ifndef SORTKEYS_SYSTEM_CHAR_H
#define SORTKEYS_SYSTEM_CHAR_H

#ifdef _WIN32
using SystemChar = wchar_t;  // Windows holds names as UTF-16
#else
using SystemChar = char;  // elsewhere a name is bytes
#endif

#endif
