// SystemChar: a character of a name as the system holds it.
#ifndef SORTKEYS_SYSTEM_CHAR_H
#define SORTKEYS_SYSTEM_CHAR_H

#ifdef _WIN32
using SystemChar = wchar_t;  // Windows holds names as UTF-16
#define SYSTEM_TEXT_WIDE(text) L##text
// SYSTEM_TEXT: a string literal as the system holds names.
#define SYSTEM_TEXT(text) SYSTEM_TEXT_WIDE(text)
#else
using SystemChar = char;  // elsewhere a name is bytes
#define SYSTEM_TEXT(text) text
#endif

#endif
