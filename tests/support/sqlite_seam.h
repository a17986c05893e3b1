#pragma once
// Puts the program's file seams (common/file_seam.h) inside SQLite as well:
// a file system layer wrapped around SQLite's own that passes a seam point
// at every write, flush, truncation and deletion, and fails writes as a full
// disk would once the seam's write budget is spent. Test processes only.

namespace tivolan::testing {

// Installs the layer as SQLite's default (once; later calls do nothing).
void installSqliteSeam();

} // namespace tivolan::testing
