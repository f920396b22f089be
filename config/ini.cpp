/*
 * Loads and saves the program's settings as a text file of lines. A line with '=' is a directive,
 * looked up by name, ignoring case, first in the 37-entry table, then in the host table, then as a
 * stored path named like d[0-9]. A line with only ':' adds an association "pattern: command". A
 * full load resets settings, associations and stored paths before applying lines, while an
 * associations-only load replaces just the associations. Each save first reloads associations from
 * the target file and runs the save hook, then writes associations, the directives in table order,
 * host settings that differ from defaults, and the stored paths.
 */
#include "config/ini.h"

#include <cstdio>
#include <cstring>

#include "core/base/strings.h"
#include "core/base/text_fit.h"
#include "platform/hostfile.h"

namespace {

// Selects which Directive member a directive uses: flag for OnOff, number for Number and TimeMode,
// text for String, and index with names for Name. Colours and TypeColours go straight to the
// colour arrays.
enum class Kind { OnOff, Number, String, Name, TimeMode, Colours, TypeColours };

// One directive: its name, type and field. Lookup and writing follow this order.
struct Directive {
    const char* name;
    Kind kind;
    bool Settings::*flag = nullptr;
    int16_t Settings::*number = nullptr;
    char* Settings::*text = nullptr;
    int32_t Settings::*index = nullptr;
    // Accepted values for a Name directive; the stored index is a position in this list.
    const char* const* names = nullptr;
    int nameCount = 0;
};

// These helpers fill the member pointers by position and leave the others null: number() puts f in
// the second pointer, number.
Directive on_off(const char* name, bool Settings::*f) {
    return {name, Kind::OnOff, f};
}
Directive number(const char* name, int16_t Settings::*f) {
    return {name, Kind::Number, nullptr, f};
}
Directive text(const char* name, char* Settings::*f) {
    return {name, Kind::String, nullptr, nullptr, f};
}
Directive name_of(const char* name, int32_t Settings::*f, const char* const* names, int count) {
    return {name, Kind::Name, nullptr, nullptr, nullptr, f, names, count};
}

// The order here is the order in which directives are tried and written. timemode is built by hand
// because TimeMode shares the number member.
const Directive directives[] = {
    on_off("autosave", &Settings::autosave),
    text("background", &Settings::background),
    on_off("clock", &Settings::clock),
    number("codepage", &Settings::codepage),
    number("confirmations", &Settings::confirmations),
    text("editor", &Settings::editor),
    text("editor2", &Settings::editor2),
    on_off("fullscreen", &Settings::fullscreen),
    text("manual", &Settings::manual),
    on_off("hidden", &Settings::hidden),
    text("left", &Settings::left),
    text("right", &Settings::right),
    text("leftfilter", &Settings::leftfilter),
    text("rightfilter", &Settings::rightfilter),
    name_of("leftsort", &Settings::leftsort, sort_names, SORT_NAME_COUNT),
    name_of("rightsort", &Settings::rightsort, sort_names, SORT_NAME_COUNT),
    name_of("leftstyle", &Settings::leftstyle, style_names, STYLE_NAME_COUNT),
    name_of("rightstyle", &Settings::rightstyle, style_names, STYLE_NAME_COUNT),
    on_off("leftshowing", &Settings::leftshowing),
    on_off("rightshowing", &Settings::rightshowing),
    name_of("lefttype", &Settings::lefttype, type_names, TYPE_NAME_COUNT),
    name_of("righttype", &Settings::righttype, type_names, TYPE_NAME_COUNT),
    number("lines", &Settings::lines),
    number("mouspeed", &Settings::mouspeed),
    on_off("numlock", &Settings::numlock),
    on_off("pathprompt", &Settings::pathprompt),
    on_off("pmclip", &Settings::pmclip),
    number("saver", &Settings::saver),
    number("scrolldelay", &Settings::scrolldelay),
    on_off("stickyalt", &Settings::stickyalt),
    on_off("tagdirs", &Settings::tagdirs),
    {"timemode", Kind::TimeMode, nullptr, &Settings::timemode},
    text("treedir", &Settings::treedir),
    on_off("use132", &Settings::use132),
    text("viewer", &Settings::viewer),
    text("viewer2", &Settings::viewer2),
    {"colours", Kind::Colours},
};
// Pins the table at 37 entries, so adding one fails the build until this count is changed with it.
static_assert(sizeof directives / sizeof directives[0] == 37);

// Settings of the host beyond the 37: read like the others, written only
// when they differ from their defaults, so an ini file of the 37 stays as it is.
const char* const path_style_names[] = {"host", "drive"};
// pathstyle stores 0 for host and 1 for drive.
const Directive hostDirectives[] = {
    name_of("pathstyle", &Settings::pathstyle, path_style_names, 2),
    on_off("history", &Settings::history),
    on_off("subshell", &Settings::subshell),
    {"typecolours", Kind::TypeColours},
};

std::string iniArgument; // first command-line argument naming an ini file
std::string configDir;   // user's config directory for dk
std::string lastPath;    // path last chosen for the ini file
// Called with settings just before each write.
SettingsSaveHook saveHook = nullptr;

// Folds ASCII A-Z only and needs both strings to end together: ON matches on, but onx does not.
bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a | 0x20) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b | 0x20) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

