// The loop that hands a console its text, apart so that a test can give it
// a console that takes less than it is handed.
#ifndef SORTKEYS_CONSOLE_WINDOWS_H
#define SORTKEYS_CONSOLE_WINDOWS_H

#include <cstddef>

#include <windows.h>

// ConsoleWriteStep: one call of WriteConsoleW's kind, which may take fewer
// units than it is handed and says how many it took.
using ConsoleWriteStep = BOOL(WINAPI*)(HANDLE console, const void* text, DWORD units, DWORD* taken, void* reserved);

// console_units_write: hand `console` all `units` of `text`, in as many
// steps as it takes; false when a step fails or takes nothing before the
// end, however much went out before it.
bool console_units_write(HANDLE console, const wchar_t* text, std::size_t units, ConsoleWriteStep step);

#endif
