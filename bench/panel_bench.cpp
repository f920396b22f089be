// Reads, sorts and draws one panel of a directory, once, the way dk does at
// start-up: the figure to set against `ls -l --sort=...` of the same directory.
// Usage: panel_bench DIR MODE   (MODE 0..9 as the sort modes)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "core/base/pool.h"
#include "core/base/utf8.h"
#include "panels/directory.h"
#include "panels/draw.h"
#include "panels/panel.h"
#include "panels/sort.h"
#include "platform/drives.h"
#include "platform/term.h"
#include "terminal/screen.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: panel_bench DIR MODE\n");
        return 2;
    }
    if (term_locale_is_utf8()) term_set_codepage(CODEPAGE_UTF8); // as dk starts
    pool_init();
    allocate_panels();
    std::string program;
    if (!to_program_path(argv[1], program)) return 1;
    query_video_mode();
    Panel& p = panels[0];
    snprintf(p.path, sizeof p.path, "%s", program.c_str());
    p.sort = atoi(argv[2]);
    set_filter(p, "*");
    settings.leftsort = p.sort;
    initialise_panel(0);
    open_panel(0);
    draw_panel(p);
    term_flush();
    printf("%d entries\n", p.count);
    return 0;
}
