// Compaction with alphabetical renumbering, and the anonymisation that is the
// same rebuilding with fictitious family data in the pupil rows.
//
// A work file is created with the whole structure, every table is copied into
// it in a fixed order, each row numbered again from 1, all in one transaction;
// the work file then takes the place of Mabase.mdb, once the row counts of
// both files have been found equal.
#include "database_files.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/collation.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace tivolan::maintenance {

namespace {

// Changes one row, read with the fields of its table in order, before it is
// written with its new number k.
using RowChange = std::function<void(QVariantList &row, int k)>;

struct TableCopy {
    QString table;
    QString orderedBy; // a field of the table; empty: stored order
};

struct Rebuilding {
    QList<TableCopy> tables; // in copy order
    RowChange pupilRow;      // empty: pupils copied unchanged
};

QList<TableCopy> copyOrder(const QString &townsOrderedBy)
{
    namespace t = store::t;
    return {{t::Classes, QStringLiteral("Code_Classe")},   {t::Villes, townsOrderedBy},
            {t::Nations, QStringLiteral("Code_Nation")},   {t::Resto, QStringLiteral("Code_tarif")},
            {t::Ecole, QString()},                         {t::Etudesurv, QStringLiteral("Codetude")},
            {t::ActiviteA, QStringLiteral("CodeactiviteA")}, {t::ActiviteB, QStringLiteral("CodeactiviteB")},
            {t::Eleves, QStringLiteral("NOMS")}};
}

// Copies one table in the given order, the key (first field) set to 1, 2, ...
// Rows with equal sort values keep the order of their former numbers.
// Returns the number of rows written.
int copyTable(const store::Connection &from, const store::Connection &to, const TableCopy &copy, const RowChange &change)
{
    const store::TableDef &def = store::tableDef(copy.table);
    QStringList names, marks;
    for (const auto &f : def.fields) {
        names << store::quoted(f.name);
        marks << QStringLiteral("?");
    }
    const QString key = store::quoted(def.fields.first().name);
    const QString order = copy.orderedBy.isEmpty()
                              ? key
                              : QStringLiteral("%1 COLLATE %2, %3").arg(store::quoted(copy.orderedBy), store::kCollation, key);
    QSqlQuery read = from.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(names.join(QStringLiteral(", ")), store::quoted(def.name), order));

