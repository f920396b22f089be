// Fixture: a source that includes a window header, which the panels may use.
#include "ui/window.h"

int fixture_window_size() {
    return int(sizeof(Window));
}
