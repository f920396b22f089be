// The result file of "vcd" (written by the chooser, read by visual_cd).
#pragma once
#include <string>

// The result file's text for a chosen program path ("" or a bad path: an empty first line).
std::string vcd_result_text(const std::string& chosen);
// The path a result file names: 1 with the directory, 0 with the drive's
// root when line 2 names none, -1 when line 1 is too short (cancelled).
int parse_vcd_result(const std::string& text, std::string& path);
