// Search and replace in the editor.
#include "editor/replace.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "editor/buffer.h"
#include "editor/display.h"
#include "editor/undo.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

char replaceText[SEARCH_TEXT_SIZE] = "";
SearchOptions replaceOptions;

namespace {

// Marks the match at (line, pos) and puts the cursor at its start.
void mark_match(int32_t line, int32_t pos, int32_t length) {
    place_cursor(line, pos);
    // endPos is the byte just after the match, and cursorAtEnd false keeps the start as the moving
    // end, so the marked block is exactly the match.
    editor.block = EditBlock{line, pos, line, pos + length, false, true};
}

// The option rows of the prompt; focus is the highlighted one (2 or 3), else none.
void draw_options(int focus) {
    // Focus values 2 and 3 highlight option rows 0 and 1 (focus == i + 2); both options sit side
    // by side on row 5, at columns 2 and 26.
    uint8_t normal = settings.colours[COLOUR_MESSAGES];
    uint8_t high = settings.colours[COLOUR_INPUT_FIELDS];
    const struct {
        bool on;
        const char* label;
    } rowsShown[2] = {{replaceOptions.matchCase, "Case sensitive"},
                      {replaceOptions.wholeWord, "Whole words"}};
    for (int i = 0; i < 2; i++) {
        char text[40];
        snprintf(text, sizeof text, "[%c] %s", rowsShown[i].on ? 'x' : ' ', rowsShown[i].label);
        set_attribute(focus == i + 2 ? high : normal);
        put_text(2 + 24 * i, 5, text);
    }
    set_attribute(normal);
}

// The prompt: text, replacement and options. False when cancelled.
bool ask_replace() {
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    Window w(-1, 5, 76, 12, colour, colour);
    put_text(2, 1, "Search for:");
    put_text(2, 3, "Replace with:");
    put_text(2, 6, "Tab: next  Space: option  Enter: start  Esc: cancel");
    // Copies of both texts and the options let Esc restore all three, undoing edits already made
    // in either field during this prompt.
    std::string keptFind = searchText, keptReplace = replaceText;
    SearchOptions keptOptions = replaceOptions;
    int focus = 0;
    for (;;) {
        draw_options(focus);
        int r;
        // Focus 0 and 1 are the two text fields, edited by edit_line; 2 and 3 are the option rows,
        // which read keys directly.
        if (focus < 2) {
            char* field = focus == 0 ? searchText : replaceText;
            r = edit_line(w, field, 2, focus == 0 ? 2 : 4, 73, -(SEARCH_TEXT_SIZE - 1), 0);
        } else {
            set_cursor_size(0);
            InputEvent ev;
            r = read_key(&ev);
            // Space flips the focused option and redraws without moving focus.
            if (r == ' ') {
                bool& on = focus == 2 ? replaceOptions.matchCase : replaceOptions.wholeWord;
                on = !on;
                continue;
            }
            // Keys on an option row become edit_line's result codes (0 accept, -1 cancel, 1080
            // next, 1072 previous), so the handling below serves the fields and the options alike;
            // any other key leaves focus where it is.
            if (r == 13) r = 0;
            if (r == 27) r = -1;
            if (r == 9 || r == KEY_DOWN || r == KEY_RIGHT) r = 1080;
            if (r == KEY_SHIFT_TAB || r == KEY_UP || r == KEY_LEFT) r = 1072;
        }
        if (r == 0) return true;
        if (r == -1) {
            snprintf(searchText, SEARCH_TEXT_SIZE, "%s", keptFind.c_str());
            snprintf(replaceText, SEARCH_TEXT_SIZE, "%s", keptReplace.c_str());
            replaceOptions = keptOptions;
            return false;
        }
        if (r == 1080) focus = (focus + 1) % 4;
        // Focus cycles through four stops; adding 3 modulo 4 is a step back, so 0 goes to 3.
        if (r == 1072) focus = (focus + 3) % 4;
    }
}

// The question for one match, placed away from the match's row.
int ask_on_screen() {
    EditorState& e = editor;
    // The text is drawn with the match marked before the question appears over it.
    e.redrawAll = false;
    draw_status_line();
    draw_text_area();
    int matchRow = e.viewRow + 2;
    // The question goes on the half of the screen away from the match. Example with 25 rows:
    // viewRow 15 gives matchRow 17, above 12, so the window opens at row 3; viewRow 2 gives 4, so
    // it opens at row 18.
    int top = matchRow > rows / 2 ? 3 : rows - 7;
    if (top < 1) top = 1;
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    Window w(-1, top, 46, top + 4, colour, colour);
    put_text(2, 1, "Replace this match?");
    w.add_button(2, 3, "Replace", REPLACE_ONE);
    w.add_button(14, 3, "All", REPLACE_ALL);
    w.add_button(22, 3, "Skip", REPLACE_SKIP);
    w.add_button(31, 3, "Cancel", REPLACE_STOP);
    for (;;) {
        int k = w.run_buttons();
        // Letters are folded to lower case so R, A and S match the answer codes; c (Cancel)
        // becomes REPLACE_STOP, and any other key waits for another.
        if (k >= 'A' && k <= 'Z') k += 32;
        if (k == 'c') k = REPLACE_STOP;
        if (k == REPLACE_ONE || k == REPLACE_ALL || k == REPLACE_SKIP || k == REPLACE_STOP)
            return k;
    }
}

} // namespace

