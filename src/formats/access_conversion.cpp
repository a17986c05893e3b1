/*
 * Converts an Access database of the former program into a new register file. plan matches the
 * file's tables and columns to the schema by name; convertTables then reads, converts and numbers
 * the rows along that plan, both for inspectAccessRegister, which writes nothing, and for
 * convertAccessRegister, which fills a work file. The target name is taken only at the end, once
 * the work file has been filled, counted, checked and flushed. Differences in structure and
 * changed record numbers become warnings in the report, whereas a value that does not fit its
 * field stops the whole run with an AccessError.
 */
#include "access_conversion.h"

#include "common/file_seam.h"
#include "common/safe_file.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace tivolan::formats {

namespace {

// Position of the first name equal to `name` whatever the letter case, or -1. plan uses it both
// ways, from the schema to the file and back.
int indexOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList tableNames(const AccessFile &file)
{
    QStringList names;
    for (const AccessTable &t : file.tables())
        names << t.name;
    return names;
}

// Keeps the order of table.columns, so a position found in this list serves directly as an index
// into the rows that readRows hands over.
QStringList columnNames(const AccessTable &table)
{
    QStringList names;
    for (const AccessColumn &c : table.columns)
        names << c.name;
    return names;
}

QString plain(qint64 n) { return QString::number(n); }

// How one table of this program is filled from the file.
struct TablePlan {
    const store::TableDef *def = nullptr;
    int source = -1;        // index of the file's table; -1: the file lacks it
    QList<int> fromColumn;  // per field of this program: the file's column, or -1
};

// Plans come out in schema order, one per schema table, even when the file lacks it. Whatever has
// no partner on the other side adds a warning; only a missing pupils table is fatal, as it shows
// that the wrong file was chosen.
QList<TablePlan> plan(const AccessFile &file, QStringList *warnings)
{
    const QStringList names = tableNames(file);
    if (indexOf(names, store::t::Eleves) < 0)
        throw AccessError(QStringLiteral("Ce fichier Access n'est pas un registre de l'ancien logiciel : "
                                         "il n'a pas de table « Elèves »."));
    QList<TablePlan> plans;
    QStringList known;
    for (const store::TableDef &def : store::schema()) {
        known << def.name;
        TablePlan p;
        // Points at the schema's own entry, and later serves as the key of the prepared INSERT, so
        // the schema's list must outlive the plans.
        p.def = &def;
        p.source = indexOf(names, def.name);
        if (p.source < 0) {
            *warnings << QStringLiteral("Table « %1 » absente du fichier : laissée vide.").arg(def.name);
            // fromColumn keeps one entry per field here too, so it can be indexed like def.fields.
            for (int i = 0; i < def.fields.size(); ++i)
                p.fromColumn << -1;
            plans << p;
            continue;
        }
        const AccessTable &source = file.tables().at(p.source);
        const QStringList columns = columnNames(source);
        QStringList fieldNames;
        for (const store::FieldDef &f : def.fields) {
            fieldNames << f.name;
            const int c = indexOf(columns, f.name);
            p.fromColumn << c;
            if (c < 0)
                *warnings << QStringLiteral("Table « %1 » : champ « %2 » absent du fichier, laissé vide.").arg(def.name, f.name);
        }
        // The same comparison the other way round: a column that no field asks for would otherwise
        // be dropped without a word.
        for (const QString &c : columns)
            if (indexOf(fieldNames, c) < 0)
                *warnings << QStringLiteral("Table « %1 » : champ « %2 » inconnu de TIVOLAN, non repris.").arg(source.name, c);
        plans << p;
    }
    for (const QString &n : names)
        if (indexOf(known, n) < 0)
            *warnings << QStringLiteral("Table « %1 » inconnue de TIVOLAN, non reprise.").arg(n);
    return plans;
}

// The value stored for a value read; empty `why` when accepted.
QVariant stored(const store::FieldDef &field, const QVariant &value, QString *why)
{
    // Null is accepted for every field type, even for the record number, which convertTables then
    // assigns itself.
    if (value.isNull())
        return QVariant();
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString;
    const bool isDate = type == QMetaType::QDate;
    switch (field.type) {
    case store::FieldType::Id:
    case store::FieldType::Integer: {
        if (type == QMetaType::LongLong)
            return value;
        bool ok = false;
        if (isText) {
            // Text such as " 12 " gives 12; blank text or "12,5" is refused.
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            if (ok)
                return n;
        } else if (!isDate) {
            const double d = value.toDouble();
            // 3.0 becomes 3 and 3.5 is refused. The bound lies just under 2^53, up to which a
            // double holds every whole number exactly, so the cast loses nothing.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
                return qint64(d);
        }
        *why = QStringLiteral("la valeur « %1 » n'est pas un nombre entier").arg(value.toString());
        return {};
    }
    case store::FieldType::Real: {
        // The price is a single-precision number, as in the former file.
        if (type == QMetaType::Float)
            return double(value.toFloat());
        bool ok = false;
        // A decimal comma is read as a point: "12,5" gives 12.5. For a date, ok stays false, so it
        // is refused below rather than stored as 0.
        double d = isText ? value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                          : (isDate ? 0.0 : value.toDouble(&ok));
        if (!ok || !std::isfinite(d)) {
            *why = QStringLiteral("la valeur « %1 » n'est pas un nombre").arg(value.toString());
            return {};
        }
        // Rounds to single precision, so that 0.1 read as text or as a double is stored as the
        // same number as 0.1 read as a Float.
        return double(float(d));
    }
    case store::FieldType::Date: {
        if (isDate)
            return value.toDate().toString(Qt::ISODate);
        if (isText) {
            const QString s = value.toString().trimmed();
            // The first format that yields a valid date wins: "05/09/2003" fails as yyyy-MM-dd,
            // then is read day first and stored as "2003-09-05".
            for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy")}) {
                const QDate d = QDate::fromString(s, format);
                if (d.isValid())
                    return d.toString(Qt::ISODate);
            }
        }
        *why = QStringLiteral("la valeur « %1 » n'est pas une date").arg(value.toString());
        return {};
    }
    case store::FieldType::Text: {
        QString s;
        if (isDate)
            s = value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        else if (type == QMetaType::Float)
            s = QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
        else
            s = value.toString();
        // Counts code points, not UTF-16 units: a character held as a surrogate pair counts once,
        // though QString::size() would count two. A text of exactly field.size characters is
        // accepted.
        const qsizetype length = s.toUcs4().size();
        if (length > field.size) {
            *why = QStringLiteral("le texte a %1 caractères, et TIVOLAN n'en admet que %2 dans ce champ ; "
                                  "il n'a pas été coupé")
                       .arg(length)
                       .arg(field.size);
            return {};
        }
        return s;
    }
    }
    return {};
}

