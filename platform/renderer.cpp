// Frame building: changed runs only, minimal moves, SGR on attribute change.
#include "platform/renderer.h"

#include <cstring>
#include <vector>

namespace {

// PC colour order (blue, green, cyan, red, magenta, brown, grey) -> ANSI
// order (red, green, yellow, blue, magenta, cyan, white).
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fg_code(int attr) {
    int c = attr & 0x0F;
    return (c & 8 ? 90 : 30) + PC_TO_ANSI[c & 7];
}

int bg_code(int attr) {
    int c = (attr >> 4) & 0x0F;
    return (c & 8 ? 100 : 40) + PC_TO_ANSI[c & 7];
}

void put_num(std::string& out, int n) {
    out += std::to_string(n);
}

std::string csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) s += std::to_string(n);
    s += final;
    return s;
}

// What a row shows: a double-width character whose halves are not both in
// place (one was overwritten) shows as blanks instead of half a character.
void resolve_row(const Cell* f, int cols, Cell* out) {
    for (int c = 0; c < cols; c++) {
        Cell cell = f[c];
        if (!cell_is_unicode(cell)) {
            out[c] = cell;
        } else if (cell_is_tail(cell)) {
            out[c] = make_cell(' ', cell_attr(cell));
        } else if (cell_unicode_width(cell) == 1) {
            out[c] = cell;
        } else if (c + 1 < cols && cell_is_tail(f[c + 1]) &&
                   (f[c + 1] & ~Cell(0xFF00)) == ((cell & ~Cell(0xFF00)) | CELL_WIDE_TAIL)) {
            out[c] = cell;
            out[c + 1] = f[c + 1];
            c++;
        } else {
            out[c] = make_cell(' ', cell_attr(cell));
        }
    }
}

// True for a character whose width terminals may not agree on (emoji,
// characters with joiners): after it the cursor is placed again.
bool width_uncertain(Cell c) {
    return (c & CELL_CLUSTER) || cell_value(c) >= 0x1F000;
}

// Sends the resolved cell at col (a whole character when it is double width);
// returns the columns it covered.
int emit_cell(std::string& out, RenderState& st, const TermGrid& g, const Cell* row, int codepage,
              int col) {
    Cell c = row[col];
    render_sgr(out, st.attr, cell_attr(c));
    st.attr = cell_attr(c);
    int w = 1;
    if (cell_is_unicode(c)) {
        cell_unicode_text(c, out);
        w = cell_unicode_width(c);
    } else {
        out += codepage_to_utf8(codepage, cell_char(c));
    }
    st.col = col + w;
    if (st.col >= g.cols || (cell_is_unicode(c) && width_uncertain(c))) {
        // At the right edge terminals differ (pending wrap); position it again.
        st.row = -1;
        st.col = -1;
    }
    return w;
}

// True when writing the unchanged cells from st.col up to col costs fewer
// bytes than the move (same attribute, so no SGR is needed).
bool reprint_cheaper(const Cell* row, const RenderState& st, int codepage, int col,
                     size_t moveCost) {
    size_t cost = 0;
    for (int c = st.col; c < col; c++) {
        Cell cell = row[c];
        if (cell_attr(cell) != st.attr || cell_is_unicode(cell)) return false;
        cost += std::strlen(codepage_to_utf8(codepage, cell_char(cell)));
        if (cost >= moveCost) return false;
    }
    return true;
}

} // namespace

void render_sgr(std::string& out, int oldAttr, int newAttr) {
    if (oldAttr == newAttr) return;
    out += "\x1b[";
    if (oldAttr < 0) {
        out += "0;";
        put_num(out, fg_code(newAttr));
        out += ';';
        put_num(out, bg_code(newAttr));
    } else {
        bool fg = (oldAttr & 0x0F) != (newAttr & 0x0F);
        bool bg = (oldAttr & 0xF0) != (newAttr & 0xF0);
        if (fg) put_num(out, fg_code(newAttr));
        if (fg && bg) out += ';';
        if (bg) put_num(out, bg_code(newAttr));
    }
    out += 'm';
}