int32_t replace_matches(const char* find, const char* replacement, const SearchOptions& options,
                        const std::function<int()>& ask, bool& tooLong) {
    EditorState& e = editor;
    tooLong = false;
    // An empty find text gives 0 without moving the cursor; the working line is stored first so
    // the table holds the current text.
    if (!find[0] || !store_work_line()) return 0;
    int32_t replLength = int32_t(strlen(replacement));
    int32_t line = cursor_line(), pos = e.cursorPos;
    int32_t count = 0, lastLine = -1, lastPos = 0;
    bool all = false;
    // One reused single-string vector hands each rebuilt line to replace_lines.
    std::vector<std::string> one(1);
    int32_t l, p, findLength = 0;
    while (find_match(find, options, line, pos, l, p, &findLength)) {
        // Once the user answers All, every later match is replaced without asking.
        if (!all) {
            mark_match(l, p, findLength);
            int answer = ask();
            e.block.marked = false;
            if (answer == REPLACE_STOP) break;
            if (answer == REPLACE_SKIP) {
                line = l;
                // A skipped match resumes the search one byte after its start, so a match
                // overlapping it can still be found.
                pos = p + 1;
                continue;
            }
            all = answer == REPLACE_ALL;
        }
        const char* s = e.lineTable[l];
        // Counted in 64 bits. Example: a 65530-byte line, a 2-byte match and a 10-byte replacement
        // give 65538, over MAX_LINE_LENGTH, so replacing stops before this line changes.
        int64_t length = int64_t(strlen(s)) - findLength + replLength;
        if (length > MAX_LINE_LENGTH) {
            tooLong = true;
            break;
        }
        one[0].assign(s, size_t(p));
        one[0].append(replacement);
        one[0].append(s + p + findLength);
        undo_note(l, 1, 1);
        if (!replace_lines(l, 1, one, nullptr)) break;
        // When the changed line is the one held in the working copy, the copy is refreshed so it
        // does not put the old text back.
        if (l == e.workLineIndex) strcpy(e.workLine, e.lineTable[l]);
        e.modified = true;
        count++;
        line = lastLine = l;
        // The next search starts after the inserted text, so a replacement containing the find
        // text (a to aa) is not matched again.
        pos = lastPos = p + replLength;
    }
    // With no replacement made, the cursor is placed again where it stood.
    if (lastLine >= 0)
        place_cursor(lastLine, lastPos);
    else
        place_cursor(cursor_line(), e.cursorPos);
    e.block.marked = false;
    e.redrawAll = true;
    return count;
}

void editor_replace() {
    // An empty search text after the prompt ends the command without a message.
    if (!store_work_line() || !ask_replace() || !searchText[0]) return;
    bool tooLong = false;
    int32_t count =
        replace_matches(searchText, replaceText, replaceOptions, ask_on_screen, tooLong);
    if (tooLong) {
        report_line_too_long();
    } else if (count == 0) {
        message_box("String not found", "", 0);
    } else {
        char text[64];
        snprintf(text, sizeof text, "%d replaced", int(count));
        message_box(text, "", 0);
    }
}
