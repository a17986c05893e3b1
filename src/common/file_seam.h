#pragma once
// Test seams around the program's file operations.
//
// Every operation that creates, writes, flushes, renames or deletes a file of
// the program folder passes a seam point. In the program the points do
// nothing. A test process may arm them: to stop the process dead at the n-th
// point (as a power cut or a kill would), or to make writes fail once a
// number of bytes has gone out (as a full disk would).

#include <QtGlobal>

namespace tivolan::seam {

// A file operation is about to happen (or has just happened).
void point(const char *what);

// Bytes about to be written; false when the armed write budget is spent,
// in which case the write must fail as on a full disk.
bool mayWrite(qint64 bytes);

// Test processes only. Stops the process (SIGKILL) when the n-th point is
// reached; 0 disarms. Points are counted from the moment this is called.
void stopAtPoint(long n);
long pointsPassed();

// Test processes only. Writes fail once `bytes` more bytes have been
// written; a negative budget is unlimited.
void setWriteBudget(qint64 bytes);

} // namespace tivolan::seam
