#include "school_lists.h"

#include "criterion_command.h"
#include "export.h"

#include "common/dialogs.h"
#include "common/paths.h"
#include "store/collation.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QSqlQuery>

namespace tivolan::documents {

namespace {

const QString kIndent = QStringLiteral("           "); // 11 blanks before each title
const QString kDashes = QStringLiteral("     ") + QString(75, QLatin1Char('-')) + LF;

// Title line, its underline (one "=" per character), then an empty line.
QString titleBlock(const QString &title)
{
    return kIndent + title + LF + kIndent + QString(title.size(), QLatin1Char('=')) + LF + CR + LF;
}

// The head shared by both registers.
QString registerHead(const SchoolFrame &frame)
{
    return frame.entete + titleBlock(QStringLiteral("LISTE ALPHABETIQUE TOTALE DE L'ENSEMBLE DES ELEVES DE L'ECOLE"))
           + kStandardHeader + LF + CR;
}

// A register row: like the standard row, but a missing birth date is eight
// "?" with the codes following straight after them, two columns to the left
// of the other rows.
void appendRegisterRow(QString &text, int n, const store::Pupil &p, const PupilCodes &codes, const store::TownNames &town)
{
    appendRowLead(text, n);
    appendColumn(text, p.noms, 14, 15);
    appendColumn(text, p.prenoms, 14, 16);
    if (p.nele.isValid())
        appendDayMonthYear(text, p.nele);
    else
        text += QLatin1String("????????");
    appendStandardCodes(text, codes.sigleNation(p.nationalite), codes.sigleClasse(p.classe), town.sigleville);
    text += LF;
}

void appendStandardRow(QString &text, int n, const store::Pupil &p, const PupilCodes &codes)
{
    appendStandardRowStart(text, n, p);
    appendStandardCodes(text, codes.sigleNation(p.nationalite), codes.sigleClasse(p.classe), codes.town(p.codePostal).sigleville);
    text += LF;
}

// Runs `row` for each pupil in order (it appends the pupil's entry to the
// text), counting girls and boys and reporting progress; returns the head
// followed by the rows. `perRow` is about the length of an entry, to make
// room once: the whole document is written in one text, never copied.
template<typename Row>
QString pupilRows(QString head, const store::PupilRows &pupils, const PupilProgress &progress, int &girls, int &boys,
                  int perRow, Row row)
{
    QString text = std::move(head);
    text.reserve(text.size() + pupils.size() * perRow + 1024);
    girls = boys = 0;
    const int total = int(pupils.size());
    for (int i = 0; i < total; ++i) {
        const store::Pupil &p = pupils[i];
        (p.isBoy() ? boys : girls)++;
        row(text, i + 1, p);
        if (progress)
            progress(i + 1, total);
    }
    return text;
}

PupilProgress barOf(CommandContext &ctx)
{
    return [&ctx](int done, int total) { ctx.progress.setProgress(done * 100.0 / total); };
}

// A failure message, then the progress window hidden and the dashboard back.
void fail(CommandContext &ctx, const QString &title, const QString &text)
{
    ctx.dialogs.inform(title, text, Icon::Information);
    ctx.progress.hideProgress();
    if (ctx.showDashboard)
        ctx.showDashboard();
}

using RegisterComposer = QString (*)(const store::PupilRows &, const PupilCodes &, const SchoolFrame &, const QDate &,
                                     const PupilProgress &);

// Both registers: dashboard hidden and progress shown first, every pupil in
// alphabetical order, "Absence de données" on any failure.
bool runRegister(CommandContext &ctx, RegisterComposer compose, bool withAddresses)
{
    if (ctx.hideDashboard)
        ctx.hideDashboard();
    ctx.progress.showProgress();
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const SchoolFrame frame = entetecole(store::readSchool(conn), ctx.anneeScolaire);
        const store::PupilRows pupils =
            store::readPupilsByName(conn, withAddresses ? kAddressRegisterFields : kRegisterFields);
        if (!pupils.isEmpty()) {
            const auto lookups = store::ReferenceLookups::loadShared(conn);
            const QString text = compose(pupils, ReferenceCodes(*lookups), frame, ctx.clock.today(), barOf(ctx));
            showInPlaceOfProgress(ctx, text);
            ctx.sink.setDocumentRowsMaker([pupils, lookups, withAddresses] {
                return registerRows(pupils, ReferenceCodes(*lookups), withAddresses);
            });
            return true;
        }
    } catch (const std::runtime_error &) {
    }
    fail(ctx, kNoDataTitle, kNoDataText);
    return false;
}

// The text of the tariff coded "N" (pupils who do not eat at the canteen);
// empty when there is none.
QString nonEaterTariff(const store::Connection &conn)
{
    const QString n = store::foldKey(QStringLiteral("N"));
    for (const store::TariffRow &t : store::readTariffs(conn))
        if (store::foldKey(t.code) == n)
            return t.tarif;
    return QString();
}

// Pupils with a tariff text other than the given one (a missing or empty
// tariff means the pupil is not registered), alphabetical order.
store::PupilRows readCanteenPupils(const store::Connection &conn, const QString &notEating)
{
    // An empty QString binds as NULL, which would compare with nothing.
    const QString condition = QStringLiteral("Tarifcantine IS NOT NULL AND Tarifcantine <> '' COLLATE %1"
                                             " AND Tarifcantine <> coalesce(?, '') COLLATE %1")
                                  .arg(store::kCollation);
    return store::readPupilsSorted(conn, condition, {notEating}, kCanteenFields);
}

} // namespace

