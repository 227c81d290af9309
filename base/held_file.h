#pragma once
// A file written into a folder that other programs can write to (the temporary folder), held so
// that nobody else can change, replace or remove it while it is being used.
#include <windows.h>

#include "base/handles.h"

// Writes bytes as a new file named path, readable and runnable by everyone but changeable only
// by administrators and the system, and returns a read handle that shares reading only: while it
// is open no other handle can write, delete or rename the file, and starting it as a program
// still works. Whatever held the name before is replaced without being followed or written to:
// a file or a link is replaced by a rename, an empty folder is removed; a folder with content, a
// link that cannot be removed as itself or a file that cannot be replaced (read-only, running)
// fails. The handle is returned only after checking that the name holds exactly the file and
// bytes written. Empty after logging why.
UniqueFile WriteHeldFile(const wchar_t* path, const void* bytes, DWORD size);
