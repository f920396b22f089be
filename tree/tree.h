// Directory trees of drives: the nodes, the scan, the cache file, keeping a
// tree in step with listings and file operations, and the flat entries a
// panel in the tree style shows.
#pragma once
#include <cstdint>
#include <string>

#include "panels/panel.h"

// Deepest depth a cache record can hold (its depth byte is "0" + depth).
constexpr int TREE_MAX_DEPTH = 0xFF - '0';
// Longest name a cache record may carry.
constexpr int TREE_NAME_MAX = 299;
// Deepest level the branch bits of a tree entry can describe.
constexpr int TREE_ENTRY_DEPTH_MAX = 31;
// Name of the cache file in a drive's root, and of the per-drive file elsewhere.
constexpr const char* TREE_CACHE_ROOT_NAME = "ro2tree.dat";
constexpr const char* TREE_CACHE_DRIVE_NAME = "ro2treea.dat"; // eighth character: the drive letter

// One directory of a tree; the root's name is the drive letter and a colon.
struct TreeNode {
    char* name = nullptr;       // kept with the node (a separate string after a rename)
    TreeNode* next = nullptr;   // next sibling
    TreeNode* child = nullptr;  // first child
    TreeNode* parent = nullptr; // null for the root
    int32_t depth = 0;          // 0 for the root
    int32_t index = -1;         // position in the last flat list made from the tree
};

// What a scan asks and tells while it runs (any member may be null).
struct TreeScanHooks {
    bool (*cancelled)(void* context) = nullptr; // polled before each directory and batch
    void (*progress)(void* context, int64_t found) = nullptr; // after each directory listed
    void* context = nullptr;
};

// Results of the scan and the cache loader.
enum TreeResult : int {
    TREE_OK = 0,
    TREE_STOPPED = 1,      // the user stopped the scan
    TREE_NO_FILE = 2,      // no cache file
    TREE_NO_MEMORY = 8,    // memory ran out
    TREE_WRONG_SERIAL = 9, // the cache belongs to another volume
    TREE_DAMAGED = 10,     // the cache does not hold a well-formed tree
};

// --- Nodes ---
// A new node named name below parent (appended to nothing); null when out of memory.
TreeNode* new_tree_node(const char* name, TreeNode* parent);
// Frees a node with its whole subtree (not its siblings); the number of nodes freed.
int64_t free_tree(TreeNode* node);
// Frees the panel's tree and zeroes tree, treeCount and treeSerial.
void release_panel_tree(Panel& p);
// Number of nodes of a tree, root included.
int64_t count_tree_nodes(const TreeNode* root);
// The node of a full path (drive, colon, components), names without case; null when absent.
TreeNode* find_tree_node(TreeNode* root, const char* path);
// Full program path of a node ("C:\" for the root).
std::string tree_node_path(const TreeNode* node);
// Takes a node out of its parent's child list (it keeps its subtree).
void unlink_tree_node(TreeNode* node);
// Gives a node a new name; false when out of memory.
bool rename_tree_node(TreeNode* node, const char* name);
// Sets the depths of a node's subtree from its parent's depth.
void set_subtree_depths(TreeNode* node);
// True when a directory name can be held in a tree (and its cache file).
bool tree_name_allowed(const char* name);

// --- Scan ---
// Lists every directory below drive ("C:") into a new tree; TREE_OK with root
// and count (root included), TREE_STOPPED or TREE_NO_MEMORY with nothing kept.
// Symbolic links to directories and virtual file systems are not entered.
int scan_directory_tree(const char* drive, bool hidden, const TreeScanHooks& hooks, TreeNode*& root,
                        int64_t& count);
// True for the host's virtual file systems by their display name ("PROC", "SYSFS").
bool is_virtual_file_system(const std::string& fsName);
// Opens a directory (program path, a bare drive "C:" taken as its root) for a
// walk over the drive: null when it cannot be listed, or when it lies on
// another device than parentDevice (checkMount) and that is a virtual file
// system. device receives the directory's own device.
struct DirList;
DirList* open_walk_directory(const std::string& path, uint64_t parentDevice, bool checkMount,
                             uint64_t& device);
// Scans the panel's drive with the "Scanning directories" window and writes the cache.
void scan_tree(Panel& p);

// --- Cache file ---
// The cache file's bytes for a tree: the serial, then one record per node in pre-order.
std::string encode_tree(const TreeNode* root, uint32_t serial);
// Builds a tree from cache bytes; the root's first character becomes letter.
int decode_tree(const std::string& bytes, char letter, uint32_t expectedSerial, TreeNode*& root,
                int64_t& count);
// Program path a drive's cache file is read from: "treedir" with the per-drive
// name, else the drive's root or, when newer there, the user's cache directory
// (the only place for a drive that is the host's own root "/").
std::string tree_cache_path(char letter);
// Writes the panel's tree to its cache file (the root, or the user's cache
// directory when the root refuses it); 0 or an error code; nothing without a tree.
int write_tree_cache(const Panel& p, std::string* written = nullptr);
// Loads the tree of a drive; null (with result set) when there is no valid file.
TreeNode* load_tree_cache(char letter, uint32_t serial, int64_t& count, int* result = nullptr);

// --- Keeping trees in step ---
// Brings the node of the panel's path up to date with its listing; true when the tree changed.
bool merge_listing(Panel& p);
// Adds a child named name below the node of parentPath; true when added (cache not written).
bool add_tree_child(Panel& holder, const char* parentPath, const char* name);
// Removes the child named name (any case) below parentPath with its subtree; true when removed.
bool remove_tree_child(Panel& holder, const char* parentPath, const char* name);
// After a directory was moved or renamed from oldName to newName (absolute or
// relative to the panels' paths); the caller rewrites the cache. True when the tree changed.
bool move_tree_node(Panel* panels, const char* oldName, const char* newName, int panelIndex);

// --- Flat entries of the tree style ---
// Branch-line bits of a node for FileEntry::size.
uint64_t tree_branch_bits(const TreeNode* node);
// Depth a tree entry carries (the node's, at most TREE_ENTRY_DEPTH_MAX).
int8_t tree_entry_depth(const TreeNode* node);
// Replaces the tree panel's entries by the holder's tree in pre-order, setting node indexes.
void fill_tree_entries(Panel& treePanel, Panel& holder);
// The node of a flat-list index (after fill_tree_entries); null when none.
TreeNode* tree_node_at(TreeNode* root, int64_t index);
// Full path of the tree panel's entry index, using the holder's tree when it matches.
std::string tree_path_of(const Panel& treePanel, const Panel* holder, int64_t index);
// Cursor placed on entry i with L visible lines: only i tagged, i on line L/2 when scrolled.
void place_tree_cursor(Panel& treePanel, int64_t i, int L);

// --- Entries for the rest of the program ---
// Alt-F10: directory tree chooser; 0 when a directory was chosen into path.
int tree_chooser(Panel& panel, int width, char* path);
// Tree cache upkeep after panel i read its directory.
void tree_after_read(Panel* panels, int i);
// Fills panel i in the tree style from its drive's tree.
void fill_tree_panel(Panel* panels, int i);
// Puts the cursor of the tree panel on path.
void locate_in_tree_panel(Panel* panels, int treeSide, const char* path);
// Full path of entry index of a tree panel, cut to size.
void tree_entry_path(Panel& t, int index, char* out, int size);
