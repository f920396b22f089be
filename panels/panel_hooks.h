// What the panels ask of the directory tree, a module above them: set at
// start-up; a null member is skipped.
#pragma once

struct Panel;

struct PanelHooks {
    // Panel i in the tree style is filled from its drive's tree.
    void (*fillTree)(Panel* panels, int i) = nullptr;
    // Panel i read its directory: the tree cache is kept in step.
    void (*afterRead)(Panel* panels, int i) = nullptr;
    // The cursor of the tree panel treeSide goes to path.
    void (*locateInTree)(Panel* panels, int treeSide, const char* path) = nullptr;
};

extern PanelHooks panelHooks;