// " : NOMS Prénoms" for a pupil, nothing for the other tables.
QString describeRow(const store::TableDef &def, const QVariantList &values)
{
    // values must be in the order of def.fields, as convertTables builds them, not in the order of
    // the file's columns.
    if (def.name != store::t::Eleves)
        return {};
    QStringList words;
    for (int i = 0; i < def.fields.size(); ++i)
        if ((def.fields[i].name == QLatin1String("NOMS") || def.fields[i].name == QStringLiteral("Prénoms")) && !values[i].isNull())
            words << values[i].toString();
    // The result carries its own separator, so the warning can append it straight after the rank,
    // and an unnamed pupil leaves no stray comma.
    return words.isEmpty() ? QString() : QStringLiteral(", ") + words.join(QLatin1Char(' '));
}

// Takes the row as read, before conversion, so the message shows the number found in the file.
// Where the column or its value is missing, the position in the file is used, counted from 1.
QString recordName(const QVariantList &row, const TablePlan &p, qint64 rank)
{
    const int idColumn = p.fromColumn.value(0, -1);
    if (idColumn >= 0 && !row.at(idColumn).isNull())
        return QStringLiteral("enregistrement n° %1").arg(row.at(idColumn).toString());
    return QStringLiteral("enregistrement %1 (dans l'ordre du fichier)").arg(rank);
}

