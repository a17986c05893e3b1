/*
 * Turns a folder of semicolon-separated text files into a database and paints two bitmap
 * silhouettes. Each table of the store schema is read from its own file, and the cells are checked
 * and typed against the table's field definitions before any output is touched. The typed rows
 * then go into a work file that takes the final name only once it is complete. Faults found here
 * become ExampleError through one helper, while exceptions from the store pass through unchanged.
 */
#include "example_db.h"

#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTextStream>
#include <filesystem>
#include <system_error>

namespace tivolan::example {

namespace {

const QString kDatabaseName = QStringLiteral("Defbase.mdb");

// Being noreturn lets fieldOf end without a return value and lets callers go on as if their check
// had passed.
[[noreturn]] void fail(const QString &text) { throw ExampleError(text.toStdString()); }

// Linear search by exact, case-sensitive name. The result refers into def.fields, so it is usable
// only as long as def is.
const store::FieldDef &fieldOf(const store::TableDef &def, const QString &name, const QString &where)
{
    for (const auto &f : def.fields)
        if (f.name == name)
            return f;
    fail(QStringLiteral("%1: le champ \"%2\" n'existe pas dans la table %3").arg(where, name, def.name));
}

// Order matters for dates: the shift comes first, then the cap. With yearShift 1 and notAfter
// 2027-09-10, 2026-09-20 becomes 2027-09-20 and is then cut back to 2027-09-10. where is only used
// as a prefix for error messages.
QVariant convert(const store::FieldDef &field, const QString &text, int yearShift, const QDate &notAfter,
                 const QString &where)
{
    // An empty cell becomes a null variant that still carries a type. Date shares QString with
    // Text here, and Id shares int with Integer.
    if (text.isEmpty())
        return QVariant(field.type == store::FieldType::Text || field.type == store::FieldType::Date
                            ? QMetaType::fromType<QString>()
                            : (field.type == store::FieldType::Real ? QMetaType::fromType<double>()
                                                                    : QMetaType::fromType<int>()));
    bool ok = true;
    switch (field.type) {
    case store::FieldType::Text:
        // size() counts UTF-16 units, so an accented letter in composed form counts as one.
        if (text.size() > field.size)
            fail(QStringLiteral("%1: \"%2\" dépasse %3 caractères").arg(where, text).arg(field.size));
        return text;
    case store::FieldType::Date: {
        QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            fail(QStringLiteral("%1: date invalide \"%2\"").arg(where, text));
        // addYears turns 29 February into 28 February when the resulting year is not a leap year.
        d = d.addYears(yearShift);
        if (notAfter.isValid() && d > notAfter)
            d = notAfter;
        return store::dateToStored(d);
    }
    case store::FieldType::Real: {
        const double v = text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("%1: nombre invalide \"%2\"").arg(where, text));
        return v;
    }
    case store::FieldType::Id:
    case store::FieldType::Integer: {
        const int v = text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("%1: entier invalide \"%2\"").arg(where, text));
        return v;
    }
    }
    return {};
}

void removeIfThere(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        fail(QStringLiteral("impossible de supprimer %1").arg(path));
}

} // namespace

// 2027-07-31 gives 2026 and 2027-08-01 gives 2027. The day must be valid; writeDatabase checks
// that before calling.
int schoolYearStart(const QDate &day) { return day.month() >= 8 ? day.year() : day.year() - 1; }

QString dataFileName(const QString &table)
{
    QString name = table.toLower();
    // Runs after toLower, so a capital È is covered too. No other accent is replaced: a table name
    // with a different one keeps it in its file name.
    name.replace(QChar(u'è'), QChar(u'e'));
    return name + QStringLiteral(".csv");
}

QList<QVariantMap> readRows(const QString &file, const QString &table, int yearShift, const QDate &notAfter)
{
    const store::TableDef &def = store::tableDef(table);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("%1: lecture impossible").arg(file));
    QTextStream stream(&in);
    stream.setEncoding(QStringConverter::Utf8);

    // Empty until the header has been read, which is how the loop tells the header from the data
    // lines.
    QList<const store::FieldDef *> columns;
    QList<QVariantMap> rows;
    int lineNo = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // Skipped lines are counted as well, so the number in a message matches the one a text
        // editor shows.
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2").arg(QFileInfo(file).fileName()).arg(lineNo);
        // There is no quoting, so a value cannot hold a semicolon. Empty cells are kept, also at
        // the end: "a;;" gives three cells. Cells are not trimmed.
        const QStringList cells = line.split(QLatin1Char(';'));
        if (columns.isEmpty()) {
            for (const QString &name : cells)
                columns << &fieldOf(def, name, where);
            continue;
        }
        if (cells.size() != columns.size())
            fail(QStringLiteral("%1: %2 champs au lieu de %3").arg(where).arg(cells.size()).arg(columns.size()));
        QVariantMap row;
        for (int i = 0; i < cells.size(); ++i)
            row[columns[i]->name] = convert(*columns[i], cells[i], yearShift, notAfter, where);
        rows << row;
    }
    // A file with a header and no data lines is accepted and gives an empty list; one without a
    // header is an error.
    if (columns.isEmpty())
        fail(QStringLiteral("%1: pas de ligne d'en-tête").arg(file));
    return rows;
}

