// The two panels as a pair: each finds its side and the other panel from the
// array it belongs to, not from the program's panels.
#include <gtest/gtest.h>

#include <utility>

#include "panels/directory.h"
#include "panels/panel.h"

TEST(PanelPair, SidesAndOthers) {
    Panel ps[2];
    EXPECT_EQ(panel_side(ps[0]), -1); // not yet a pair
    EXPECT_EQ(other_panel(ps[0]), nullptr);
    pair_panels(ps);
    EXPECT_EQ(panel_side(ps[0]), 0);
    EXPECT_EQ(panel_side(ps[1]), 1);
    EXPECT_EQ(other_panel(ps[0]), &ps[1]);
    EXPECT_EQ(other_panel(ps[1]), &ps[0]);
    // Swapping the panels (Ctrl-U) keeps both in the pair.
    ps[0].cursorRow = 7;
    std::swap(ps[0], ps[1]);
    EXPECT_EQ(ps[1].cursorRow, 7);
    EXPECT_EQ(panel_side(ps[1]), 1);
    EXPECT_EQ(other_panel(ps[1]), &ps[0]);
    // A copy kept elsewhere is a panel on its own.
    Panel copy = ps[0];
    EXPECT_EQ(panel_side(copy), -1);
    EXPECT_EQ(other_panel(copy), nullptr);
}

TEST(PanelPair, TheProgramsPanelsAreAPair) {
    allocate_panels();
    EXPECT_EQ(other_panel(panels[0]), &panels[1]);
    EXPECT_EQ(other_panel(panels[1]), &panels[0]);
}

// Refreshing a pair touches those two panels only.
TEST(PanelPair, RefreshWorksOnTheGivenPair) {
    allocate_panels();
    bool before[2] = {panels[0].rereadPending, panels[1].rereadPending};
    panels[0].rereadPending = panels[1].rereadPending = false;
    Panel ps[2];
    pair_panels(ps);
    refresh_panels(ps); // neither is showing: both are marked for reading
    EXPECT_TRUE(ps[0].rereadPending);
    EXPECT_TRUE(ps[1].rereadPending);
    EXPECT_FALSE(panels[0].rereadPending);
    EXPECT_FALSE(panels[1].rereadPending);
    panels[0].rereadPending = before[0];
    panels[1].rereadPending = before[1];
}
