#pragma once
// ElevateMark: marks the program's start-menu shortcuts so that they start it
// with administrator rights. A program of its own: no window, no message, no
// command line; it reads only the Windows version, the start-menu programs
// folder and an optional "link.txt" in its working folder.

#include <cstdint>

#include "platform/ole/ole.h"

namespace elevate {

// The shortcut marked when there is no "link.txt", below the programs folder.
inline constexpr char16_t kDefaultShortcut[] = u"\\Quillom-2\\Quillom.lnk";
// "link.txt" tokens are read into a buffer of this many bytes.
constexpr int kTokenBuffer = 512;

// Sets the given link data flag bits on one ".lnk" file (a UTF-16 path).
// Writes only when a requested bit is missing; S_OK without a write when all
// are set already. The result of the last step that ran.
ole::HRESULT FlagShortcutElevated(const char16_t* path, ole::DWORD flag);

// The whole program. On Windows older than Vista, or without a programs
// folder, it does nothing. Each token of "link.txt" is a shortcut path that
// is appended, as it stands, to the programs folder (so it starts with a
// backslash); without the file the default shortcut is marked. Tokens that
// do not fit the buffers, or that are not UTF-8, are skipped. The arguments
// are ignored; the result is always 0.
int wWinMain(void* instance, void* previousInstance, char16_t* commandLine, int showCommand);

}  // namespace elevate
