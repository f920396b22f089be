// Video mode and the function-key bar.
#include <cstring>

#include "config/settings.h"
#include "terminal/screen.h"

// Builds one row of up to 132 cells in the menu-bar colour and marks a gap before each of the ten
// labels in the command-line colour. Each label is then written over the row, and each of its
// characters keeps the colour its cell already has. Only min(columns, 132) cells are sent.
void draw_key_bar(int x, int y, const char* const labels[10]) {
    Cell line[132];
    uint8_t bar = settings.colours[COLOUR_MENU_BAR];
    uint8_t cmd = settings.colours[COLOUR_COMMAND_LINE];
    for (Cell& c : line)
        c = make_cell(' ', bar);
    int n = columns < 132 ? columns : 132;
    int w = n / 10;
    for (int i = 0; i < 10; i++) {
        // With 80 columns w is 8. Label 0's gap is column 0, label 1's is columns 7-8 and label
        // 9's is columns 71-73. So the first character of each label shows in the command-line
        // colour, and the first two of the last label do.
        int from = i == 0 ? 0 : i * w - 1;
        int count = i == 0 ? 1 : i == 9 ? 3 : 2;
        // (Below 10 columns the labels have no width: the gaps start at 0.)
        for (int c = from < 0 ? 0 : from; c < from + count && c < 132; c++)
            line[c] = make_cell(' ', cmd);
        const char* label = labels[i] ? labels[i] : "";
        for (int k = 0; label[k] && i * w + k < 132; k++)
            line[i * w + k] = make_cell(uint8_t(label[k]), cell_attr(line[i * w + k]));
    }
    int row = screenState.windowTop + y - 1, col = screenState.windowLeft + x - 1;
    term_write_cells(row, col, line, n);
    // A screen wider than 132 columns: the rest of the row in the bar colour.
    if (columns > 132) term_fill(row, col + 132, make_cell(' ', bar), columns - 132);
}

void query_video_mode() {
    int r, c;
    term_size(r, c);
    rows = int16_t(r);
    columns = int16_t(c);
    screenState.screenRows = rows;
    screenState.screenColumns = columns;
    // However few rows compute_list_rows returns, the list keeps at least one row.
    listRows = compute_list_rows(rows, settings.fullscreen);
    if (listRows < 1) listRows = 1;
}

void set_video_mode(int wanted) {
    // Never asks for fewer than 25 rows. A refused size is tried again with one row fewer, and the
    // loop gives up once r reaches 25, leaving rows as it was.
    int r = wanted < 25 ? 25 : wanted;
    for (;;) {
        int cols = settings.use132 ? 132 : 80;
        bool ok = term_request_size(r, cols);
        if (!ok && cols != 80) ok = term_request_size(r, 80);
        if (ok) {
            int gr, gc;
            term_size(gr, gc);
            // Only a change of width clears the whole screen, in the command-line colour. Note
            // that rows takes r, not the height term_size reports.
            if (gc != columns) {
                set_output_window(1, 1, gc, r);
                set_attribute(settings.colours[COLOUR_COMMAND_LINE]);
                clear_window();
            }
            rows = int16_t(r);
            screenState.screenRows = rows;
            break;
        }
        r--;
        if (r <= 25) break;
    }
    // The cursor size is set again whether or not any size was granted.
    set_cursor_size(screenState.cursorSize);
}