void render_move(std::string& out, RenderState& st, int row, int col) {
    if (st.row == row && st.col == col) return;
    std::string best = "\x1b[";
    if (row != 0 || col != 0) {
        best += std::to_string(row + 1);
        if (col != 0) best += ';' + std::to_string(col + 1);
    }
    best += 'H';
    auto consider = [&](std::string s) {
        if (s.size() < best.size()) best = std::move(s);
    };
    if (st.row >= 0 && st.col >= 0) {
        if (st.row == row) {
            if (col == 0) consider("\r");
            if (col > st.col) consider(csi(col - st.col, 'C'));
            if (col < st.col) consider(col == st.col - 1 ? "\b" : csi(st.col - col, 'D'));
        } else if (st.col == col) {
            consider(csi(row > st.row ? row - st.row : st.row - row, row > st.row ? 'B' : 'A'));
        } else {
            // A row change and a column change: LF for the next row (never
            // from the last row, so it cannot scroll; OPOST is off, so LF keeps
            // the column), else CUU/CUD; then CR, backspaces or CUF/CUB.
            std::string down = row == st.row + 1 ? std::string("\n")
                                                 : csi(row > st.row ? row - st.row : st.row - row,
                                                       row > st.row ? 'B' : 'A');
            std::string across;
            if (col == 0)
                across = "\r";
            else if (col > st.col)
                across = csi(col - st.col, 'C');
            else if (st.col - col <= 3)
                across = std::string(size_t(st.col - col), '\b');
            else
                across = csi(st.col - col, 'D');
            if (col > 0 && col <= 3) {
                std::string viaCr = "\r" + csi(col, 'C');
                if (viaCr.size() < across.size()) across = viaCr;
            }
            consider(down + across);
        }
    }
    out += best;
    st.row = row;
    st.col = col;
}

int render_cursor_shape(int percent) {
    if (percent <= 0) return 0;
    return percent < 50 ? 3 : 1;
}

void render_frame(TermGrid& g, RenderState& st, int codepage, std::string& out) {
    bool all = !g.backValid;
    if (all) {
        // Unknown screen: cursor, SGR and cursor style are unknown too.
        st = RenderState{};
    }
    std::vector<Cell> shown(size_t(g.cols));
    for (int r = 0; r < g.rows; r++) {
        int lo = all ? 0 : g.damageLo[r];
        int hi = all ? g.cols : g.damageHi[r];
        if (lo >= hi) continue;
        const Cell* front = &g.front[size_t(r) * g.cols];
        Cell* back = &g.back[size_t(r) * g.cols];
        resolve_row(front, g.cols, shown.data());
        // A change next to a double-width character may change how it shows.
        lo = lo > 0 ? lo - 1 : 0;
        hi = hi < g.cols ? hi + 1 : g.cols;
        for (int c = lo; c < hi;) {
            int w = cell_is_unicode(shown[c]) && !cell_is_tail(shown[c]) &&
                            cell_unicode_width(shown[c]) == 2
                        ? 2
                        : 1;
            if (cell_is_tail(shown[c])) { // its left half lies before lo: start there
                c--;
                w = 2;
            }
            bool changed = all || shown[c] != back[c] || (w == 2 && shown[c + 1] != back[c + 1]);
            if (!changed) {
                c += w;
                continue;
            }
            if (st.row == r && st.col >= 0 && st.col < c) {
                std::string move;
                RenderState probe = st;
                render_move(move, probe, r, c);
                if (reprint_cheaper(shown.data(), st, codepage, c, move.size())) {
                    for (int k = st.col; k < c; k++)
                        emit_cell(out, st, g, shown.data(), codepage, k);
                } else {
                    out += move;
                    st = probe;
                }
            } else {
                render_move(out, st, r, c);
            }
            emit_cell(out, st, g, shown.data(), codepage, c);
            for (int k = 0; k < w; k++)
                back[c + k] = shown[c + k];
            c += w;
        }
        g.damageLo[r] = g.cols;
        g.damageHi[r] = 0;
    }
    g.backValid = true;

    bool inside =
        g.cursorRow >= 0 && g.cursorRow < g.rows && g.cursorCol >= 0 && g.cursorCol < g.cols;
    int shape = inside ? render_cursor_shape(g.cursorSize) : 0;
    if (shape == 0) {
        if (st.cursorVisible != 0) out += "\x1b[?25l";
        st.cursorVisible = 0;
        return;
    }
    render_move(out, st, g.cursorRow, g.cursorCol);
    if (st.cursorShape != shape) {
        out += "\x1b[";
        put_num(out, shape);
        out += " q";
        st.cursorShape = shape;
    }
    if (st.cursorVisible != 1) out += "\x1b[?25h";
    st.cursorVisible = 1;
}
