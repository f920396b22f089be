// Going to a line by its number.
#include "editor/goto_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "editor/buffer.h"
#include "terminal/screen.h"
#include "ui/input_line.h"
#include "ui/window.h"

// Skips leading blanks and requires a digit next, so a sign, an empty text or blanks alone are
// refused; strtoll then reads base 10, trailing blanks are allowed, and any other trailing
// character or an overflow (ERANGE) refuses. Example: " 42 " gives 42.
bool parse_line_number(const char* text, int64_t& number) {
    while (*text == ' ')
        text++;
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    long long n = strtoll(text, &end, 10);
    while (*end == ' ')
        end++;
    if (*end || errno == ERANGE) return false;
    number = n;
    return true;
}

void go_to_line(int64_t number) {
    // Turns the 1-based number into a table index and clamps it: 0 or less goes to the first line,
    // and 500 in a 100-line text goes to index 99.
    int64_t line = number - 1;
    if (line >= editor.lineCount) line = editor.lineCount - 1;
    if (line < 0) line = 0;
    // The edited line goes back into the table before the cursor moves; if that fails the cursor
    // stays.
    if (!store_work_line()) return;
    place_cursor(int32_t(line), 0);
}

void go_to_line_command() {
    static char text[16] = "";
    uint8_t colour = settings.colours[COLOUR_MESSAGES];
    int64_t number = 0;
    {
        Window w(-1, 5, 30, 8, colour, colour);
        put_text(2, 1, "Go to line:");
        // The field opens with the cursor's current 1-based line number.
        snprintf(text, sizeof text, "%d", int(cursor_line() + 1));
        // A nonzero result is a cancel; the window closes at the brace, before the message box or
        // the move.
        if (edit_line(w, text, 2, 2, 25, 12, 0) != 0) return;
    }
    if (!parse_line_number(text, number)) {
        message_box("Not a line number", text, 0);
        return;
    }
    go_to_line(number);
}
