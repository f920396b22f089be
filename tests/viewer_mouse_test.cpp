// The viewer's mouse rules and status-line texts.
#include <gtest/gtest.h>

#include <string>

#include "viewer/view_mouse.h"
#include "viewer/viewer.h"

namespace {

// Builds an event of the given kind at the given column and row; every other field keeps its
// default.
InputEvent mouse(int kind, int column, int row) {
    InputEvent e;
    e.kind = kind;
    e.column = column;
    e.row = row;
    return e;
}

} // namespace

// The screen is 80 by 25. Rows up to 7 scroll up and rows from 17 scroll down. Columns up to 25
// scroll left and columns from 53 scroll right. With the right button, the same top and bottom
// zones give PgUp and PgDn, and the sides give Ctrl+Left and Ctrl+Right.
TEST(ViewerMouse, HeldButtonChoosesAScrollZone) {
    struct Case {
        int kind, column, row;
        KeyCode zone;
    } cases[] = {
        {MOUSE_LEFT_PRESS, 40, 17, KEY_DOWN},       {MOUSE_LEFT_PRESS, 40, 16, 0},
        {MOUSE_LEFT_PRESS, 40, 7, KEY_UP},          {MOUSE_LEFT_PRESS, 40, 8, 0},
        {MOUSE_LEFT_DRAG, 25, 12, KEY_LEFT},        {MOUSE_LEFT_DRAG, 26, 12, 0},
        {MOUSE_DOUBLE_CLICK, 53, 12, KEY_RIGHT},    {MOUSE_LEFT_PRESS, 52, 12, 0},
        {MOUSE_RIGHT_PRESS, 0, 20, KEY_PGDN},       {MOUSE_RIGHT_DRAG, 0, 0, KEY_PGUP},
        {MOUSE_RIGHT_PRESS, 10, 12, KEY_CTRL_LEFT}, {MOUSE_RIGHT_DRAG, 70, 12, KEY_CTRL_RIGHT},
    };
    for (const Case& c : cases) {
        ViewMouse ms;
        // The zone starts as KEY_UP, so a case that expects 0 shows that the zone was cleared, not
        // just left unset.
        ms.zone = KEY_UP;
        // Events in the text area only set the zone and return no key.
        EXPECT_EQ(view_mouse_event(ms, mouse(c.kind, c.column, c.row), 80, 25), 0);
        EXPECT_EQ(ms.zone, c.zone) << "kind " << c.kind << " at " << c.column << "," << c.row;
    }
    ViewMouse ms;
    ms.zone = KEY_DOWN;
    view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 40, 20), 80, 25);
    EXPECT_EQ(ms.zone, KEY_DOWN); // releases elsewhere are ignored
    view_mouse_event(ms, mouse(MOUSE_RIGHT_PRESS, 40, 20), 80, 25);
    EXPECT_TRUE(ms.rightPress);
}

// The key bar is the last row. A press followed by a release on the same key gives that key. A
// release over another key gives nothing and forgets the press, so the later release at 7 also
// gives nothing.
TEST(ViewerMouse, KeyBarClicksActAsFunctionKeys) {
    ViewMouse ms;
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_PRESS, 73, 24), 80, 25), 0);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 79, 24), 80, 25), KEY_F10);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_PRESS, 0, 24), 80, 25), 0);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 6, 24), 80, 25), KEY_F1);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_PRESS, 7, 24), 80, 25), 0); // (7+1) div 8: F2
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 15, 24), 80, 25), 0); // F3: forgotten
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 7, 24), 80, 25), 0);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_RIGHT_PRESS, 50, 24), 80, 25), 0);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_RIGHT_RELEASE, 52, 24), 80, 25), KEY_ALT_F7);
    // On a 132 by 50 screen the last column of the last row is still F10.
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_PRESS, 131, 49), 132, 50), 0);
    EXPECT_EQ(view_mouse_event(ms, mouse(MOUSE_LEFT_RELEASE, 131, 49), 132, 50), KEY_F10);
    EXPECT_EQ(ms.zone, 0); // the key bar never scrolls
}

// A name of up to 39 characters is shown whole. A longer one becomes "..." and its last 37
// characters, 40 in all. A bottom at or below zero, or a size of 0, shows 100.0%. The 2^33 over
// 2^34 case still gives 50.0%.
TEST(ViewerStatus, NameAndPercentage) {
    std::string name39(39, 'n'), name40 = "C:\\" + std::string(37, 'm');
    EXPECT_EQ(view_status_name(name39.c_str()), name39);
    EXPECT_EQ(view_status_name(name40.c_str()), "..." + std::string(37, 'm'));
    EXPECT_EQ(view_status_name((std::string(50, 'a') + "0123456789").c_str()),
              "..." + std::string(27, 'a') + "0123456789");
    struct Case {
        int64_t bottom, size;
        const char* text;
    } cases[] = {
        {0, 0, "100.0%"},
        {-3, 0, "100.0%"},
        {-3, 1000, "100.0%"},
        {250, 1000, " 25.0%"},
        {1000, 1000, "100.0%"},
        {1, 3, " 33.3%"},
        {int64_t(1) << 33, int64_t(1) << 34, " 50.0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view_status_percent(c.bottom, c.size), c.text);
}
