#pragma once
// Listings of the reference tables as they are currently defined: the
// nationalities, the canteen tariffs and the class sections. No progress
// window; the dashboard stays as it is.

#include "frame.h"
#include "sink.h"
#include "store/records.h"

#include <QList>

namespace tivolan::documents {

// ---- Composition: rows, frame and today's date in, text out.

// Rows in the order given (the table's stored order).
QString composeNationalityListing(const QList<store::NationRow> &rows, const SchoolFrame &frame, const QDate &today);
QString composeTariffListing(const QList<store::TariffRow> &rows, const SchoolFrame &frame, const QDate &today);

// Slots 1 to N (N = number of rows) in order, an empty line for a number
// that no class holds; then every class whose id lies outside 1..N, by id,
// so that no class is left out.
QString composeClassListing(const QList<store::ClassRow> &rows, const SchoolFrame &frame, const QDate &today);

// ---- Commands. Each returns true when a document was handed over.

bool runNationalityListing(CommandContext &ctx); // menu nationsdefinies
bool runTariffListing(CommandContext &ctx);      // menus listarifs, listarifcantine
bool runClassListing(CommandContext &ctx);       // menus sections, listclas

// ---- Failure message: the listing's own first line, then the common two.
inline const QString kMissingDataTitle = QStringLiteral("Manque de données");
QString missingDataText(const QString &firstLine);

} // namespace tivolan::documents