char upper_letter(char c) {
    return (c >= 'a' && c <= 'z') ? char(c & ~0x20) : c;
}

// Reads an optionally signed decimal integer at *p, saturating at the 32-bit
// limits; false (p unchanged) when there is none.
bool read_integer(const char*& p, long& value) {
    // Digits past the 32-bit limit are still consumed but no longer added. An overshoot from the
    // last added digit is cut back to 2147483647, and a minus sign gives at most -2147483647.
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (*q < '0' || *q > '9') return false;
    long v = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        if (v < 0x7FFFFFFFL) v = v * 10 + (*q - '0');
    if (v > 0x7FFFFFFFL) v = 0x7FFFFFFFL;
    value = negative ? -v : v;
    p = q;
    return true;
}

// The value's leading integer, limited to 16 bits; no digits give 0.
int16_t number_value(const char* value) {
    long v = 0;
    read_integer(value, v);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return int16_t(v);
}

// Each kind parses leniently: OnOff is on only for "on" in any case, and TimeMode is 24 only for
// exactly "24", else 12. An unknown name stores index 0.
void apply_directive(const Directive& d, const char* value) {
    switch (d.kind) {
    case Kind::OnOff:
        settings.*d.flag = same_text_ignoring_case(value, "on");
        break;
    case Kind::Number:
        settings.*d.number = number_value(value);
        break;
    case Kind::String:
        set_setting_string(settings.*d.text, value);
        break;
    case Kind::TimeMode:
        settings.timemode = std::strcmp(value, "24") == 0 ? 24 : 12;
        break;
    case Kind::Name: {
        int32_t found = 0;
        for (int i = 0; i < d.nameCount; ++i)
            if (same_text_ignoring_case(value, d.names[i])) {
                found = i;
                break;
            }
        settings.*d.index = found;
        break;
    }
    // Reads blank-separated integers into the slots in order, stopping at the first non-number so
    // that later slots keep their values. Each value is masked to seven bits, so 255 and -1 both
    // give 127.
    case Kind::Colours: {
        const char* p = value;
        for (int slot = 0; slot < COLOUR_SLOT_COUNT; ++slot) {
            while (is_blank(*p))
                ++p;
            long v = 0;
            if (!read_integer(p, v)) break;
            settings.colours[slot] = uint8_t(v & 0x7F);
        }
        break;
    }
    // Same reading as Colours, into the type colour slots.
    case Kind::TypeColours: {
        const char* p = value;
        for (int slot = 0; slot < TYPE_COLOUR_COUNT; ++slot) {
            while (is_blank(*p))
                ++p;
            long v = 0;
            if (!read_integer(p, v)) break;
            settings.typecolours[slot] = uint8_t(v & 0x7F);
        }
        break;
    }
    }
}

// Every bad directive is counted, but at most INI_MESSAGES_MAX messages are kept. The name gets
// the room left by the fixed words and the line number, and never less than 10 characters.
void note_bad_directive(const char* name, IniReadState& state) {
    if (!state.result) return;
    ++state.result->badDirectives;
    if (int(state.result->messages.size()) >= INI_MESSAGES_MAX) return;
    // A long name is cut in its middle so that the message's own words and the
    // line number fit in a message box.
    std::string tail = ") in dk.ini, line " + std::to_string(state.line);
    std::string text = "Bad directive (";
    int room = INI_MESSAGE_WIDTH - int(text.size() + tail.size());
    text += shorten_middle(name, room < 10 ? 10 : room);
    state.result->messages.push_back(text + tail);
}

