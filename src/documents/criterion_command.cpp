/*
 * Turns a pick in the criteria list into a printed pupil list. runCriterionList drives the
 * sequence: it opens the database, resolves the pick to a reference row, asks for confirmation,
 * then has the pupils read and the text composed, and passes the result to the sink. The kind
 * number selects table, pupil field and label through one static map. The value read from the
 * reference row is what the pupils are filtered on, so that read must come first. An unmatched
 * pick, an empty selection and a caught error end in the same message.
 */
#include "criterion_command.h"

#include "common/paths.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QHash>
#include <QSqlQuery>

namespace tivolan::documents {

namespace {

// What each kind of list selects: the reference table whose row was chosen,
// the pupil field compared with its value, and the criterion's label (none
// for the activities, whose label is the name the school gave them).
struct KindInfo {
    QString table;
    QString pupilField;
    QString label;
};

// The pointer leads into a constant static map, so it stays valid between calls. A kind without an
// entry gives null, which callers must test.
const KindInfo *kindInfo(int seliste)
{
    static const QHash<int, KindInfo> kinds = {
        {kind::Classe, {store::t::Classes, QStringLiteral("Classe"), QStringLiteral("Classe")}},
        {kind::ClasseAdresses, {store::t::Classes, QStringLiteral("Classe"), QStringLiteral("Classe")}},
        {kind::Appel, {store::t::Classes, QStringLiteral("Classe"), QStringLiteral("Classe")}},
        {kind::Nation, {store::t::Nations, QStringLiteral("Nationalité"), QStringLiteral("Nationalité")}},
        {kind::Tarif, {store::t::Resto, QStringLiteral("Tarifcantine"), QStringLiteral("Tarif des repas")}},
        {kind::Commune, {store::t::Villes, QStringLiteral("CodePostal"), QStringLiteral("Code Postal")}},
        {kind::Etude, {store::t::Etudesurv, QStringLiteral("Etudesurveillée"), QStringLiteral("Etude surveillée")}},
        {kind::ActiviteA, {store::t::ActiviteA, QStringLiteral("ActivitéA"), QString()}},
        {kind::ActiviteB, {store::t::ActiviteB, QStringLiteral("ActivitéB"), QString()}},
    };
    const auto it = kinds.constFind(seliste);
    return it == kinds.constEnd() ? nullptr : &it.value();
}

QString referenceTableOf(int seliste)
{
    const KindInfo *k = kindInfo(seliste);
    return k ? k->table : QString();
}

QString criterionLabel(const store::Connection &conn, int seliste)
{
    const KindInfo *k = kindInfo(seliste);
    // An empty label marks the activity kinds, and only they need the school record read. The flag
    // passed on is true for ActiviteA and false for ActiviteB.
    if (k && !k->label.isEmpty())
        return k->label;
    return store::activityName(store::readSchool(conn), seliste == kind::ActiviteA);
}

QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// Can run before anything was hidden, for example when opening the database throws, so
// hideProgress and showDashboard must accept being called in that state.
void fail(CommandContext &ctx)
{
    ctx.dialogs.inform(kNoResultTitle, noResultText(), Icon::Information);
    ctx.progress.hideProgress();
    if (ctx.showDashboard)
        ctx.showDashboard();
}

} // namespace

QString pupilFieldOf(int seliste)
{
    const KindInfo *k = kindInfo(seliste);
    return k ? k->pupilField : QString();
}

// With code "3", label "Classe" and value "CP", the last line reads "Code 3 - Classe:CP ?".
QString criterionConfirmationText(const QString &code, const QString &label, const QString &value)
{
    return QStringLiteral("Confirmez-vous la sélection suivante:") + LFCR + LFCR + QStringLiteral("Code ") + code
           + QStringLiteral(" - ") + label + QLatin1Char(':') + value + QStringLiteral(" ?");
}

QString noResultText()
{
    return joinLines({QStringLiteral("Les recherches dans la base de données"), QStringLiteral("n'ont rien donné ou bien"),
                      QStringLiteral("le critère choisi ne correspond"), QStringLiteral("à aucun(e) élève inscrit(e) dans"),
                      QStringLiteral("la base de données...")});
}

CriterionEntry readCriterionEntry(const store::Connection &conn, int seliste, const CriterionPick &pick)
{
    CriterionEntry e;
    e.label = criterionLabel(conn, seliste);
    // Provisional code, kept if no row is found. A line of fewer than five characters leaves it
    // empty.
    e.code = pick.lineText.mid(4, 1);
    if (!pick.rowId)
        return e;
    const store::TableDef &def = store::tableDef(referenceTableOf(seliste));
    // Identifiers cannot be bound as parameters, so table and column names are quoted into the
    // text while the row number is bound. The first field of the definition serves as the key.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                .arg(store::quoted(def.name), store::quoted(def.fields[0].name)),
                            {*pick.rowId});
    if (!q.next())
        return e;
    e.found = true;
    // Columns are taken by position, so this relies on the table order: key, code, value, then the
    // town's name for kind::Commune.
    e.code = textOf(q.value(1));
    e.value = textOf(q.value(2));
    if (seliste == kind::Commune)
        e.townName = textOf(q.value(3));
    return e;
}

