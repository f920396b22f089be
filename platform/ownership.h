// Whether a file may be trusted to hold commands to run: the check other
// file managers make before they take a menu file from the current directory.
#pragma once
#include "platform/files.h"

// True when the open file is a regular file that belongs to this user or to
// root and that neither its group nor others may write.
bool file_is_trusted(FileHandle handle);
