// Setting up the editor on a text without a file or a terminal, feeding it
// keys as read_input delivers them, and reading the text back.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "core/base/strings.h"
#include "editor/buffer.h"
#include "editor/clip.h"
#include "editor/edit_commands.h"
#include "editor/line_store.h"
#include "editor/session.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "ui/window.h"

namespace editor_test {

// Lines of a text given with "\n" between them.
inline std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        size_t nl = text.find('\n', from);
        lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) return lines;
        from = nl + 1;
    }
}

// The text as it stands, lines joined by "\n".
inline std::string text() {
    std::string out;
    for (int32_t i = 0; i < editor.lineCount; i++) {
        if (i) out += '\n';
        out += line_text(i);
    }
    return out;
}

// The message boxes shown, "line1|line2" each; answers come from `answer`.
struct Boxes {
    static std::vector<std::string>& seen() {
        static std::vector<std::string> v;
        return v;
    }
    static int& answer() {
        static int a = 'y';
        return a;
    }
    Boxes() {
        seen().clear();
        answer() = 'y';
        message_box_hook = [](const char* a, const char* b, int) {
            seen().push_back(std::string(a) + "|" + (b ? b : ""));
            return answer();
        };
    }
    ~Boxes() { message_box_hook = nullptr; }
};

// Opens a session on a text (lines separated by "\n") with the cursor at (line, pos).
inline void open_on(const std::string& body, int32_t line = 0, int32_t pos = 0) {
    // The editor's own clipboard only: the desktop exchange has tests of its own.
    settings.pmclip = false;
    release_text();
    reset_session("C:\\test.txt");
    ASSERT_TRUE(reserve_text());
    clear_lines();
    for (const std::string& s : split(body))
        ASSERT_TRUE(append_line(line_copy(s.c_str())));
    EditorState& e = editor;
    e.topLine = line > text_rows() - 1 ? line - (text_rows() - 1) : 0;
    e.viewRow = line - e.topLine;
    e.workLineIndex = line;
    strcpy(e.workLine, e.lineTable[line]);
    e.viewCol = text_width(e.workLine, pos);
    e.cursorPos = pos;
    e.redrawAll = true;
}

// Splits a text with one "|" into the text and the cursor's line and position.
inline void locate(const std::string& marked, std::string& body, int32_t& line, int32_t& pos) {
    size_t bar = marked.find('|');
    ASSERT_NE(bar, std::string::npos) << marked;
    body = marked.substr(0, bar) + marked.substr(bar + 1);
    line = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < bar; i++)
        if (marked[i] == '\n') {
            line++;
            lineStart = i + 1;
        }
    pos = int32_t(bar - lineStart);
}

inline std::string with_cursor() {
    std::string out;
    for (int32_t i = 0; i < editor.lineCount; i++) {
        if (i) out += '\n';
        std::string s = line_text(i);
        if (i == cursor_line()) s.insert(size_t(editor.cursorPos), "|");
        out += s;
    }
    return out;
}

// Runs the passes that need no input (drawing, a pending Backspace).
inline void settle() {
    while (prepare_pass()) {
    }
}

// One key as read_input gives it: codes of 1000 and above come as 0 and a scan code.
inline void press(KeyCode key, uint16_t shift = 0) {
    settle();
    InputEvent ev;
    ev.shiftState = shift;
    if (key >= 1000 && key < 2000)
        editor_input(0, key - 1000, ev);
    else
        editor_input(key, 0, ev);
    settle();
}

// Typed text, one key per character.
inline void type(const std::string& s) {
    for (char c : s)
        press(uint8_t(c));
}

// A mouse event at a 0-based screen position.
inline void mouse(int kind, int row, int column, uint16_t shift = 0) {
    settle();
    InputEvent ev;
    ev.kind = kind;
    ev.row = row;
    ev.column = column;
    ev.shiftState = shift;
    editor_input(KEY_MOUSE, 0, ev);
    settle();
}

// The block as "l:p-l:p", or "none".
inline std::string block() {
    const EditBlock& b = editor.block;
    if (!b.marked) return "none";
    return std::to_string(b.startLine) + ":" + std::to_string(b.startPos) + "-" +
           std::to_string(b.endLine) + ":" + std::to_string(b.endPos);
}

// The cursor as "line:pos".
inline std::string cursor() {
    return std::to_string(cursor_line()) + ":" + std::to_string(editor.cursorPos);
}

// Row r (0-based screen row) of the grid as text.
inline std::string screen_row(int r) {
    std::vector<Cell> cells(static_cast<size_t>(columns));
    read_cells(r, 0, cells.data(), columns);
    std::string s;
    for (Cell c : cells)
        s += char(cell_char(c));
    return s;
}

// Attributes of row r: 'h' for the Highlight colour, '.' otherwise.
inline std::string highlight_row(int r, uint8_t high) {
    std::vector<Cell> cells(static_cast<size_t>(columns));
    read_cells(r, 0, cells.data(), columns);
    std::string s;
    for (Cell c : cells)
        s += cell_attr(c) == high ? 'h' : '.';
    return s;
}

// Closes whatever session a test left open.
struct Session {
    Boxes boxes;
    ~Session() {
        release_text();
        clear_clip(clipLines);
        autoIndent = false;
    }
};

} // namespace editor_test