// Reads every table and hands each row, converted, to `write` (null: only checks).
void convertTables(AccessFile &file, const QList<TablePlan> &plans, AccessReport &report,
                   const std::function<void(const TablePlan &, const QVariantList &)> &write,
                   const AccessProgress &progress)
{
    // total adds up announced figures and may fall short of the rows really read; the later
    // progress calls therefore pass the larger of total and done.
    qint64 total = 0, done = 0;
    for (const TablePlan &p : plans)
        if (p.source >= 0)
            total += file.announcedRows(p.source);
    if (progress && !progress(0, total))
        throw AccessCancelled();
    for (const TablePlan &p : plans) {
        // A table absent from the file still gets a line with 0 read and 0 written, so
        // report.tables matches the plans one for one.
        AccessTableCount count{p.def->name, 0, 0};
        if (p.source >= 0) {
            // One list is reused for all rows of the table, so each position is set again for
            // every row, to null where the file has no column. The first schema field must be the
            // record number, since values[0] is treated as such throughout.
            QVariantList values(p.def->fields.size());
            QSet<qint64> numbers;
            qint64 highest = 0;
            struct Later {
                QVariantList values;
                qint64 rank;
                QVariantList row;
            };
            QList<Later> later;
            // While reading, count.read is the running rank used in messages; the value returned
            // by readRows replaces it at the end.
            count.read = file.readRows(p.source, [&](const QVariantList &row) {
                const qint64 rank = count.read + 1;
                count.read = rank;
                for (int i = 0; i < values.size(); ++i) {
                    const int c = p.fromColumn[i];
                    QString why;
                    values[i] = c < 0 ? QVariant() : stored(p.def->fields[i], row.at(c), &why);
                    if (!why.isEmpty())
                        throw AccessError(QStringLiteral("Table « %1 », %2, champ « %3 » : %4.")
                                              .arg(p.def->name, recordName(row, p, rank), p.def->fields[i].name, why));
                }
                // The record numbers are kept. The former program declared no
                // key, so a number may be missing or used twice: that row
                // gets a number after the highest one, and the report says so.
                if (values[0].isNull() || numbers.contains(values[0].toLongLong())) {
                    // These rows wait because the highest number is known only once the table has
                    // been read. With numbers 1, 2, 2, 5 and one missing, the rows 1, 2 and 5 are
                    // written at once, then the second 2 becomes 6 and the unnumbered one 7. In a
                    // table without any number, all rows wait and are numbered from 1.
                    later << Later{values, rank, row};
                    return true;
                }
                numbers.insert(values[0].toLongLong());
                highest = std::max(highest, values[0].toLongLong());
                if (write)
                    write(p, values);
                ++count.written;
                ++done;
                // Asks after every 64 rows, which limits the cost of the callback; a false answer
                // stops the run.
                if (progress && done % 64 == 0 && !progress(done, std::max(total, done)))
                    throw AccessCancelled();
                return true;
            });
            for (Later &l : later) {
                // Must be worked out before the next statement overwrites the old number.
                const QString was = l.values[0].isNull() ? QStringLiteral("sans numéro")
                                                         : QStringLiteral("numéro %1 déjà pris").arg(l.values[0].toString());
                l.values[0] = ++highest;
                report.warnings << QStringLiteral("Table « %1 » : l'enregistrement %2 du fichier%3 (%4) reçoit le numéro %5.")
                                       .arg(p.def->name)
                                       .arg(l.rank)
                                       .arg(describeRow(*p.def, l.values), was)
                                       .arg(highest);
                if (write)
                    write(p, l.values);
                ++count.written;
                ++done;
            }
        }
        report.tables << count;
    }
    // Final call, so that the last rows, fewer than 64 or renumbered, are reported too. Cancelling
    // is still possible here.
    if (progress && !progress(done, std::max(total, done)))
        throw AccessCancelled();
}

} // namespace

// Reads the count that convertTables left for the pupils' table; 0 until that table has been
// processed.
qint64 AccessReport::pupils() const
{
    for (const AccessTableCount &t : tables)
        if (t.table == store::t::Eleves)
            return t.written;
    return 0;
}

QString accessKindName(AccessKind kind)
{
    // There is no default, so a compiler can warn when a new kind is not handled here.
    switch (kind) {
    case AccessKind::Jet3:
        return QStringLiteral("Access 97 (Jet 3)");
    case AccessKind::Jet4:
        return QStringLiteral("Access 2000-2003 (Jet 4)");
    case AccessKind::Newer:
        return QStringLiteral("Access 2007 ou plus récent");
    case AccessKind::NotAccess:
        break;
    }
    return QStringLiteral("inconnu");
}

// One line per table, then the warnings. French keeps the singular for 0 as well as 1, hence the
// tests on > 1: "0 enregistrement lu, 0 écrit", but "2 enregistrements lus, 2 écrits".
QStringList accessReportLines(const AccessReport &report)
{
    QStringList lines;
    for (const AccessTableCount &t : report.tables)
        lines << QStringLiteral("%1 : %2 %3 lu%4, %5 écrit%6")
                     .arg(t.table, plain(t.read), t.read > 1 ? QStringLiteral("enregistrements") : QStringLiteral("enregistrement"),
                          t.read > 1 ? QStringLiteral("s") : QString(), plain(t.written),
                          t.written > 1 ? QStringLiteral("s") : QString());
    for (const QString &w : report.warnings)
        lines << QStringLiteral("Attention : ") + w;
    return lines;
}

// Dry run: without `write` and `progress`, convertTables still converts each value and assigns the
// numbers, so the report and any AccessError about a value are those a real conversion of the same
// file would give.
AccessReport inspectAccessRegister(AccessFile &file)
{
    AccessReport report;
    report.kind = file.kind();
    const QList<TablePlan> plans = plan(file, &report.warnings);
    convertTables(file, plans, report, {}, {});
    return report;
}

