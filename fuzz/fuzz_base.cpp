// Any bytes as Mabase.mdb (in practice the seed database with pages
// mutated): opened as the program opens it, then read by what start-up and
// the documents read. A damaged file must give a StoreError, never a crash.
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tivolan;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv); // the SQL driver plugin needs an application
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Mabase.mdb"));
    QFile::remove(path + QStringLiteral("-journal"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        store::Connection c(path);
        for (const auto &table : store::schema())
            store::countRows(c, table.name);
        store::readSchool(c);
        store::readClasses(c);
        store::readNations(c);
        store::readTowns(c);
        store::readTariffs(c);
        store::readPupilsByName(c);
        store::readPupilsBornIn(c, 2018);
        store::findPupilsByName(c, QStringLiteral("martin"), QStringLiteral("léa"));
    } catch (const store::StoreError &) {
    }
    return 0;
}
