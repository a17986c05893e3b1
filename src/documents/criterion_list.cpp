/*
 * Composes the text of a list by criterion from pupils already read. The kind decides both the
 * layout and the wording of the title; one loop then writes the rows, counts girls and boys and
 * reports progress. Totals, date and contact lines close the document except for the call list.
 */
#include "criterion_list.h"

#include "common/dialogs.h"

namespace tivolan::documents {

namespace {

const QString kIndent = QStringLiteral("           "); // 11 blanks before the title
// Five blanks and 75 dashes make 80 columns. The line feed is included, so users of this rule add
// none.
const QString kDashes = QStringLiteral("     ") + QString(75, QLatin1Char('-')) + LF;

QString titlePrefix(CriterionLayout layout)
{
    return layout == CriterionLayout::CallList ? QStringLiteral("LISTE  D 'APPEL  ") : QStringLiteral("LISTE DES ELEVES ");
}

QString titleBlock(const CriterionSelection &s, CriterionLayout layout)
{
    // For kind::Commune, "75001" and "Paris" give "LISTE DES ELEVES  DOMICILIES A 75001 - PARIS",
    // 44 characters. The underline is sized from the finished title, so the town must be added
    // before it is drawn.
    QString title = titlePrefix(layout) + genreliste(s.seliste, s.label).toUpper() + s.value.toUpper();
    if (s.seliste == kind::Commune)
        title += QStringLiteral(" - ") + s.townName.toUpper();
    return kIndent + title + LF + kIndent + QString(title.size(), QLatin1Char('=')) + LF + CR + LF;
}

QString callListRow(int n, const store::Pupil &p)
{
    return RowLead(n) + Column(p.noms, 14, 15) + p.prenoms.left(14) + Blanks(9) + LF + kDashes;
}

} // namespace

// A range test, which holds only while the criterion kinds are numbered without gaps from Classe
// to Appel.
bool isCriterionKind(int seliste) { return seliste >= kind::Classe && seliste <= kind::Appel; }

CriterionLayout layoutOf(int seliste)
{
    switch (seliste) {
    case kind::Appel:
        return CriterionLayout::CallList;
    case kind::ClasseAdresses:
        return CriterionLayout::WithAddresses;
    default:
        return CriterionLayout::Standard;
    }
}

// Each known kind's text ends in a blank because titleBlock appends the value directly. An unknown
// kind gives an empty string.
QString genreliste(int seliste, const QString &label)
{
    switch (seliste) {
    case kind::Classe:
    case kind::Appel:
        return QStringLiteral("DE LA CLASSE DE ");
    case kind::ClasseAdresses:
        return QStringLiteral("AVEC ADRESSE DE LA CLASSE DE ");
    case kind::Nation:
        return QStringLiteral("DE NATIONALITE ");
    case kind::Tarif:
        return QStringLiteral(" - CRITERE: ");
    case kind::Commune:
        return QStringLiteral(" DOMICILIES A ");
    case kind::Etude:
        return QStringLiteral("- ETUDE SURVEILLEE: ");
    case kind::ActiviteA:
    case kind::ActiviteB:
        return QStringLiteral("- ") + label + QStringLiteral(": ");
    default:
        return QString();
    }
}

QString composeCriterionList(const CriterionSelection &selection, const store::PupilRows &pupils,
                             const PupilCodes &codes, const SchoolFrame &frame, const QDate &today,
                             const PupilProgress &progress)
{
    const CriterionLayout layout = layoutOf(selection.seliste);
    QString text = frame.entete + titleBlock(selection, layout);
    text += (layout == CriterionLayout::CallList ? QStringLiteral("      n° NOMS           Prénoms") : kStandardHeader)
            + LF + CR;

    int girls = 0, boys = 0;
    const int total = int(pupils.size());
    // Only a size estimate to limit reallocation: 30 pupils in the standard layout reserve 2160
    // characters beyond the heading. Longer rows still fit, as the string grows.
    text.reserve(text.size() + total * (layout == CriterionLayout::WithAddresses ? 200 : 72));
    for (int i = 0; i < total; ++i) {
        const store::Pupil &p = pupils[i];
        const int n = i + 1;
        (p.isBoy() ? boys : girls)++;
        if (layout == CriterionLayout::CallList) {
            text += callListRow(n, p);
        } else {
            // One lookup serves both the short town name in the row and the full name in the
            // address line. The call list prints neither, so its branch asks for no codes.
            const store::TownNames town = codes.town(p.codePostal);
            appendStandardRowStart(text, n, p);
            appendStandardCodes(text, codes.sigleNation(p.nationalite), codes.sigleClasse(p.classe), town.sigleville);
            text += LF;
            if (layout == CriterionLayout::WithAddresses) {
                appendAddressLine(text, QLatin1String("         Adresse: "), p.adresse, p.codePostal, town.nomtown);
                text += kDashes;
            }
        }
        if (progress)
            progress(n, total);
    }

    // The call list ends with its last ruled row, and its counts go unused.
    if (layout != CriterionLayout::CallList)
        text += CR + TotalsLines(girls, boys) + DateLine(today, frame.leboss) + LF + CR
                + ContactLines(frame.numfax, frame.nomsite);
    return text;
}

} // namespace tivolan::documents
