// Extended attributes: the host's xattrs (the "user." namespace and whatever
// else the process may read). Symbolic links take none. The stored attribute
// flags (user.dk.attrib) are not extended attributes and never show here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

// One extended attribute: full host name (with namespace) and value bytes.
struct ExtAttr {
    std::string name;
    std::string value;
};

// Names of a path's extended attributes (following links to their target).
int list_ext_attr_names(const std::string& path, std::vector<std::string>& names);
// All extended attributes of a path with their values.
int read_ext_attrs(const std::string& path, std::vector<ExtAttr>& attrs);
// All extended attributes of an open file.
int read_ext_attrs(FileHandle handle, std::vector<ExtAttr>& attrs);
// Writes attributes to a path; a "user." one that the target cannot hold gives
// 282 (no xattrs there) or 112 (no room); others that only a privileged
// process may write are skipped.
int write_ext_attrs(const std::string& path, const std::vector<ExtAttr>& attrs);
// The same on an open file.
int write_ext_attrs(FileHandle handle, const std::vector<ExtAttr>& attrs);
// Copies every extended attribute of one path to another (a link copies none).
int copy_ext_attrs(const std::string& from, const std::string& to);
// Attributes outside the user namespace that writes skipped because the
// target or the process refused them, since the program started.
uint64_t ext_attrs_skipped();
// Total size of a path's extended attributes: names plus values, in bytes.
int ext_attrs_size(const std::string& path, uint64_t& bytes);
