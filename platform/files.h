// File-system services in the terms of the old system. Every function takes
// program paths (C:\dir\name, or names relative to the current directory,
// see drives.h) and returns 0 or a system error code (errors.h).
#pragma once
#include "platform/dir_entries.h"  // remove, make and remove directories, rename, same file
#include "platform/file_handles.h" // files opened by handle
#include "platform/file_info.h"    // attributes, packed dates, path information
#include "platform/find.h"         // find-first/next
