/*
 * Prints three reference tables, nationalities, canteen tariffs and class sections, as
 * fixed-column text listings. Each run function passes its reader, composer and row converter to
 * one shared template, which opens the database, builds the school's header and hands the result
 * to the context's sink. The composers only turn rows, header and date into text, so they touch
 * neither database nor screen. A failed read and an empty table end the same way, with one message
 * and a false result.
 */
#include "reference_listings.h"

#include "export.h"

#include "common/dialogs.h"
#include "common/paths.h"
#include "store/readers.h"

#include <map>

namespace tivolan::documents {

namespace {

// Id right-aligned in 2 columns (wider ids written whole), "- ", code,
// " - ", the text cut and padded, then the last field.
QString entry(int id, const QString &code, const QString &text, int keep, int width, const QString &last)
{
    // Id 7 gives " 7- " and id 42 gives "42- ", so the codes line up; id 123 gives "123- " and
    // pushes the rest of its line one column right.
    return QString::number(id).rightJustified(2, QLatin1Char(' ')) + QStringLiteral("- ") + code
           + QStringLiteral(" - ") + Column(text, keep, width) + last;
}

// The underline takes its length from the title, so a reworded title needs no other change here.
QString titleBlock(int indent, const QString &title)
{
    return Blanks(indent) + title + LF + Blanks(indent) + QString(title.size(), QLatin1Char('=')) + LF + CR + LF;
}

// Opens the database, reads the table, composes and hands over; the
// "Manque de données" message when anything fails or the table is empty.
template<typename Read, typename Compose, typename Rows>
bool runListing(CommandContext &ctx, const QString &firstLine, Read read, Compose compose, Rows toRows)
{
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const SchoolFrame frame = entetecole(store::readSchool(conn), ctx.anneeScolaire);
        const auto rows = read(conn);
        if (!rows.isEmpty()) {
            // Text and exported rows are built from the same list, so both describe a single read
            // of the table.
            ctx.sink.ShowDocument(compose(rows, frame, ctx.clock.today()));
            ctx.sink.setDocumentRows(toRows(rows));
            return true;
        }
    } catch (const std::runtime_error &) {
    }
    // Reached by an empty table or a caught runtime_error; an exception of another type passes
    // through to the caller.
    ctx.dialogs.inform(kMissingDataTitle, missingDataText(firstLine), Icon::Critical);
    return false;
}

} // namespace

QString missingDataText(const QString &firstLine)
{
    return firstLine + LF + QStringLiteral("ou base de données vide,") + LF + QStringLiteral("inexistante ou déplacée...")
           + LF;
}

QString composeNationalityListing(const QList<store::NationRow> &rows, const SchoolFrame &frame, const QDate &today)
{
    QString text = frame.entete + titleBlock(15, QStringLiteral("LISTE DES NATIONALITES ACTUELLEMENT DEFINIES"))
                   + QStringLiteral("  n° Code NATIONALITE            SIGLE") + LF + Blanks(2) + QString(44, QLatin1Char('-'))
                   + LF;
    for (const store::NationRow &r : rows)
        text += Blanks(2) + entry(r.id, r.code, r.nationalite, 22, 23, r.sigle) + LF;
    return text + LF + CR + DateLine(today, frame.leboss);
}

QString composeTariffListing(const QList<store::TariffRow> &rows, const SchoolFrame &frame, const QDate &today)
{
    QString text = frame.entete
                   + titleBlock(11, QStringLiteral("LISTE DES TARIFS du RESTAURANT SCOLAIRE ACTUELLEMENT DEFINIS"))
                   + QStringLiteral("   n°Code TARIF DES REPAS        Tarif chiffré") + LF + Blanks(3)
                   + QString(44, QLatin1Char('-')) + LF;
    // Keeping 22 characters in a field of 23 leaves at least one blank before the price, even
    // after a cut name.
    for (const store::TariffRow &r : rows)
        text += Blanks(2) + entry(r.id, r.code, r.tarif, 22, 23, tariffNumber(r.prix)) + LF;
    return text + CR + CR + DateLine(today, frame.leboss);
}

QString composeClassListing(const QList<store::ClassRow> &rows, const SchoolFrame &frame, const QDate &today)
{
    QString text = frame.entete + titleBlock(15, QStringLiteral("LISTE DES SECTIONS DE CLASSE ACTUELLEMENT DEFINIES"))
                   + QStringLiteral(" n°Code NOM DE LA CLASSE               Sigle") + LF + Blanks(1)
                   + QString(45, QLatin1Char('-')) + LF + CR;

    // The number of slots is the number of rows, not the highest id. With ids 1, 3 and 7 there are
    // three slots: 1 is printed, 2 stays an empty line, 3 is printed, and 7 follows after the
    // slots.
    const int n = int(rows.size());
    std::map<int, QString> inSlots; // ids 1..N, printed in slot order with gaps as empty lines
    std::map<int, QString> beyond;  // every other id, printed after the slots
    for (const store::ClassRow &r : rows) {
        // Should two rows share an id, the later one replaces the earlier.
        const QString e = entry(r.id, r.code, r.nom, 30, 31, r.sigle);
        (r.id >= 1 && r.id <= n ? inSlots : beyond)[r.id] = e;
    }
    for (int slot = 1; slot <= n; ++slot) {
        const auto it = inSlots.find(slot);
        text += (it == inSlots.end() ? QString() : it->second) + LF + CR;
    }
    // The map's order prints these by ascending id, zero or negative ids included.
    for (const auto &[id, e] : beyond)
        text += e + LF + CR;
    return text + DateLine(today, frame.leboss);
}

bool runNationalityListing(CommandContext &ctx)
{
    return runListing(ctx, QStringLiteral("Pas de nationalité définie"), &store::readNations, &composeNationalityListing,
                      &nationalityRows);
}

bool runTariffListing(CommandContext &ctx)
{
    return runListing(ctx, QStringLiteral("Pas de tarif défini"), &store::readTariffs, &composeTariffListing, &tariffRows);
}

bool runClassListing(CommandContext &ctx)
{
    return runListing(ctx, QStringLiteral("Pas de classe créée"), &store::readClasses, &composeClassListing, &classRows);
}

} // namespace tivolan::documents