// Reads lines ending in LF, CR, CR LF or LF CR. NUL bytes are dropped; a line
// longer than INI_LINE_MAX keeps its first INI_LINE_MAX characters.
bool read_line(std::FILE* f, char* line) {
    // A failed first read ends the file; a last line with no line break is still returned.
    int c = std::getc(f);
    if (c == EOF) return false;
    int len = 0;
    while (c != EOF && c != '\n' && c != '\r') {
        if (c != 0 && len < INI_LINE_MAX) line[len++] = char(c);
        c = std::getc(f);
    }
    line[len] = 0;
    if (c == '\n' || c == '\r') {
        int next = std::getc(f);
        // A break of two different characters counts once, but two alike end two lines: a, LF, CR,
        // b gives the lines a and b, while a, LF, LF, b gives a, an empty line and b.
        if (next != EOF && !((next == '\n' || next == '\r') && next != c)) std::ungetc(next, f);
    }
    return true;
}

// state.line is advanced by apply_settings_line, so it counts every line read, blank ones
// included.
void read_lines(std::FILE* f, IniReadState& state) {
    char line[INI_LINE_MAX + 1];
    while (read_line(f, line))
        apply_settings_line(line, state);
}

// Appends text with its line breaks made blanks, so that a value stays on its line.
void add_clean(std::string& out, const char* text) {
    for (const char* p = text; *p; ++p)
        out += (*p == '\n' || *p == '\r') ? ' ' : *p;
}

void add_value_line(std::string& out, const char* name, const char* value) {
    out += name;
    out += '=';
    add_clean(out, value);
    out += '\n';
}

} // namespace

// The first argument names the ini file unless it is a switch. lastPath is cleared until
// settings_file_path picks one.
void set_settings_location(const char* programPath, const char* firstArgument,
                           const char* userConfigDir) {
    set_settings_program_path(programPath);
    iniArgument = (firstArgument && !is_switch_argument(firstArgument)) ? firstArgument : "";
    configDir = userConfigDir ? userConfigDir : "";
    lastPath.clear();
}

// Only a leading slash with no further slash makes a switch: /x is one, while /home/u/dk.ini is a
// path.
bool is_switch_argument(const char* argument) {
    return argument && argument[0] == '/' && !std::strchr(argument + 1, '/');
}

// The argument is used when it is readable for a load or replaceable for a save. Otherwise the
// program's path with .ini is used, moved into configDir under the same name when a config
// directory is known and the program's directory is not writable.
std::string settings_file_path(bool write) {
    if (!iniArgument.empty() &&
        (write ? host_file_replaceable(iniArgument) : host_file_readable(iniArgument))) {
        lastPath = iniArgument;
        return lastPath;
    }
    std::string beside = program_file_path(".ini");
    if (!configDir.empty() && !host_dir_writable(host_directory_of(beside)))
        lastPath = configDir + "/" + host_name_of(beside);
    else
        lastPath = beside;
    return lastPath;
}

const std::string& settings_last_path() {
    return lastPath;
}

// The line counter advances first so that messages name the right line, and the line is cut at
// INI_LINE_MAX. An '=' anywhere makes it a directive even when a ':' comes first, so d3=c:\work
// stays a directive and stores C:\work in slot 3. Lines with neither are ignored, and directive
// lines are skipped in an associations-only load.
void apply_settings_line(const char* line, IniReadState& state) {
    ++state.line;
    char buf[INI_LINE_MAX + 1];
    std::strncpy(buf, line, INI_LINE_MAX);
    buf[INI_LINE_MAX] = 0;
    if (char* eq = std::strchr(buf, '=')) {
        if (state.associationsOnly) return;
        *eq = 0;
        char* name = buf;
        char* value = eq + 1;
        trim_blanks(name);
        trim_blanks(value);
        for (const Directive& d : directives)
            if (same_text_ignoring_case(name, d.name)) {
                apply_directive(d, value);
                return;
            }
        for (const Directive& d : hostDirectives)
            if (same_text_ignoring_case(name, d.name)) {
                apply_directive(d, value);
                return;
            }
        if (wildcard_match("d[0-9]", name) && wildcard_match("[A-Z]:*", value)) {
            value[0] = upper_letter(value[0]);
            set_stored_path(storedPaths, name[1] - '0', value);
            return;
        }
        note_bad_directive(name, state);
        return;
    }
    if (char* colon = std::strchr(buf, ':')) {
        *colon = 0;
        char* pattern = buf;
        char* command = colon + 1;
        trim_blanks(pattern);
        trim_blanks(command);
        add_association(associations, pattern, command);
    }
}

