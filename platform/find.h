// Find-first/next over a directory: records of the names that match a
// pattern and an attribute mask. Symbolic links are listed as what they
// point to, with isLink set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_info.h"

// An open find; create with find_first, release with find_close.
struct FindState;
using FindHandle = FindState*;

// Starts a find over pattern (a directory, a separator, then a name with * and ?,
// matched ignoring case) and fills records with up to maxRecords entries.
// "." and ".." come first except in a drive root. mask: attributes a record
// may have (hidden, system, directory) and must have (high byte).
// 0 with at least one record; 18 no match; 3 directory missing; 21 not ready.
int find_first(const std::string& pattern, uint16_t mask, FindHandle& handle,
               std::vector<FileInfo>& records, int maxRecords);
// The next records of a find; 0 with at least one record, 18 when no more,
// or the error that ended the directory stream early (once, after its last record).
int find_next(FindHandle handle, std::vector<FileInfo>& records, int maxRecords);
// Ends a find (null is allowed).
void find_close(FindHandle& handle);
// True when a name matches a find pattern (ignoring case; "*.*" also matches names without a dot).
bool find_pattern_match(const std::string& pattern, const std::string& name);