QString birthYearPrompt()
{
    return QStringLiteral("Tapez l'année de naissance ou les 2 derniers chiffres") + LFCR + LFCR
           + QStringLiteral("de l'année de naissance dont vous voulez éditer la liste.");
}

QString birthYearFailureText()
{
    return joinLines({QStringLiteral("Les recherches dans la base de"), QStringLiteral("données n'ont rien donné ou bien"),
                      QStringLiteral("l'année de naissance choisie ne"), QStringLiteral("correspond à aucun(e) élève"),
                      QStringLiteral("inscrit(e) à ce jour...")});
}

QString composeAlphabeticalRegister(const store::PupilRows &pupils, const PupilCodes &codes,
                                    const SchoolFrame &frame, const QDate &today, const PupilProgress &progress)
{
    int girls = 0, boys = 0;
    QString text = pupilRows(registerHead(frame), pupils, progress, girls, boys, 72,
                             [&codes](QString &text, int n, const store::Pupil &p) {
                                 appendRegisterRow(text, n, p, codes, codes.town(p.codePostal));
                             });
    text += CR + TotalsLines(girls, boys) + DateLine(today, frame.leboss) + ContactLines(frame.numfax, frame.nomsite);
    return text;
}

QString composeAddressRegister(const store::PupilRows &pupils, const PupilCodes &codes, const SchoolFrame &frame,
                               const QDate &today, const PupilProgress &progress)
{
    int girls = 0, boys = 0;
    QString text = pupilRows(registerHead(frame), pupils, progress, girls, boys, 210, [&codes](QString &text, int n, const store::Pupil &p) {
        const store::TownNames town = codes.town(p.codePostal);
        appendRegisterRow(text, n, p, codes, town);
        static const QString unknown = QStringLiteral("inconnue");
        appendAddressLine(text, QLatin1String("         Adresse: "), p.adresse.isEmpty() ? unknown : p.adresse, p.codePostal,
                          town.nomtown);
        text += kDashes;
    });
    text += LF + CR + TotalsLines(girls, boys) + DateLine(today, frame.leboss) + ContactLines(frame.numfax, frame.nomsite);
    return text;
}

QString composeCanteenList(const store::PupilRows &pupils, const PupilCodes &codes, const SchoolFrame &frame,
                           const QDate &today, bool callListRows, const PupilProgress &progress)
{
    int girls = 0, boys = 0;
    const QString head = frame.entete + titleBlock(QStringLiteral("LISTE DES ELEVES INSCRITS AU RESTAURANT SCOLAIRE"))
                         + QStringLiteral("      n° NOMS           Prénoms         né(e) le     Clas Tarif des repas") + LF
                         + CR;
    QString text = pupilRows(head, pupils, progress, girls, boys, 72, [&](QString &text, int n, const store::Pupil &p) {
        if (callListRows) {
            appendRowLead(text, n);
            appendColumn(text, p.noms, 14, 15);
            text += QStringView(p.prenoms).left(14);
            text += QLatin1String("        ");
            text += LF;
            return;
        }
        // A missing birth date keeps its 10 columns, so the class stays under "Clas".
        const QString sigle = codes.sigleClasse(p.classe);
        appendStandardRowStart(text, n, p);
        text += QLatin1String("   ");
        appendColumn(text, sigle, int(sigle.size()), 5);
        text += p.tarifcantine;
        text += LF;
    });
    text += CR + TotalsLines(girls, boys) + DateLine(today, frame.leboss) + LF + CR + ContactLines(frame.numfax, frame.nomsite);
    return text;
}

