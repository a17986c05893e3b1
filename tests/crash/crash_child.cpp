// A program that runs one file operation of TIVOLAN on a program folder and
// can be stopped dead at any of its file operations (see common/file_seam.h):
//
//   tivolan_crash_child <backup|restore|compact|import|save|importeleves|promotion> <folder> <stop at point n, 0: never>
//
// When it is not stopped it prints "points <n>", the number of points it passed.

#include "common/clock.h"
#include "common/file_seam.h"
#include "documents/sink.h"
#include "formats/pupil_import.h"
#include "maintenance/database_files.h"
#include "maintenance/former_import.h"
#include "maintenance/promotion.h"
#include "record/record_store.h"
#include "store/connection.h"
#include "support/scripted_dialogs.h"
#include "support/sqlite_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

using namespace tivolan;

namespace {

struct NoSink : documents::DocumentSink {
    void ShowDocument(const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s operation folder point\n", argv[0]);
        return 2;
    }
    const QString operation = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    testing::installSqliteSeam();
    seam::stopAtPoint(std::atol(argv[3]));

    const FixedClock clock(QDate(2026, 12, 15));
    testing::ScriptedDialogs d;
    bool done = true;
    if (operation == QLatin1String("backup")) {
        d.answer(Answer::Yes);
        d.type(QStringLiteral("Sauvegarde.mdb"));
        maintenance::backupDatabase(d, clock, folder);
        done = d.shown.last().icon == Icon::Information;
    } else if (operation == QLatin1String("restore")) {
        d.answer(Answer::Yes);
        d.type(QStringLiteral("Copie.mdb"));
        done = maintenance::restoreDatabase(d, clock, folder).reload;
    } else if (operation == QLatin1String("compact")) {
        d.answer(Answer::Yes);
        done = maintenance::compactDatabase(d, clock, folder).reload;
    } else if (operation == QLatin1String("import")) {
        d.answer(Answer::Yes);
        d.answer(Answer::Ok);
        for (int i = 0; i < 6; ++i) {
            d.answer(Answer::Ok);
            d.answer(Answer::Ok);
        }
        d.answer(Answer::Yes);
        NoSink sink;
        done = maintenance::recupgestion(d, sink, folder, QDir(folder).filePath(QStringLiteral("TIVOLDOS"))).transferred;
    } else if (operation == QLatin1String("save")) {
        // What the record window writes when the user leaves a modified record.
        store::Connection c(QDir(folder).filePath(QStringLiteral("Mabase.mdb")));
        done = record::updateFields(c, 1, {{QStringLiteral("NOMS"), QStringLiteral("LEFÈVRE-CHÂTELAIN")},
                                           {QStringLiteral("Prénoms"), QStringLiteral("Éloïse")},
                                           {QStringLiteral("Adresse"), QStringLiteral("3 place de l'Église")}});
    } else if (operation == QLatin1String("importeleves")) {
        // The pupils of <folder>/onde.csv added to the register.
        formats::SheetTable table;
        QString error;
        done = formats::readTableFile(QDir(folder).filePath(QStringLiteral("onde.csv")), table, error);
        if (done) {
            formats::ImportPlan plan;
            {
                store::Connection c(QDir(folder).filePath(QStringLiteral("Mabase.mdb")));
                plan = formats::planImport(table, formats::matchHeaders(table.header), formats::readRegisterState(c));
            }
            done = formats::writeImport(folder, plan, {}, clock.today()).added == plan.added.size() && !plan.added.isEmpty();
        }
    } else if (operation == QLatin1String("promotion")) {
        // The year-end promotion as proposed, confirmed.
        d.answer(Answer::Yes);
        done = maintenance::runPromotion(d, clock, folder, maintenance::promotionPlan(folder, clock.today())).done;
    } else {
        std::fprintf(stderr, "unknown operation\n");
        return 2;
    }
    if (!done)
        for (const auto &box : d.shown)
            std::fprintf(stderr, "%s\n", box.text.toUtf8().constData());
    std::printf("points %ld\n", seam::pointsPassed());
    return done ? 0 : 1;
}
