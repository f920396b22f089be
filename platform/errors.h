// System error codes as the file manager knows them, and the one table that
// turns a host errno into them.
#pragma once
#include <string>

// The error codes of the old system that file operations can return.
enum : int {
    ERR_NONE = 0,
    ERR_INVALID_FUNCTION = 1, // operation not supported by the host (ENOSYS)
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_TOO_MANY_OPEN_FILES = 4,
    ERR_ACCESS_DENIED = 5, // also: the target already exists (create, mkdir, rename)
    ERR_INVALID_HANDLE = 6,
    ERR_NOT_ENOUGH_MEMORY = 8,
    ERR_INVALID_DRIVE = 15,     // no drive with that letter
    ERR_CURRENT_DIRECTORY = 16, // removing the process's current directory
    ERR_NOT_SAME_DEVICE = 17,   // rename across file systems (EXDEV)
    ERR_NO_MORE_FILES = 18,
    ERR_WRITE_PROTECT = 19, // read-only file system
    ERR_NOT_READY = 21,
    ERR_CRC = 23, // I/O error while reading
    ERR_SECTOR_NOT_FOUND = 27,
    ERR_WRITE_FAULT = 29, // I/O error while writing
    ERR_GEN_FAILURE = 31, // any errno the table does not know
    ERR_SHARING_VIOLATION = 32,
    ERR_LOCK_VIOLATION = 33,
    ERR_NOT_SUPPORTED = 50, // the file system cannot store what was asked
    ERR_NETWORK = 59,       // unexpected network error
    ERR_FILE_EXISTS = 80,   // not produced by the table: see ERR_ACCESS_DENIED
    ERR_CANNOT_MAKE = 82,
    ERR_INVALID_PARAMETER = 87,
    ERR_INTERRUPT = 95,
    ERR_BROKEN_PIPE = 109,
    ERR_DISK_FULL = 112,
    ERR_INVALID_NAME = 123,
    ERR_SEEK_ON_DEVICE = 132,
    ERR_DIR_NOT_EMPTY = 145,
    ERR_FILENAME_EXCED_RANGE = 206,
    ERR_CIRCULARITY_REQUESTED = 250, // moving a directory into itself
    ERR_DIRECTORY_IN_CDS = 251,
    ERR_EAS_NOT_SUPPORTED = 282, // the target file system has no extended attributes
};

// The system error code for a host errno (the one table; see errors.cpp).
int error_from_errno(int err);
// As error_from_errno, but ENOENT becomes 3 (path not found) when the
// directory that should hold hostPath does not exist either.
int error_for_path(int err, const std::string& hostPath);
