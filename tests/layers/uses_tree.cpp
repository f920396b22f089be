// Fixture: a source that includes the directory tree's header. The tree
// module and those above it may build it; the panels, below the tree, may not.
#include "tree/tree.h"

int fixture_tree_depth() {
    return TREE_MAX_DEPTH;
}
