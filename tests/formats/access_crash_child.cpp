// Runs one step of the Access conversion on a folder and can be stopped
// dead at any of its file operations (common/file_seam.h, inside SQLite too):
//
//   access_crash_child <convert|startup> <folder> <stop at point n, 0: never>
//
// convert: <folder>/Ancien.mdb into <folder>/Nouveau.mdb; startup: the
// start-up offer accepted on <folder>/Mabase.mdb. When it is not stopped it
// prints "points <n>", the number of points it passed.

#include "common/clock.h"
#include "common/file_seam.h"
#include "formats/access_takeover.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace tivolan;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s operation folder point\n", argv[0]);
        return 2;
    }
    const QString operation = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    testing::installSqliteSeam();
    seam::stopAtPoint(std::atol(argv[3]));
    bool done = false;
    if (operation == QLatin1String("convert")) {
        formats::convertAccessRegister(folder.filePath(QStringLiteral("Ancien.mdb")), folder.filePath(QStringLiteral("Nouveau.mdb")));
        done = true;
    } else if (operation == QLatin1String("startup")) {
        const FixedClock clock(QDate(2026, 12, 15));
        testing::ScriptedDialogs d;
        d.answer(Answer::Yes);
        formats::InProcessAccessConverter converter;
        done = formats::offerAccessConversionAtStartup(d, clock, folder.absolutePath(), converter).replaced;
    }
    if (!done)
        return 1;
    std::printf("points %ld\n", seam::pointsPassed());
    return 0;
}