QString composeBirthYearList(const QString &year, const store::PupilRows &pupils, const PupilCodes &codes,
                             const SchoolFrame &frame, const QDate &today, const PupilProgress &progress)
{
    int girls = 0, boys = 0;
    const QString head = frame.entete + titleBlock(QStringLiteral("LISTE DES ELEVES PAR ANNEE DE NAISSANCE - NES EN ") + year)
                         + kStandardHeader + LF + CR;
    QString text = pupilRows(head, pupils, progress, girls, boys, 72, [&codes](QString &text, int n, const store::Pupil &p) {
        appendStandardRow(text, n, p, codes);
    });
    text += CR + TotalsLines(girls, boys) + DateLine(today, frame.leboss) + LF + CR + ContactLines(frame.numfax, frame.nomsite);
    return text;
}

std::optional<QString> birthYearFromAnswer(const QString &answer)
{
    const QString a = answer.trimmed();
    if (a.isEmpty())
        return std::nullopt;
    for (const QChar c : a)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    if (a.size() >= 4)
        return a;
    return (a.toInt() > 80 ? QStringLiteral("19") : QStringLiteral("20")) + a;
}

bool runAlphabeticalRegister(CommandContext &ctx) { return runRegister(ctx, &composeAlphabeticalRegister, false); }

// The entries are composed in memory and the whole text handed over once;
// the window ends up with the same text as if each entry were appended.
bool runAddressRegister(CommandContext &ctx) { return runRegister(ctx, &composeAddressRegister, true); }

bool runCanteenList(CommandContext &ctx, int seliste)
{
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const QString notEating = nonEaterTariff(conn);
        ctx.progress.showProgress(); // the dashboard stays visible while the pupils are read
        const SchoolFrame frame = entetecole(store::readSchool(conn), ctx.anneeScolaire);
        const store::PupilRows pupils = readCanteenPupils(conn, notEating);
        if (!pupils.isEmpty()) {
            const auto lookups = store::ReferenceLookups::loadShared(conn);
            const bool callList = seliste == kind::Appel;
            const QString text =
                composeCanteenList(pupils, ReferenceCodes(*lookups), frame, ctx.clock.today(), callList, barOf(ctx));
            showInPlaceOfProgress(ctx, text);
            if (ctx.hideDashboard)
                ctx.hideDashboard();
            ctx.sink.setDocumentRowsMaker([pupils, lookups, callList] {
                return canteenRows(pupils, ReferenceCodes(*lookups), callList);
            });
            return true;
        }
    } catch (const std::runtime_error &) {
    }
    fail(ctx, kNoResultTitle, noResultText());
    return false;
}

bool runBirthYearList(CommandContext &ctx)
{
    const std::optional<QString> answer = ctx.dialogs.input(kBirthYearTitle, birthYearPrompt(), kBirthYearProposed);
    if (!answer || answer->trimmed().isEmpty() || answer->trimmed() == kBirthYearProposed)
        return false;
    const std::optional<QString> year = birthYearFromAnswer(*answer);
    if (!year) {
        fail(ctx, kBirthYearFailureTitle, birthYearFailureText());
        return false;
    }
    try {
        const store::Connection conn(databasePath(ctx.folder));
        ctx.progress.showProgress(); // the dashboard stays visible throughout
        // Dates are written dd/mm/yyyy: only a year of four digits can end one.
        store::PupilRows pupils;
        if (year->size() == 4)
            pupils = store::readPupilsBornIn(conn, year->toInt(), kRegisterFields);
        if (!pupils.isEmpty()) {
            const SchoolFrame frame = entetecole(store::readSchool(conn), ctx.anneeScolaire);
            const auto lookups = store::ReferenceLookups::loadShared(conn);
            const QString text =
                composeBirthYearList(*year, pupils, ReferenceCodes(*lookups), frame, ctx.clock.today(), barOf(ctx));
            showInPlaceOfProgress(ctx, text);
            ctx.sink.setDocumentRowsMaker(
                [pupils, lookups] { return birthYearRows(pupils, ReferenceCodes(*lookups)); });
            return true;
        }
    } catch (const std::runtime_error &) {
    }
    fail(ctx, kBirthYearFailureTitle, birthYearFailureText());
    return false;
}

} // namespace tivolan::documents
