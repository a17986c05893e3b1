// Builds the example database and the default pictures:
//   tivolan_mkexample --data <data folder> [--date YYYY-MM-DD] <output folder>
#include "example_db.h"

#include "store/connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

// Returns 0 on success, 1 when generation fails and 2 for a wrong call or date. process() can also
// end the program itself, after printing the help or on an unknown option.
int main(int argc, char **argv)
{
    // A core application is enough while the pictures contain no text; drawing fonts would need a
    // QGuiApplication.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tivolan_mkexample"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes Defbase.mdb, GARCON.bmp and FILLE.bmp."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the example's data files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Reference date (YYYY-MM-DD), today by default."),
                                  QStringLiteral("date"));
    parser.addOption(data);
    parser.addOption(date);
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("Folder to write into."));
    parser.process(app);

    if (parser.positionalArguments().size() != 1 || !parser.isSet(data)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    // The default makes the output depend on the day of the run: 2027-07-31 leaves the pupils'
    // dates unshifted, 2027-08-01 moves them by one year.
    QDate today = QDate::currentDate();
    if (parser.isSet(date)) {
        today = QDate::fromString(parser.value(date), Qt::ISODate);
        // Caught here, a bad date counts as a usage error and nothing has been read or written
        // yet.
        if (!today.isValid()) {
            std::fprintf(stderr, "invalid date: %s\n", qPrintable(parser.value(date)));
            return 2;
        }
    }
    const QString out = parser.positionalArguments().constFirst();
    try {
        const int pupils = tivolan::example::generate(parser.value(data), out, today);
        // The file name is spelled out again here and must stay in step with kDatabaseName in
        // example_db.cpp.
        std::printf("%s: %d pupils, as of %s\n", qPrintable(QDir(out).filePath(QStringLiteral("Defbase.mdb"))),
                    pupils, qPrintable(today.toString(Qt::ISODate)));
    } catch (const tivolan::store::StoreError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
