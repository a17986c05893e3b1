#pragma once
// One TIVOLAN at a time on a program folder: a second one started on the
// same folder says so and stops, instead of finding its database "in use".

#include "common/dialogs.h"

#include <QLockFile>
#include <QString>
#include <memory>

namespace tivolan {

class InstanceLock {
public:
    // Takes the folder's lock. False when another TIVOLAN holds it; the user
    // has then been told. A folder where no lock can be made (read-only) is
    // not refused here: the program says what it cannot do when it tries.
    bool take(Dialogs &dialogs, const QString &folder);

    static QString fileName() { return QStringLiteral(".tivolan-verrou"); }

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tivolan