std::optional<QString> buildCriterionDocument(const store::Connection &conn, const CriterionSelection &selection,
                                              const QString &anneeScolaire, const QDate &today,
                                              const PupilProgress &progress, RowsMaker *rows)
{
    const SchoolFrame frame = entetecole(store::readSchool(conn), anneeScolaire);
    // A list by criterion prints what the register with addresses prints.
    const store::PupilRows pupils =
        store::readPupilsWhere(conn, pupilFieldOf(selection.seliste), selection.value, kAddressRegisterFields);
    // Tested before the reference tables are loaded, so a selection without pupils does not pay
    // for them.
    if (pupils.isEmpty())
        return std::nullopt;
    const auto lookups = store::ReferenceLookups::loadShared(conn);
    // The maker may be called after this function has returned, so it holds the pupils and lookups
    // by value and needs no connection. ReferenceCodes keeps only a reference to the lookups and
    // is therefore built anew inside each call.
    if (rows)
        *rows = [seliste = selection.seliste, pupils, lookups] {
            return criterionRows(seliste, pupils, ReferenceCodes(*lookups));
        };
    return composeCriterionList(selection, pupils, ReferenceCodes(*lookups), frame, today, progress);
}

CriterionResult runCriterionList(CommandContext &ctx, int seliste, const CriterionPick &pick)
{
    CriterionResult result;
    if (!isCriterionKind(seliste))
        return result;
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const CriterionEntry entry = readCriterionEntry(conn, seliste, pick);

        // The question is put even when no row was found. The value is then empty, and the failure
        // message follows only after a Yes.
        const Answer answer = ctx.dialogs.ask(kConfirmTitle, criterionConfirmationText(entry.code, entry.label, entry.value),
                                              Buttons::YesNo, Icon::None);
        if (answer != Answer::Yes)
            return result;

        if (ctx.hideDashboard)
            ctx.hideDashboard();
        ctx.progress.showProgress();
        const CriterionSelection selection{seliste, entry.label, entry.value, entry.townName};
        // Set before the search, so the caller receives it even when no pupil matches.
        result.genreliste = genreliste(seliste, entry.label);

        // A code that designates no entry selects no pupil.
        std::optional<QString> text;
        RowsMaker rows;
        // The callback turns counts into a percentage: 5 pupils of 20 give 25. It runs once per
        // written pupil, so total is at least 1 in the division.
        if (entry.found)
            text = buildCriterionDocument(conn, selection, ctx.anneeScolaire, ctx.clock.today(),
                                          [&ctx](int done, int total) { ctx.progress.setProgress(done * 100.0 / total); },
                                          &rows);
        if (!text) {
            fail(ctx);
            return result;
        }
        showInPlaceOfProgress(ctx, *text);
        // Must follow the text: a sink such as KeepingSink starts a new document on ShowDocument
        // and would drop rows given earlier.
        ctx.sink.setDocumentRowsMaker(rows);
        result.shown = true;
    } catch (const store::StoreError &) {
        fail(ctx);
    } catch (const std::runtime_error &) {
        fail(ctx);
    }
    return result;
}

} // namespace tivolan::documents
