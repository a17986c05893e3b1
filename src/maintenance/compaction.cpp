// Compaction with alphabetical renumbering, and the anonymisation that is the
// same rebuilding with fictitious family data in the pupil rows.
//
// A work file is created with the whole structure, every table is copied into
// it in a fixed order, each row numbered again from 1, all in one transaction;
// the work file then takes the place of Mabase.mdb, once the row counts of
// both files have been found equal.
#include "database_files.h"
#include "auto_copies.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/archive.h"
#include "store/collation.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "common/file_seam.h"
#include "common/safe_file.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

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
    RowChange removedRow;    // the same for the register of removed pupils
};

QList<TableCopy> copyOrder(const QString &townsOrderedBy)
{
    namespace t = store::t;
    return {{t::Classes, QStringLiteral("Code_Classe")},   {t::Villes, townsOrderedBy},
            {t::Nations, QStringLiteral("Code_Nation")},   {t::Resto, QStringLiteral("Code_tarif")},
            {t::Ecole, QString()},                         {t::Etudesurv, QStringLiteral("Codetude")},
            {t::ActiviteA, QStringLiteral("CodeactiviteA")}, {t::ActiviteB, QStringLiteral("CodeactiviteB")},
            {t::Eleves, QStringLiteral("NOMS")}, {t::Radies, QStringLiteral("NOMS")},
            {t::Passages, QString()}};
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

// The ranks of a field's texts in the collation's order, by their UTF-8
// bytes, for the function the copy sorts on.
using Ranks = std::unordered_map<std::string, int, store::TextHash, std::equal_to<>>;

void rankOf(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(context); // missing values first, as the collation puts them
        return;
    }
    const auto &ranks = *static_cast<const Ranks *>(sqlite3_user_data(context));
    const auto it = ranks.find(std::string_view(text, size_t(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_int(context, it == ranks.end() ? -1 : it->second);
}

// The same copy as copyTable, without changing any row, done by the engine
// in one statement: the rows are sorted on the rank of their text in the
// collation's order (each distinct text ranked once), then on their former
// number. The former database is attached to `to` as "ancienne".
int copyTableAsIs(const store::Connection &from, const store::Connection &to, const TableCopy &copy)
{
    const store::TableDef &def = store::tableDef(copy.table);
    QStringList names;
    for (qsizetype i = 1; i < def.fields.size(); ++i)
        names << store::quoted(def.fields[i].name);
    const QString key = store::quoted(def.fields.first().name);
    Ranks ranks;
    QString order = key;
    if (!copy.orderedBy.isEmpty()) {
        // Each distinct text once, by its bytes as the engine hands them to
        // the function; then its rank in place of its position.
        QList<QString> texts;
        store::Statement values(from, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                          .arg(store::quoted(copy.orderedBy), store::quoted(def.name)));
        while (values.next()) {
            const std::string_view bytes = values.bytes(0);
            if (ranks.find(bytes) == ranks.end()) {
                ranks.emplace(std::string(bytes), int(texts.size()));
                texts << QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            }
        }
        const QHash<QString, int> byText = store::frenchRanks(texts);
        for (auto &[bytes, rank] : ranks)
            rank = byText.value(texts[rank]);
        if (sqlite3_create_function_v2(store::nativeHandle(to.db()), "rang_francais", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       &ranks, &rankOf, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw store::StoreError(store::StoreError::Failed, to.path(), QStringLiteral("rang_francais"));
        order = QStringLiteral("rang_francais(%1), %2").arg(store::quoted(copy.orderedBy), key);
    }
    const QString columns = names.join(QStringLiteral(", "));
    to.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM ancienne.%1 ORDER BY %3")
                .arg(store::quoted(def.name), columns, order));
    return store::countRows(to, copy.table);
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

// The register of removed pupils anonymised: no name of a real person is
// left, not even the pupil's own, since these pupils are no longer shown by
// the school. The row holds Rad_Id, then the fields of Elèves in order.
RowChange anonymisedRemovedPupil()
{
    const int noms = 1 + pupilField(QStringLiteral("NOMS")), prenoms = 1 + pupilField(QStringLiteral("Prénoms")),
              nea = 1 + pupilField(QStringLiteral("néà"));
    const int pupilFields = store::tableDef(store::t::Eleves).fields.size();
    int corrections = 0;
    const auto &fields = store::archiveTable().fields;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name == QLatin1String("Corrections"))
            corrections = i;
    return [=, pupil = anonymisedPupil()](QVariantList &row, int k) {
        row[noms] = QStringLiteral("RADIE") + PlainNumber(k);
        row[prenoms] = QStringLiteral("Prénom");
        row[nea] = QStringLiteral("Lieu de naissance");
        QVariantList fields = row.mid(1, pupilFields);
        pupil(fields, k);
        fields[0] = row[1]; // the former record number stays
        for (int i = 0; i < pupilFields; ++i)
            row[1 + i] = fields[i];
        // The trace of corrections names former values: it goes too.
        row[corrections] = QVariant(QMetaType::fromType<QString>());
    };
}

FileOutcome rebuild(Dialogs &dialogs, const Clock &clock, const QString &folder, const Rebuilding &how)
{
    FileOutcome outcome;
    const QString title = QStringLiteral("Recompactage de la base");
    // The new file is built under a work name ("Basedu15-12-26.mdb.en-cours"):
    // a run stopped halfway leaves nothing that looks like a database, and
    // the next start removes it.
    const QString work = workFileFor(inFolder(folder, dateStampedName(QStringLiteral("Basedu"), clock.today())));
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

    const QString inService = databasePath(folder);
    const QString aside = inFolder(folder, QStringLiteral("Mabase.BAK"));
    // The database as it was before the rebuilding, among the automatic copies.
    if (QFileInfo(copiesFolder(folder)).isDir() && !isSymLink(inService))
        makeCopyBeforeOperation(folder, clock.now());
    const auto failed = [&](const QStringList &why) {
        QStringList lines{QStringLiteral("Impossible de copier la base de données !"),
                          QStringLiteral("Soit elle existe déjà, soit une erreur"),
                          QStringLiteral("a bloqué le processus de copie ...")};
        if (!why.isEmpty())
            lines << QString() << why;
        dialogs.inform(QStringLiteral("Création base de données"), joinLines(lines), Icon::Critical);
        return outcome;
    };
    const QString unchanged = QStringLiteral("La base en service n'a pas été modifiée.");

    // A former database left aside by an earlier run is reported before any
    // work is done; it may hold the only copy of former data, so it is never
    // replaced. A work file left by an earlier run is only a part of a copy.
    if (!isSymLink(work) && QFileInfo(work).isFile())
        removeFile(work);
    for (const QString &left : {aside, work})
        if (nameTaken(left))
            return failed({QStringLiteral("Le fichier suivant, laissé par une opération précédente,"),
                           QStringLiteral("est présent dans le dossier du programme:"), QStringLiteral("   ") + left,
                           QStringLiteral("Déplacez-le (il peut contenir une ancienne version"),
                           QStringLiteral("de la base) ou supprimez-le, puis recommencez."), unchanged});

    // From here on, any failure removes the work file this run created.
    bool created = false;
    const auto abandon = [&](const QString &reason) {
        if (created) {
            removeFile(work);
            if (nameTaken(work + QStringLiteral("-journal")))
                removeFile(work + QStringLiteral("-journal"));
        }
        return failed({QStringLiteral("Cause: ") + reason + QLatin1Char('.'), unchanged});
    };
    try {
        // The source is opened first: with no database in service no work file is left behind.
        store::Connection source(inService);
        seam::point("compaction: create work file");
        // The name was free: whatever stands there from now on is this run's.
        created = true;
        store::Connection::create(work);
        store::Connection target(work);
        // The work file replaces nothing until it is whole, checked and on the
        // disk (below); a run stopped halfway leaves it aside. While it is
        // filled, the engine need not make each step durable on its own.
        target.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        target.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        QList<int> expected;
        // Tables copied unchanged are copied by the engine from the former file.
        const bool asIs = !how.pupilRow && !how.removedRow;
        if (asIs)
            target.exec(QStringLiteral("ATTACH DATABASE ? AS ancienne"), {QDir::toNativeSeparators(inService)});
        target.transaction([&] {
            for (const auto &copy : how.tables) {
                // A file made before the register of removed pupils (or the
                // record of promotions) has none to copy.
                if ((copy.table == store::t::Radies && !store::hasArchive(source))
                    || (copy.table == store::t::Passages && !store::hasTable(source, copy.table))) {
                    expected << 0;
                    continue;
                }
                expected << store::countRows(source, copy.table);
                const RowChange change = copy.table == store::t::Eleves ? how.pupilRow
                                         : copy.table == store::t::Radies ? how.removedRow
                                                                          : RowChange();
                const int copied = asIs ? copyTableAsIs(source, target, copy) : copyTable(source, target, copy, change);
                if (copied != expected.last())
                    throw store::StoreError(store::StoreError::Failed, work, copy.table);
            }
        });
        if (asIs)
            target.exec(QStringLiteral("DETACH DATABASE ancienne"));
        seam::point("compaction: work file filled");
        // Nothing replaces the database in service unless every row is there.
        for (int i = 0; i < how.tables.size(); ++i)
            if (store::countRows(target, how.tables[i].table) != expected[i])
                throw store::StoreError(store::StoreError::Failed, work, how.tables[i].table);
    } catch (const store::StoreError &e) {
        if (e.kind == store::StoreError::InUse)
            return abandon(QStringLiteral("la base de données est en cours d'utilisation par un autre programme"));
        if (e.kind == store::StoreError::Missing)
            return abandon(fileErrorReason(ENOENT));
        // The disk may be full: tell that plainly.
        return abandon(e.detail.contains(QLatin1String("full"), Qt::CaseInsensitive) ? fileErrorReason(ENOSPC)
                                                                                       : store::describe(e).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
    } catch (const std::exception &) {
        return abandon(QStringLiteral("erreur de lecture ou d'écriture de la base"));
    }

    // Both connections are closed. The work file is checked and on the disk,
    // the former database keeps a second name (Mabase.BAK), and the work file
    // takes the place of Mabase.mdb in one step: at every instant there is a
    // whole Mabase.mdb.
    if (FileFailure f = store::checkDatabaseFile(work))
        return abandon(*f);
    if (FileFailure f = syncFile(work))
        return abandon(*f);
    if (FileFailure f = keepSafetyCopy(inService, aside))
        return abandon(*f);
    if (FileFailure f = replaceFile(work, inService)) {
        removeFile(aside);
        return abandon(*f);
    }
    outcome.reload = true;
    const FileFailure leftAside = removeFile(aside);

    dialogs.inform(QStringLiteral("Compactage de la base de données"),
                   joinLines({QStringLiteral("La base de données a été compactée avec succès !"), QString(),
                              QStringLiteral("Les enregistrements ont été reclassés"),
                              QStringLiteral("selon l'ordre alphabétique des élèves"),
                              QStringLiteral("et les lignes \"vides\" correspondant aux"),
                              QStringLiteral("radiations successives ont été supprimées...")}));
    if (leftAside)
        dialogs.inform(QStringLiteral("Compactage de la base de données"),
                       joinLines({QStringLiteral("L'ancienne version de la base n'a pas pu être supprimée:"),
                                  QStringLiteral("   ") + aside, QStringLiteral("Cause: ") + *leftAside + QLatin1Char('.'),
                                  QString(), QStringLiteral("Supprimez-la avant le prochain recompactage.")}),
                       Icon::Exclamation);
    return outcome;
}

} // namespace

FileOutcome compactDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    return rebuild(dialogs, clock, folder, {copyOrder(QStringLiteral("Code_Ville")), {}, {}});
}

FileOutcome anonymiseDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    return rebuild(dialogs, clock, folder,
                   {copyOrder(QStringLiteral("Nom_Ville")), anonymisedPupil(), anonymisedRemovedPupil()});
}

} // namespace tivolan::maintenance
