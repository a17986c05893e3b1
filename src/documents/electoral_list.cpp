#include "electoral_list.h"

#include "common/dialogs.h"
#include "common/paths.h"
#include "store/lookups.h"
#include "store/readers.h"

#include <algorithm>

namespace tivolan::documents {

namespace {

const QString kTitleLine =
    QStringLiteral("           LISTE ELECTORALE DE L'ENSEMBLE DES PARENTS D'ELEVES DE L'ECOLE");
const QString kUnderline = QStringLiteral("           ") + QString(62, QLatin1Char('='));
const QString kColumnHeader =
    QStringLiteral("        PARENTS                  ENFANTS               CLASSE         SIGNATURE");
const QString kRule = QLatin1Char(' ') + QString(80, QLatin1Char('-')) + LF;

// Parents' names start in column 8 and take 26 columns, children's names
// start in column 34 and take 22: the class codes fall in column 56. A text
// longer than its column is written whole, and pushes what follows.
constexpr int kParentWidth = 26;
constexpr int kChildWidth = 22;
constexpr int kChildIndent = 33;

// Appends the text, then blanks up to the width.
void appendPadded(QString &out, const QString &text, int width)
{
    out += text;
    if (text.size() < width)
        out.resize(out.size() + width - text.size(), QLatin1Char(' '));
}

void appendChildColumns(QString &out, const ElectoralChild &child)
{
    appendPadded(out, child.name, kChildWidth);
    out += child.sigleClasse;
}

// A value never recorded (NULL) prints as its placeholder; an empty text
// that was recorded stays empty.
QString orPlaceholder(const QString &value, const QString &placeholder)
{
    return value.isNull() ? placeholder : value;
}

bool sameFamily(const ElectoralFamily &family, const QString &pere, const QString &mere, const QString &adresse)
{
    return family.pere == pere && family.mere == mere && family.adresse == adresse;
}

QString electoralHead(const SchoolFrame &frame)
{
    return frame.entete + kTitleLine + LF + kUnderline + LF + CR + LF + kColumnHeader + LF + kRule;
}

// A family's entry and the dashed line under it.
void appendElectoralFamily(QString &text, const ElectoralFamily &family)
{
    appendElectoralFamilyEntry(text, family);
    text += kRule;
}

void appendElectoralEnd(QString &text, int families, const SchoolFrame &frame, const QDate &today)
{
    text += LF + CR + QStringLiteral("  Calcul du nombre d'électeurs (nombre de familles): ") + PlainNumber(families) + LF
            + CR + DateLine(today, frame.leboss);
}

void fail(CommandContext &ctx)
{
    ctx.dialogs.inform(kElectoralFailureTitle, electoralFailureText(), Icon::Information);
    ctx.progress.hideProgress();
    if (ctx.showDashboard)
        ctx.showDashboard();
}

} // namespace

QString electoralConfirmationText()
{
    return joinLines({QStringLiteral("Cette fonction est destinée à éditer la"),
                      QStringLiteral("liste électorale des parents d'élèves"), QStringLiteral("de l'école."), QString(),
                      QStringLiteral(" Il est conseillé de lire les conseils avant"),
                      QStringLiteral("d'éditer ce document: cliquez sur \" ? \""),
                      QStringLiteral("puis recherchez dans l'index de l'aide:"),
                      QStringLiteral("\"Liste électorale\"..."), QString(), QStringLiteral("Voulez-vous continuer ?")});
}

QString electoralFailureText()
{
    return joinLines({QStringLiteral("Base de données inexistante, vide, ou déplacée..."),
                      QStringLiteral("ou incohérence des données ayant provoqué une"),
                      QStringLiteral("erreur de fonctionnement du logiciel...")});
}

double electoralProgress(int families, int pupils, int joined)
{
    // families + joined never exceeds the pupils read, so the ratio stays
    // within 0..100 and reaches 100 with the last pupil; the guards only
    // protect against inconsistent arguments.
    const int expected = pupils - joined;
    if (expected <= 0)
        return 100.0;
    return std::clamp(families * 100.0 / expected, 0.0, 100.0);
}

void forEachElectoralFamily(const store::PupilRows &pupils, const PupilCodes &codes, const ElectoralProgress &progress,
                            const std::function<void(const ElectoralFamily &, qsizetype)> &take)
{
    ElectoralFamily family;
    qsizetype first = 0;
    int families = 0, joined = 0;
    const int total = int(pupils.size());
    for (qsizetype i = 0; i < total; ++i) {
        const store::Pupil p = pupils[i];
        const QString pere = orPlaceholder(p.pere, kElectoralNoParent);
        const QString mere = orPlaceholder(p.mere, kElectoralNoParent);
        const QString adresse = orPlaceholder(p.adresse, kElectoralNoAddress);
        // Only the pupil read just before is compared: its texts are the
        // current family's.
        if (families > 0 && sameFamily(family, pere, mere, adresse)) {
            ++joined;
        } else {
            if (families > 0)
                take(family, first);
            family = ElectoralFamily();
            family.number = ++families;
            family.pere = pere;
            family.mere = mere;
            family.adresse = adresse;
            first = i;
        }
        // The postal code and town printed are the last child's.
        family.codePostal = p.codePostal;
        family.townName = codes.town(p.codePostal).nomtown;
        family.children.append({p.noms.left(14) + QLatin1Char(' ') + p.prenoms.left(14), codes.sigleClasse(p.classe)});
        if (progress)
            progress(electoralProgress(families, total, joined));
    }
    if (families > 0)
        take(family, first);
}

QList<ElectoralFamily> buildElectoralFamilies(const store::PupilRows &pupils, const PupilCodes &codes,
                                              const ElectoralProgress &progress)
{
    QList<ElectoralFamily> families;
    forEachElectoralFamily(pupils, codes, progress,
                           [&families](const ElectoralFamily &family, qsizetype) { families.append(family); });
    return families;
}

QString electoralFamilyEntry(const ElectoralFamily &family)
{
    QString entry;
    appendElectoralFamilyEntry(entry, family);
    return entry;
}

void appendElectoralFamilyEntry(QString &entry, const ElectoralFamily &family)
{
    entry += QStringLiteral(" Famille n°");
    entry += PlainNumber(family.number);
    entry += LF;
    const QList<ElectoralChild> &children = family.children;
    entry += QStringLiteral(" Père: ");
    appendPadded(entry, family.pere, kParentWidth);
    if (!children.isEmpty())
        appendChildColumns(entry, children[0]);
    entry += LF;
    entry += QStringLiteral(" Mère: ");
    if (children.size() >= 2) {
        appendPadded(entry, family.mere, kParentWidth);
        appendChildColumns(entry, children[1]);
    } else {
        entry += family.mere;
    }
    entry += LF;
    // The third child and every one after it on a line of its own.
    for (qsizetype i = 2; i < children.size(); ++i) {
        entry.resize(entry.size() + kChildIndent, QLatin1Char(' '));
        appendChildColumns(entry, children[i]);
        entry += LF;
    }
    appendAddressLine(entry, QLatin1String(" Adresse: "), family.adresse, family.codePostal, family.townName);
}

QString composeElectoralList(const QList<ElectoralFamily> &families, const SchoolFrame &frame, const QDate &today)
{
    QString text = electoralHead(frame);
    text.reserve(text.size() + families.size() * (3 * 80 + kRule.size()) + 1024);
    for (const ElectoralFamily &family : families)
        appendElectoralFamily(text, family);
    appendElectoralEnd(text, int(families.size()), frame, today);
    return text;
}

std::optional<QString> buildElectoralDocument(const store::Connection &conn, const QString &anneeScolaire,
                                              const QDate &today, const ElectoralProgress &progress,
                                              RowsMaker *rows)
{
    const SchoolFrame frame = entetecole(store::readSchool(conn), anneeScolaire);
    const store::PupilRows pupils = store::readPupilsByName(conn, kElectoralFields);
    if (pupils.isEmpty())
        return std::nullopt;
    const auto lookups = store::ReferenceLookups::loadShared(conn);
    // Each family is written as soon as it is complete: the families of a
    // whole school are never all held at once. The rows behind the list are
    // made the same way, when they are asked for.
    QString text = electoralHead(frame);
    text.reserve(text.size() + pupils.size() * 240 + 1024);
    int families = 0;
    forEachElectoralFamily(pupils, ReferenceCodes(*lookups), progress, [&](const ElectoralFamily &family, qsizetype) {
        appendElectoralFamily(text, family);
        ++families;
    });
    appendElectoralEnd(text, families, frame, today);
    if (rows)
        *rows = [pupils, lookups] {
            DocumentRows out{electoralHeader(), {}};
            out.rows.reserve(pupils.size());
            forEachElectoralFamily(pupils, ReferenceCodes(*lookups), {},
                                   [&](const ElectoralFamily &family, qsizetype first) {
                                       appendElectoralRows(out.rows, family, pupils, first);
                                   });
            return out;
        };
    return text;
}

bool runElectoralList(CommandContext &ctx)
{
    if (ctx.dialogs.ask(kElectoralConfirmTitle, electoralConfirmationText(), Buttons::YesNo, Icon::None) != Answer::Yes)
        return false;

    if (ctx.hideDashboard)
        ctx.hideDashboard();
    ctx.progress.showProgress();
    std::optional<QString> text;
    RowsMaker rows;
    try {
        const store::Connection conn(databasePath(ctx.folder));
        text = buildElectoralDocument(conn, ctx.anneeScolaire, ctx.clock.today(),
                                      [&ctx](double percent) { ctx.progress.setProgress(percent); }, &rows);
    } catch (const std::exception &) {
        text.reset();
    }
    if (!text) {
        fail(ctx);
        return false;
    }
    // The whole text is composed before the hand-over, so the document
    // window never shows a half-built list.
    showInPlaceOfProgress(ctx, *text);
    ctx.sink.setDocumentRowsMaker(rows);
    return true;
}

} // namespace tivolan::documents