AccessReport convertAccessRegister(const QString &accessPath, const QString &newRegister, const AccessProgress &progress)
{
    // Made absolute first, so that the folder check, the work file's name and the messages all
    // refer to the same place.
    const QString target = QDir::toNativeSeparators(QFileInfo(newRegister).absoluteFilePath());
    if (nameTaken(target))
        throw AccessError(QStringLiteral("Le fichier « %1 » existe déjà : il n'est jamais remplacé.").arg(target));
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw AccessError(QStringLiteral("Le dossier « %1 » n'existe pas.").arg(folder));

    AccessFile file(accessPath);
    AccessReport report;
    report.kind = file.kind();
    const QList<TablePlan> plans = plan(file, &report.warnings);

    // The work file of an earlier run that was stopped holds nothing of its
    // own (the Access file is never changed): it is made again.
    const QString work = workFileFor(target);
    if (nameTaken(work))
        if (FileFailure f = removeFile(work))
            throw AccessError(QStringLiteral("Le fichier de travail « %1 » ne peut pas être supprimé : %2.").arg(work, *f));

    bool created = false;
    // Shared by both handlers below: removes the work file, but only once this run has created it.
    const auto abandon = [&] {
        if (created)
            removeFile(work);
    };
    try {
        seam::point("access conversion: create work file");
        store::Connection::create(work);
        created = true;
        {
            // The braces end the connection's life before the file is checked, flushed and
            // renamed.
            store::Connection c(work);
            // Nothing is visible until the whole file is checked and flushed below.
            c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
            // The rollback journal stays in memory. A crash could then leave a broken work file,
            // which is acceptable because the next run deletes it and starts again.
            c.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            // One INSERT per table, prepared once and executed again for each row. The marks
            // follow def.fields, the same order as the values handed over by convertTables.
            QHash<const store::TableDef *, std::shared_ptr<QSqlQuery>> inserts;
            for (const TablePlan &p : plans) {
                QStringList names, marks;
                for (const store::FieldDef &f : p.def->fields) {
                    names << store::quoted(f.name);
                    marks << QStringLiteral("?");
                }
                auto q = std::make_shared<QSqlQuery>(c.db());
                if (!q->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(store::quoted(p.def->name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
                    throw store::StoreError(store::StoreError::Failed, work, q->lastError().text());
                inserts.insert(p.def, q);
            }
            // One transaction spans all tables; in SQLite a commit for each row would be far
            // slower.
            c.transaction([&] {
                convertTables(
                    file, plans, report,
                    [&](const TablePlan &p, const QVariantList &values) {
                        QSqlQuery &q = *inserts.value(p.def);
                        for (int i = 0; i < values.size(); ++i)
                            q.bindValue(i, values[i]);
                        if (!q.exec())
                            throw store::StoreError(store::StoreError::Failed, work, q.lastError().text());
                    },
                    progress);
            });
            // Releases the statements before the rows are counted and the connection goes.
            inserts.clear();
            // Compares what the database holds with what was handed to it. For a table the file
            // lacks, this means that the new register's table must be empty.
            for (const AccessTableCount &t : report.tables)
                if (store::countRows(c, t.table) != t.written)
                    throw store::StoreError(store::StoreError::Failed, work, t.table);
        }
        seam::point("access conversion: work file filled");
        if (FileFailure f = store::checkDatabaseFile(work))
            throw AccessError(QStringLiteral("Le nouveau registre n'a pas pu être vérifié : %1.").arg(*f));
        if (FileFailure f = syncFile(work))
            throw AccessError(QStringLiteral("Le nouveau registre n'a pas pu être écrit : %1.").arg(*f));
        // The check at the start may be out of date by now: a file of that name can have appeared
        // during the conversion.
        if (nameTaken(target))
            throw AccessError(QStringLiteral("Le fichier « %1 » existe déjà : il n'est jamais remplacé.").arg(target));
        if (FileFailure f = replaceFile(work, target))
            throw AccessError(QStringLiteral("Le nouveau registre n'a pas pu être mis en place : %1.").arg(*f));
        created = false;
    } catch (const store::StoreError &e) {
        abandon();
        // SQLite words a lack of space as "database or disk is full"; it is turned into the
        // system's own reason for ENOSPC.
        const bool full = e.detail.contains(QLatin1String("full"), Qt::CaseInsensitive);
        throw AccessError(QStringLiteral("Le nouveau registre n'a pas pu être écrit : %1.")
                              .arg(full ? fileErrorReason(ENOSPC) : store::describe(e).replace(QStringLiteral("\n\r"), QStringLiteral(" "))));
    } catch (...) {
        // An AccessError or a cancellation comes through here and goes on unchanged once the work
        // file has been removed.
        abandon();
        throw;
    }
    return report;
}

} // namespace tivolan::formats
