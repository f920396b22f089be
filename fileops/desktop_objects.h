// Desktop objects: launcher files for program files, symbolic links (shadows)
// for everything else, in the user's desktop directory.
#pragma once
#include <string>

// Title of an object: the name cut at its last ".", first character upper-cased.
std::string object_title(const std::string& name);
// True for a program file: *.exe *.cmd *.bat *.com or a host executable.
bool is_program_file(const std::string& name, bool executable);
// Text of a launcher file for a program (host paths).
std::string launcher_text(const std::string& title, const std::string& program,
                          const std::string& directory);
// Makes the object for one file (program path) in desktopDir; an existing one is left alone.
int make_object(const std::string& programPath, bool executable, bool isDirectory,
                const std::string& desktopDir);