int writeDatabase(const QString &dataDir, const QString &outDir, const QDate &today)
{
    if (!today.isValid())
        fail(QStringLiteral("date de référence invalide"));
    // Read everything first: a fault in the data leaves no file behind.
    const int shift = schoolYearStart(today) - kDataSchoolYear;
    QList<QPair<QString, QList<QVariantMap>>> tables;
    int pupils = 0;
    for (const auto &def : store::schema()) {
        const bool isPupils = def.name == store::t::Eleves;
        const QString file = QDir(dataDir).filePath(dataFileName(def.name));
        // Tables other than the pupils' get a zero shift and an invalid limit, which leaves their
        // dates as written. Every table of the schema needs a data file, even if it holds only a
        // header.
        tables.append({def.name, readRows(file, def.name, isPupils ? shift : 0, isPupils ? today : QDate())});
        if (isPupils)
            pupils = int(tables.last().second.size());
    }

    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("impossible de créer le dossier %1").arg(outDir));
    const QString target = QDir(outDir).filePath(kDatabaseName);
    // Kept in the same folder as the target, so that the final rename does not have to cross file
    // systems.
    const QString work = target + QStringLiteral(".work");
    removeIfThere(work);
    removeIfThere(work + QStringLiteral("-journal"));
    try {
        store::Connection::create(work);
        // The connection lives inside the try block, so it is destroyed before the work file is
        // deleted in the handler or renamed below.
        store::Connection c(work);
        c.transaction([&] {
            // Rows go in by schema order, then by their order in the file.
            for (const auto &[table, rows] : tables)
                for (const QVariantMap &row : rows)
                    store::insertRow(c, table, row);
        });
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    // rename() replaces an earlier file in one step.
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, which leaves room to delete
    // the work file first.
    std::filesystem::rename(QFile::encodeName(work).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(work);
        fail(QStringLiteral("impossible de renommer %1 en %2: %3")
                 .arg(work, target, QString::fromStdString(error.message())));
    }
    return pupils;
}

QImage defaultPicture(bool boy)
{
    QImage image(120, 150, QImage::Format_RGB32);
    const QColor background = boy ? QColor(0xdb, 0xe9, 0xf6) : QColor(0xf9, 0xe3, 0xec);
    const QColor figure = boy ? QColor(0x2f, 0x5d, 0x8a) : QColor(0x9a, 0x3b, 0x6a);
    // A new QImage has undefined pixels, so the fill must come before any drawing.
    image.fill(background);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    if (boy) {
        // Shoulders and chest.
        QPainterPath body;
        // The outline mirrors around x = 60: it starts at 12, peaks at (60, 94) and ends at 108.
        body.moveTo(12, 150);
        body.cubicTo(12, 108, 34, 94, 60, 94);
        body.cubicTo(86, 94, 108, 108, 108, 150);
        body.closeSubpath();
        p.drawPath(body);
        // Spans y 76 to 98, overlapping the head, which ends at 81, and the body, which begins at
        // 94, so no gap shows.
        p.drawRect(QRectF(52, 76, 16, 22)); // neck
        p.drawEllipse(QPointF(60, 52), 25, 29); // head
    } else {
        // Long hair behind the head, down to the shoulders.
        QPainterPath hair;
        hair.moveTo(30, 100);
        hair.cubicTo(26, 60, 32, 18, 60, 18);
        hair.cubicTo(88, 18, 94, 60, 90, 100);
        hair.closeSubpath();
        p.drawPath(hair);
        // A dress widening to the bottom.
        QPainterPath dress;
        dress.moveTo(6, 150);
        dress.cubicTo(18, 120, 28, 98, 60, 96);
        dress.cubicTo(92, 98, 102, 120, 114, 150);
        dress.closeSubpath();
        p.drawPath(dress);
        p.drawRect(QRectF(53, 76, 14, 22)); // neck
        p.drawEllipse(QPointF(60, 54), 23, 27); // head
        // A bow in the hair, in a lighter tone.
        p.setBrush(QColor(0xd9, 0x7f, 0xab));
        p.drawEllipse(QPointF(75, 22), 8, 6);
        p.drawEllipse(QPointF(91, 22), 8, 6);
        // The loops cover x 67 to 83 and 83 to 99; this knot, from 79 to 87, hides the point where
        // they touch.
        p.drawEllipse(QPointF(83, 22), 4, 4);
    }
    // Painting ends before the return value is made; p would otherwise still be active on the
    // image.
    p.end();
    return image;
}

void writePictures(const QString &outDir)
{
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("impossible de créer le dossier %1").arg(outDir));
    for (const bool boy : {true, false}) {
        const QString path = QDir(outDir).filePath(boy ? QStringLiteral("GARCON.bmp") : QStringLiteral("FILLE.bmp"));
        QSaveFile out(path);
        // An earlier picture is replaced only by commit(). If saving fails, the short circuit
        // skips it and the old file stays.
        if (!out.open(QIODevice::WriteOnly) || !defaultPicture(boy).save(&out, "BMP") || !out.commit())
            fail(QStringLiteral("impossible d'écrire %1").arg(path));
    }
}

int generate(const QString &dataDir, const QString &outDir, const QDate &today)
{
    // The database comes first: if it fails, no picture is written, whereas a picture failure
    // leaves the new database in place.
    const int pupils = writeDatabase(dataDir, outDir, today);
    writePictures(outDir);
    return pupils;
}

} // namespace tivolan::example
