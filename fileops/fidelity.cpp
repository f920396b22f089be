// Hard links across a copy and the report of what a copy could not keep.
#include "fileops/fidelity.h"

#include <map>
#include <utility>

#include "platform/xattr.h"

namespace {

// Keyed by the source's (device, inode) pair, so a second name of an inode already copied finds
// the path its first copy got; fidelity_begin empties it.
std::map<std::pair<uint64_t, uint64_t>, std::string> copiedInodes;
// FidelityLoss bits OR-ed together since the last fidelity_begin or report_not_kept.
unsigned noted = 0;
uint64_t skippedAtStart = 0; // attributes skipped by the host layer before the operation

} // namespace

void fidelity_begin() {
    copiedInodes.clear();
    noted = 0;
    skippedAtStart = ext_attrs_skipped();
}

std::string copied_inode_target(const HostIdentity& source) {
    auto it = copiedInodes.find({source.device, source.inode});
    return it == copiedInodes.end() ? std::string() : it->second;
}

void remember_copied_inode(const HostIdentity& source, const std::string& target) {
    copiedInodes[{source.device, source.inode}] = target;
}

void note_not_kept(unsigned losses) {
    noted |= losses;
}

unsigned losses_noted() {
    unsigned all = noted;
    // Extended attribute losses are not noted per file: any change in the host layer's skip
    // counter since the baseline sets LOSS_EXT_ATTRS.
    if (ext_attrs_skipped() != skippedAtStart) all |= LOSS_EXT_ATTRS;
    return all;
}

void report_not_kept(const FileOpUi& ui) {
    unsigned all = losses_noted();
    // The notes and the baseline are both reset before the early return, so a second report with
    // no new losses shows nothing.
    noted = 0;
    skippedAtStart = ext_attrs_skipped();
    if (!all) return;
    std::string what;
    const std::pair<unsigned, const char*> names[] = {{LOSS_OWNER, "owners"},
                                                      {LOSS_DEVICE, "device files"},
                                                      {LOSS_EXT_ATTRS, "extended attributes"},
                                                      {LOSS_HARD_LINKS, "hard links"}};
    // The names join in table order, not in the order they were noted; bits 1 and 8 give "owners,
    // hard links".
    for (const auto& [bit, name] : names)
        if (all & bit) what += (what.empty() ? "" : ", ") + std::string(name);
    ui.ask(ui.context, "Some of the copies lack their", what, 0);
}
