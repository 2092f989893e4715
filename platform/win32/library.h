#pragma once
// Loading of plug-in libraries: the program's LoadLibraryA and
// GetProcAddress over the dynamic loader. Paths may use either separator.

namespace win32 {

// Loads the library at path (a shared object, whatever its extension); null
// when it cannot be loaded. Libraries stay loaded for the rest of the run.
void* LoadLibraryA(const char* path);
// The address of an exported symbol, or null.
void* GetProcAddress(void* library, const char* name);

}  // namespace win32