SettingsLoadResult load_settings_from(const std::string& path, bool associationsOnly,
                                      int screenRows, int screenColumns) {
    SettingsLoadResult result;
    IniReadState state;
    state.associationsOnly = associationsOnly;
    state.result = &result;
    std::FILE* f = host_file_readable(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (associationsOnly) {
        // Without a readable file the associations held stay, so a save cannot drop them.
        if (!f) return result;
        clear_associations(associations);
        read_lines(f, state);
        std::fclose(f);
        result.fileRead = true;
        result.lineCount = state.line;
        return result;
    }
    reset_settings(settings);
    clear_associations(associations);
    clear_stored_paths(storedPaths);
    if (f) {
        read_lines(f, state);
        std::fclose(f);
        result.fileRead = true;
    }
    result.lineCount = state.line;
    settings.left[0] = upper_letter(settings.left[0]);
    settings.right[0] = upper_letter(settings.right[0]);
    if (settings.mouspeed <= 0 || settings.mouspeed > 1000) settings.mouspeed = 8;
    result.wantedRows = settings.lines > 0 ? settings.lines : screenRows;
    result.wantedColumns = settings.use132 ? 132 : screenColumns;
    result.changeVideoMode =
        result.wantedRows != screenRows || (settings.use132 && screenColumns < 132);
    return result;
}

SettingsLoadResult load_settings(bool associationsOnly, int screenRows, int screenColumns) {
    return load_settings_from(settings_file_path(false), associationsOnly, screenRows,
                              screenColumns);
}

void set_settings_save_hook(SettingsSaveHook hook) {
    saveHook = hook;
}

// Writes the associations, a blank line, the 37 directives, the host settings that differ from
// defaults, another blank line and the stored paths. In the colour lists each value is followed by
// a blank.
std::string settings_text() {
    std::string out;
    for (int i = 0; i < associations.count; ++i) {
        add_clean(out, associations.items[i].pattern);
        out += ": ";
        add_clean(out, associations.items[i].command);
        out += '\n';
    }
    out += '\n';
    for (const Directive& d : directives) {
        switch (d.kind) {
        case Kind::OnOff:
            add_value_line(out, d.name, settings.*d.flag ? "on" : "off");
            break;
        case Kind::Number:
        case Kind::TimeMode:
            add_value_line(out, d.name, std::to_string(settings.*d.number).c_str());
            break;
        case Kind::String:
            add_value_line(out, d.name, settings.*d.text);
            break;
        case Kind::Name: {
            int32_t i = settings.*d.index;
            // Reversed "unsorted" is still unsorted.
            if (i >= d.nameCount && i - 5 >= 0 && i - 5 < d.nameCount) i -= 5;
            add_value_line(out, d.name, d.names[(i >= 0 && i < d.nameCount) ? i : 0]);
            break;
        }
        case Kind::Colours: {
            std::string list;
            for (uint8_t c : settings.colours)
                list += std::to_string(c) + " ";
            add_value_line(out, d.name, list.c_str());
            break;
        }
        case Kind::TypeColours:
            break; // written with the host settings below
        }
    }
    // Host settings are compared with a freshly constructed Settings, and type colours with
    // default_type_colours, so the file keeps only the ones that were changed.
    Settings defaults;
    for (const Directive& d : hostDirectives) {
        if (d.kind == Kind::OnOff && settings.*d.flag != defaults.*d.flag)
            add_value_line(out, d.name, settings.*d.flag ? "on" : "off");
        if (d.kind == Kind::Name && settings.*d.index != defaults.*d.index)
            add_value_line(out, d.name, d.names[settings.*d.index]);
        if (d.kind == Kind::TypeColours && std::memcmp(settings.typecolours, default_type_colours,
                                                       sizeof settings.typecolours) != 0) {
            std::string list;
            for (uint8_t c : settings.typecolours)
                list += std::to_string(c) + " ";
            add_value_line(out, d.name, list.c_str());
        }
    }
    out += '\n';
    // A slot is written only when it is set.
    for (int n = 0; n < STORED_PATH_COUNT; ++n) {
        const char* p = storedPaths.slot[n];
        // A path with a line break cannot be stored in a line of its own.
        if (p && !std::strpbrk(p, "\r\n")) {
            char name[4] = {'d', char('0' + n), 0, 0};
            add_value_line(out, name, p);
        }
    }
    return out;
}

namespace {

// The hook runs before the text is built, so its changes are saved. The file's directory is
// created first, and a failure there writes nothing.
bool write_settings(const std::string& path) {
    if (saveHook) saveHook(settings);
    if (!host_make_dirs(host_directory_of(path))) return false;
    return host_replace_file(path, settings_text());
}

} // namespace

// Associations are reloaded from the target file before writing, so ones edited there since
// loading are kept; an unreadable file keeps those held in memory.
bool save_settings_to(const std::string& path) {
    load_settings_from(path, true);
    return write_settings(path);
}

// The reload uses the path chosen for reading and the write uses the path chosen for writing.
// These differ when the argument is readable but not replaceable.
bool save_settings() {
    load_settings(true);
    return write_settings(settings_file_path(true));
}
