// Fast listing of directories for walks over a whole drive: the name and
// kind of each entry come from the directory itself, without a further look
// at the entry; the few entries that need more are asked about one by one.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

// What a directory entry is, as the directory tells it.
enum class EntryKind : uint8_t {
    Directory,
    Link, // a symbolic link (never followed by a listing)
    Other,
};

// One entry of a listing.
struct DirEntryView {
    const char* name = nullptr; // valid until the next dir_list_next
    EntryKind kind = EntryKind::Other;
};

// An open listing; create with dir_list_open, release with dir_list_close.
struct DirList;

// Opens a directory (program path) for listing: 0, 3, 5, 21... With
// throughLink false a symbolic link is not entered (3).
int dir_list_open(const std::string& path, DirList*& list, bool throughLink = true);
// The next entry, "." and ".." left out; false at the end (or when reading fails).
bool dir_list_next(DirList* list, DirEntryView& entry);
// Device of the listed directory (a different one below it is a mount point).
uint64_t dir_list_device(const DirList* list);
// True when an entry has the hidden attribute (a dot name or a stored flag).
bool dir_list_hidden(DirList* list, const char* name);
// The find record of an entry (links followed, as find_first gives it).
int dir_list_info(DirList* list, const char* name, FileInfo& info);
// Size in bytes of an entry that is a regular file (0 for anything else; no link followed).
uint64_t dir_list_file_size(DirList* list, const char* name);
// remove_file of an entry of the listed directory, with the same answers (no
// path resolved again).
int dir_list_remove(DirList* list, const char* name);
// Ends a listing (null is allowed).
void dir_list_close(DirList*& list);
