#pragma once
// Puts the program's file seams (common/file_seam.h) inside SQLite as well:
// a file system layer wrapped around SQLite's own that passes a seam point
// at every write, flush, truncation and deletion, and fails writes as a full
// disk would once the seam's write budget is spent. Test processes only.

#include <string>
#include <vector>

namespace tivolan::testing {

// Installs the layer as SQLite's default (once; later calls do nothing).
void installSqliteSeam();

// The files the engine deleted through the layer since the last call, each
// with whether it asked for the folder to be synced after the deletion.
struct EngineDeletion {
    std::string name;
    bool folderSynced = false;
};
std::vector<EngineDeletion> takeEngineDeletions();

} // namespace tivolan::testing
