/*
 * Holds the global settings record, the association list and the stored paths, the tables of names
 * and default colours, and the helpers that make and release their pool strings. Every string goes
 * in through duplicate_string and out through pool_free. reset_settings frees a record's strings
 * before giving it fresh values, so it must only get a record whose string fields are pool strings
 * or null. The "manual" default is built from the program path set by set_settings_program_path,
 * so reset_settings must run again after that call to pick it up.
 */
#include "config/settings.h"

#include <cstring>
#include <string>

#include "core/base/pool.h"
#include "core/base/strings.h"
#include "platform/drives.h"

// One name per ColourSlot, in enum order, so colour_slot_names[COLOUR_MENU] is "Menu".
const char* const colour_slot_names[COLOUR_SLOT_COUNT] = {
    "Panel",          "Highlight",    "Tagged",   "Highlight-Tagged", "Directories",
    "Directory High", "Command Line", "Messages", "Errors",           "Input Fields",
    "Screen Saver",   "Menu",         "Menu Bar", "Menu Highlight",   "Menu Quick Key",
    "Disabled Menu",  "File Viewer",  "Clock",
};

// On the panel's blue: links light magenta, dangling links light red, FIFOs
// brown, sockets magenta, devices white, programs green.
const uint8_t default_type_colours[TYPE_COLOUR_COUNT] = {0x1D, 0x1C, 0x16, 0x15, 0x1F, 0x12};

// One attribute per ColourSlot in enum order; reset_colours copies all of them.
const uint8_t default_colours[COLOUR_SLOT_COUNT] = {
    0x1B, 0x30, 0x1E, 0x3E, 0x1A, 0x20, 0x07, 0x70, 0x4F,
    0x30, 0x03, 0x3F, 0x30, 0x0F, 0x0E, 0x07, 0x1B, 0x30,
};

// The index of a name is the value kept in leftsort/rightsort: "time" is 2 and "rsize" is 8.
const char* const sort_names[SORT_NAME_COUNT] = {
    "name", "extension", "time", "size", "unsorted", "rname", "rextension", "rtime", "rsize",
};
const char* const style_names[STYLE_NAME_COUNT] = {"full", "brief", "wide", "tree"};
const char* const type_names[TYPE_NAME_COUNT] = {"files", "info"};

namespace {

std::string programPath; // host path of the executable, for the "manual" default

// The program's path with everything from the last "." of its name replaced by ext.
std::string program_path_with(const char* ext) {
    // A "." counts only when it comes after the last "/". So "/opt/dk.exe" gives "/opt/dk.inf",
    // "/opt/my.d/dk" gives "/opt/my.d/dk.inf", and an empty path gives "dk.inf".
    std::string p = programPath.empty() ? std::string("dk") : programPath;
    size_t slash = p.rfind('/');
    size_t dot = p.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
    return p + ext;
}

// The record as the program starts: strings from the pool, never null.
Settings initial_settings() {
    // Starts from a default-constructed record, whose string fields are all null, and lets
    // reset_settings fill them.
    Settings s;
    reset_settings(s);
    return s;
}

} // namespace

// programPath is defined earlier in this file, so it is already built but empty here; the first
// manual default is therefore "dk.inf".
Settings settings = initial_settings();
Associations associations;
StoredPaths storedPaths;

void set_settings_program_path(const char* path) {
    programPath = path ? path : "";
}

std::string program_file_path(const char* ext) {
    return program_path_with(ext);
}

void reset_colours(Settings& s) {
    std::memcpy(s.colours, default_colours, sizeof s.colours);
    std::memcpy(s.typecolours, default_type_colours, sizeof s.typecolours);
}

// The copy is made before the old string is freed, so a failed copy leaves the field as it was. It
// also lets value be the field's own string.
bool set_setting_string(char*& field, const char* value) {
    char* copy = duplicate_string(value ? value : "");
    if (!copy) return false;
    pool_free(field);
    field = copy;
    return true;
}

void reset_settings(Settings& s) {
    char* Settings::*const strings[] = {
        &Settings::background, &Settings::editor, &Settings::editor2,    &Settings::manual,
        &Settings::left,       &Settings::right,  &Settings::leftfilter, &Settings::rightfilter,
        &Settings::treedir,    &Settings::viewer, &Settings::viewer2,
    };
    // Each string is freed and nulled first, because the assignment from fresh below would
    // overwrite the pointers without releasing them.
    for (char* Settings::*field : strings) {
        pool_free(s.*field);
        s.*field = nullptr;
    }
    Settings fresh;
    s = fresh;
    set_setting_string(s.background, "start /f ");
    set_setting_string(s.editor, "");
    set_setting_string(s.editor2, "e");
    // The manual beside the program, in program form (the ".inf" is read as
    // the man page of the same name when the manual is asked for).
    std::string manual = program_path_with(".inf"), programForm;
    // Only an absolute host path that to_program_path accepts is turned into program form;
    // otherwise the host form is kept.
    if (manual[0] == '/' && to_program_path(manual, programForm)) manual = programForm;
    set_setting_string(s.manual, manual.c_str());
    set_setting_string(s.left, "");
    set_setting_string(s.right, "");
    set_setting_string(s.leftfilter, "*");
    set_setting_string(s.rightfilter, "*");
    set_setting_string(s.treedir, "");
    set_setting_string(s.viewer, "");
    set_setting_string(s.viewer2, "list");
    reset_colours(s);
}

void clear_associations(Associations& a) {
    for (int i = 0; i < a.count; ++i) {
        pool_free(a.items[i].pattern);
        pool_free(a.items[i].command);
        // Nulls the freed pointers so that the slot holds no stale strings.
        a.items[i] = Association{};
    }
    a.count = 0;
}

bool add_association(Associations& a, const char* pattern, const char* command) {
    if (a.count >= MAX_ASSOCIATIONS) return false;
    char* p = duplicate_string(pattern);
    char* c = duplicate_string(command);
    // If either copy fails, both are released and the list stays unchanged.
    if (!p || !c) {
        pool_free(p);
        pool_free(c);
        return false;
    }
    a.items[a.count++] = Association{p, c};
    return true;
}

const Association* find_association(const Associations& a, const char* name) {
    // The first match in file order wins, so an earlier pattern takes precedence over a later,
    // broader one.
    for (int i = 0; i < a.count; ++i)
        if (wildcard_match(a.items[i].pattern, name)) return &a.items[i];
    return nullptr;
}

void clear_stored_paths(StoredPaths& p) {
    for (char*& slot : p.slot) {
        pool_free(slot);
        slot = nullptr;
    }
}

bool set_stored_path(StoredPaths& p, int d, const char* path) {
    // An index outside 0..9 changes nothing. A failed copy also returns false and leaves the slot
    // as it was.
    if (d < 0 || d >= STORED_PATH_COUNT) return false;
    char* copy = nullptr;
    if (path) {
        copy = duplicate_string(path);
        if (!copy) return false;
    }
    pool_free(p.slot[d]);
    p.slot[d] = copy;
    return true;
}
