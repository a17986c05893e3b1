/*
 * Tries a lock file in the program folder once, without waiting, and keeps it in lock_, so the
 * folder stays locked as long as this object lives.
 */
#include "instance_lock.h"

#include <QDir>

namespace tivolan {

bool InstanceLock::take(Dialogs &dialogs, const QString &folder)
{
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(fileName()));
    // Zero also means that a lock does not go stale with age, however long its program stays open.
    lock_->setStaleLockTime(0); // a lock left by a program that has ended is taken over at once
    if (lock_->tryLock(0))
        return true;
    // Any error other than a lock already held, such as a refused permission, lets the program go
    // on without a lock.
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();
        return true;
    }
    lock_.reset();
    dialogs.inform(QStringLiteral("TIVOLAN est déjà ouvert"),
                   joinLines({QStringLiteral("TIVOLAN est déjà ouvert sur le dossier:"),
                              QStringLiteral("   ") + QDir::toNativeSeparators(folder), QString(),
                              QStringLiteral("Utilisez la fenêtre déjà ouverte (elle est peut-être"),
                              QStringLiteral("réduite dans la barre des tâches), ou fermez-la"),
                              QStringLiteral("avant de relancer TIVOLAN.")}),
                   Icon::Exclamation);
    return false;
}

} // namespace tivolan
