// Destination names of the copy and move command: wildcard edits and the
// target of one item.
#pragma once
#include <string>

// The wildcard edit of a name: '?' takes the source's character there, '*'
// takes the source's characters up to the one matching the pattern's next
// character, '.' moves past the source's next '.', others stand as they are.
std::string edit_name(const std::string& source, const std::string& pattern);
// The target path of source for the destination text typed.
std::string resolve_target(const std::string& source, const std::string& text);
// True when the text's last component holds '*' or '?'.
bool has_wildcard_component(const std::string& text);
