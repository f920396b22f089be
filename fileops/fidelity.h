// The parts of a faithful copy that span files: hard links inside the copied
// set (a second name of an inode already copied becomes a second name of its
// copy) and what could not be kept, noted per file and reported once per
// operation.
#pragma once
#include <string>

#include "fileops/engine.h"
#include "platform/file_fidelity.h"

// What a copy could not keep.
enum FidelityLoss : unsigned {
    LOSS_OWNER = 1,      // owner or group (only root may give files away)
    LOSS_DEVICE = 2,     // device nodes (only root may make them)
    LOSS_EXT_ATTRS = 4,  // extended attributes the target refused
    LOSS_HARD_LINKS = 8, // hard links that could not be made again
};

// A new operation: no copied inodes known, nothing noted.
void fidelity_begin();
// The copy made of source's inode earlier in this operation, or empty.
std::string copied_inode_target(const HostIdentity& source);
// Remembers that source's inode was copied to target.
void remember_copied_inode(const HostIdentity& source, const std::string& target);
// Notes something that could not be kept.
void note_not_kept(unsigned losses);
// What was noted since fidelity_begin.
unsigned losses_noted();
// The one message for all that was noted (nothing when nothing was); the
// notes are cleared.
void report_not_kept(const FileOpUi& ui);