    QSqlQuery write(to.db());
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(store::quoted(def.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw store::StoreError(store::StoreError::Failed, to.path(), write.lastError().text());

    QVariantList row(def.fields.size());
    int k = 0;
    while (read.next()) {
        ++k;
        for (int i = 0; i < row.size(); ++i)
            row[i] = read.value(i);
        row[0] = k;
        if (change)
            change(row, k);
        for (int i = 0; i < row.size(); ++i)
            write.bindValue(i, row[i]);
        if (!write.exec())
            throw store::StoreError(store::StoreError::Failed, to.path(), write.lastError().text());
    }
    if (read.lastError().isValid())
        throw store::StoreError(store::StoreError::Failed, from.path(), read.lastError().text());
    return k;
}

int pupilField(const QString &name)
{
    const auto &fields = store::tableDef(store::t::Eleves).fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    throw std::out_of_range("unknown pupil field");
}

// The fictitious family data of the anonymisation.
RowChange anonymisedPupil()
{
    struct Fields {
        int noms = pupilField(QStringLiteral("NOMS")), nele = pupilField(QStringLiteral("néle")),
            adresse = pupilField(QStringLiteral("Adresse")), pere = pupilField(QStringLiteral("Père")),
            mere = pupilField(QStringLiteral("Mère")), teldom = pupilField(QStringLiteral("téldom")),
            telpere = pupilField(QStringLiteral("télpère")), telmere = pupilField(QStringLiteral("télmère")),
            tel4 = pupilField(QStringLiteral("Tel4")), email = pupilField(QStringLiteral("email")),
            photos = pupilField(QStringLiteral("Photos")), observations = pupilField(QStringLiteral("Observations")),
            informations = pupilField(QStringLiteral("Informations")),
            codePostal = pupilField(QStringLiteral("CodePostal")), matricule = pupilField(QStringLiteral("matricule"));
    };
    return [f = Fields()](QVariantList &row, int k) {
        const QVariant missing(QMetaType::fromType<QString>());
        // A value built from a missing name or birth date stays missing.
        const QString noms = row[f.noms].toString();
        const bool hasName = !row[f.noms].isNull() && !noms.trimmed().isEmpty();
        const QDate born = store::dateFromStored(row[f.nele]);

        row[f.adresse] = PlainNumber(k) + QStringLiteral(", Boulevard des Batignoles");
        row[f.pere] = hasName ? QVariant(QStringLiteral("André ") + noms) : missing;
        row[f.mere] = QStringLiteral("Simone TARTEMPION");
        row[f.teldom] = QStringLiteral("01 23 45 67 89");
        row[f.telpere] = QStringLiteral("02 34 56 78 90");
        row[f.telmere] = QStringLiteral("03 45 67 89 01");
        row[f.tel4] = QStringLiteral("04 56 78 90 12");
        row[f.email] = hasName ? QVariant(noms + QLatin1Char('@') + kFictitiousMailDomain) : missing;
        row[f.photos] = QStringLiteral("nophoto.bmp");
        row[f.observations] = QStringLiteral("néant");
        row[f.informations] = QStringLiteral("néant");
        row[f.codePostal] = QStringLiteral("69340");
        // The year of birth: the last four characters of the date written JJ/MM/AAAA.
        row[f.matricule] = born.isValid()
                               ? QVariant(born.toString(QStringLiteral("dd/MM/yyyy")).right(4) + QLatin1Char('-') + PlainNumber(k))
                               : missing;
    };
}

FileOutcome rebuild(Dialogs &dialogs, const Clock &clock, const QString &folder, const Rebuilding &how)
{
    FileOutcome outcome;
    const QString title = QStringLiteral("Recompactage de la base");
    const QString work = inFolder(folder, dateStampedName(QStringLiteral("Basedu"), clock.today()));
    dialogs.inform(title,
                   joinLines({QStringLiteral("Attention, cette opération va restructurer"),
                              QStringLiteral("votre base de données et les numéros"),
                              QStringLiteral("d'enregistrement affectés à chaque élève"),
                              QStringLiteral("vont être modifiés suite au reclassement"),
                              QStringLiteral("alphabétique des élèves et au recompactage"),
                              QStringLiteral("de la base de de données...")}),
                   Icon::Critical);
    const Answer go = dialogs.ask(title,
                                  joinLines({QStringLiteral("Cliquez sur \"OUI\" pour lancer le"),
                                             QStringLiteral("recompactage de votre base de"),
                                             QStringLiteral("données ou sur \"NON\" pour annuler"),
                                             QStringLiteral("cette opération...")}),
                                  Buttons::YesNo);
    if (go != Answer::Yes)
        return outcome;

    const auto failed = [&] {
        dialogs.inform(QStringLiteral("Création base de données"),
                       joinLines({QStringLiteral("Impossible de copier la base de données !"),
                                  QStringLiteral("Soit elle existe déjà, soit une erreur"),
                                  QStringLiteral("a bloqué le processus de copie ...")}),
                       Icon::Critical);
        return outcome;
    };

    const QString inService = databasePath(folder);
    try {
        // The source is opened first: with no database in service no work file is left behind.
        store::Connection source(inService);
        store::Connection::create(work);
        store::Connection target(work);
        QList<int> expected;
        target.transaction([&] {
            for (const auto &copy : how.tables) {
                expected << store::countRows(source, copy.table);
                const RowChange change = copy.table == store::t::Eleves ? how.pupilRow : RowChange();
                if (copyTable(source, target, copy, change) != expected.last())
                    throw store::StoreError(store::StoreError::Failed, work, copy.table);
            }
        });
        // Nothing replaces the database in service unless every row is there.
        for (int i = 0; i < how.tables.size(); ++i)
            if (store::countRows(target, how.tables[i].table) != expected[i])
                throw store::StoreError(store::StoreError::Failed, work, how.tables[i].table);
    } catch (const std::exception &) {
        return failed();
    }

    // Both connections are closed: the files may be swapped.
    const QString aside = inFolder(folder, QStringLiteral("Mabase.BAK"));
    if (!QFile::rename(inService, aside))
        return failed();
    if (!QFile::rename(work, inService)) {
        QFile::rename(aside, inService); // the former database back in service
        return failed();
    }
    outcome.reload = true;
    if (!QFile::remove(aside))
        return failed();

    dialogs.inform(QStringLiteral("Compactage de la base de données"),
                   joinLines({QStringLiteral("La base de données a été compactée avec succès !"), QString(),
                              QStringLiteral("Les enregistrements ont été reclassés"),
                              QStringLiteral("selon l'ordre alphabétique des élèves"),
                              QStringLiteral("et les lignes \"vides\" correspondant aux"),
                              QStringLiteral("radiations successives ont été supprimées...")}));
    return outcome;
}

} // namespace

FileOutcome compactDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    return rebuild(dialogs, clock, folder, {copyOrder(QStringLiteral("Code_Ville")), {}});
}

FileOutcome anonymiseDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    return rebuild(dialogs, clock, folder, {copyOrder(QStringLiteral("Nom_Ville")), anonymisedPupil()});
}

} // namespace tivolan::maintenance
