/*
 * Runs the menu commands without windows and returns what they produce under stable names.
 * findCatalogEntry splits a given name into an entry and an argument; the entry's producer
 * resolves the argument where it needs to and calls runHeadless, which runs the command with its
 * own sink, progress, dialogs and clock. Expected failures travel as an empty optional plus an
 * error text. The table is a single static list that addCatalogEntry can extend, so the built-in
 * and added entries are searched alike.
 */
#include "document_catalog.h"

#include "certificate_batch.h"
#include "criterion_command.h"
#include "electoral_list.h"
#include "pupil_documents.h"
#include "reference_listings.h"
#include "school_lists.h"
#include "statistics.h"

#include "common/paths.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QSqlQuery>

namespace tivolan::documents {

namespace {

// Collects one document from several calls: the text comes first, then rows and title are attached
// to it. If a command shows more than one text, the last one is kept.
class KeepingSink : public DocumentSink {
public:
    void ShowDocument(const QString &text) override
    {
        shown = true;
        // Replaces the whole document, so rows or a title left from an earlier text cannot end up
        // beside the new one.
        document = CatalogDocument{text, QString(), {}};
    }
    void setDocumentRows(const DocumentRows &rows) override
    {
        // Empty rows are ignored and leave the maker as it was. Otherwise the lambda keeps its own
        // copy, since the reference ends with the call.
        if (!rows.isEmpty())
            document.rows = [rows] { return rows; };
    }
    void setDocumentRowsMaker(const RowsMaker &make) override { document.rows = make; }
    void setDocumentTitle(const QString &title) override { document.title = title; }
    bool shown = false;
    CatalogDocument document;
};

class NoProgress : public ProgressSink {
public:
    void showProgress() override {}
    void setProgress(double) override {}
    void hideProgress() override {}
};

// Answers at once in place of a user. Only messages with a single Ok button are stored; the text
// of a question is not, so it never appears in the error given to the caller.
class AnsweringDialogs : public Dialogs {
public:
    explicit AnsweringDialogs(QString input) : input_(std::move(input)) {}
    Answer ask(const QString &title, const QString &text, Buttons buttons, Icon) override
    {
        if (buttons == Buttons::Ok) {
            // The pair is replaced before the lone CR so that it yields one line feed and not two.
            // The title becomes the first line of the stored message.
            messages.append(title + QLatin1Char('\n') + QString(text).replace(LFCR, LF).replace(CR, LF));
            return Answer::Ok;
        }
        // A removal is never carried out from the command line.
        return title == kPupilRemovalTitle ? Answer::No : Answer::Yes;
    }
    // Every input box gets the same answer whatever its prompt, so this suits commands that ask
    // for a single value.
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return input_; }
    QStringList messages;

private:
    QString input_;
};

// Gives noon of the requested day, so documents depend on the request and not on the machine's
// clock.
class FixedDay : public Clock {
public:
    explicit FixedDay(const QDate &day) : day_(day) {}
    QDateTime now() const override { return QDateTime(day_, QTime(12, 0)); }

private:
    QDate day_;
};

using Command = std::function<bool(CommandContext &)>;

// For commands that need no argument: the request's argument is not looked at, and an input box
// would receive an empty string.
CatalogProducer plain(Command command)
{
    return [command](const CatalogRequest &r, QString &error) { return runHeadless(r, QString(), command, error); };
}

// The record number of a pupil's document.
std::optional<int> recordNumber(const QString &argument, QString &error)
{
    bool ok = false;
    const int id = argument.toInt(&ok);
    // "12" is accepted; "0", "-3" and "12a" are refused with the message. Whether a pupil has that
    // number is left to the command.
    if (!ok || id <= 0) {
        error = QStringLiteral("« %1 » n'est pas un numéro de fiche d'élève.").arg(argument);
        return std::nullopt;
    }
    return id;
}

CatalogProducer aboutPupil(std::function<bool(CommandContext &, int)> command)
{
    return [command](const CatalogRequest &r, QString &error) -> std::optional<CatalogDocument> {
        const std::optional<int> id = recordNumber(r.argument, error);
        if (!id)
            return std::nullopt;
        // Capturing by reference is enough here, because runHeadless calls the lambda before it
        // returns.
        return runHeadless(r, QString(), [&](CommandContext &ctx) { return command(ctx, *id); }, error);
    };
}

// The reference row an argument designates: for the classes its sigle or
// its name, for the other tables its code; letter case ignored when no row
// matches exactly. Nothing when none.
std::optional<int> referenceRow(const QString &folder, int seliste, const QString &argument)
{
    const bool classes = seliste == kind::Classe || seliste == kind::ClasseAdresses || seliste == kind::Appel;
    // The last branch takes any kind not named above it, so callers must pass a criterion kind.
    const QString table = classes ? store::t::Classes
                          : seliste == kind::Nation    ? store::t::Nations
                          : seliste == kind::Tarif     ? store::t::Resto
                          : seliste == kind::Commune   ? store::t::Villes
                          : seliste == kind::Etude     ? store::t::Etudesurv
                          : seliste == kind::ActiviteA ? store::t::ActiviteA
                                                       : store::t::ActiviteB;
    const store::TableDef &def = store::tableDef(table);
    const store::Connection conn(databasePath(folder));
    // Sorted on the first column, the identifier, so that among several equal matches the lowest
    // identifier is returned each time.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(store::quoted(def.name)));
    // Classes: the sigle (4th field) then the name (3rd); others: the code (2nd).
    const QList<int> fields = classes ? QList<int>{3, 2} : QList<int>{1};
    // The rows are kept in memory because the search below can pass over them several times: up to
    // four for classes, two for the other tables.
    QList<std::pair<int, QStringList>> rows;
    while (q.next()) {
        QStringList values;
        for (int f : fields)
            values.append(q.value(f).toString().trimmed());
        rows.append({q.value(0).toInt(), values});
    }
    // The order of the loops sets the priority: exact case before ignored case, then sigle before
    // name, then row order. For "cp", a class named exactly "cp" wins over another whose sigle is
    // "CP", because the exact pass covers both fields first.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (qsizetype f = 0; f < fields.size(); ++f)
            for (const auto &[id, values] : rows)
                if (values.at(f).compare(argument.trimmed(), cs) == 0)
                    return id;
    return std::nullopt;
}

// The row is looked up when the document is asked for, not when the table is built. referenceRow
// closes its connection on return, before runCriterionList opens its own.
CatalogProducer byCriterion(int seliste)
{
    return [seliste](const CatalogRequest &r, QString &error) -> std::optional<CatalogDocument> {
        std::optional<int> row;
        try {
            row = referenceRow(r.folder, seliste, r.argument);
        } catch (const store::StoreError &e) {
            error = store::describe(e);
            return std::nullopt;
        }
        if (!row) {
            error = QStringLiteral("« %1 » ne désigne aucune entrée de la table.").arg(r.argument);
            return std::nullopt;
        }
        // The row number does the selecting. The argument fills the place of the line text, which
        // matters only if the row has disappeared by the time it is read again.
        return runHeadless(r, QString(), [&](CommandContext &ctx) {
            return runCriterionList(ctx, seliste, {*row, r.argument}).shown;
        }, error);
    };
}

CatalogProducer classCertificates()
{
    return [](const CatalogRequest &r, QString &error) -> std::optional<CatalogDocument> {
        QString className;
        try {
            const store::Connection conn(databasePath(r.folder));
            // The first class whose sigle or name equals the argument is kept; the isEmpty test
            // stops later ones from replacing it. Unlike referenceRow, this comparison respects
            // letter case.
            for (const store::ClassRow &c : store::readClasses(conn))
                if (className.isEmpty()
                    && (c.sigle.trimmed() == r.argument.trimmed() || c.nom.trimmed() == r.argument.trimmed()))
                    className = c.nom;
        } catch (const store::StoreError &e) {
            error = store::describe(e);
            return std::nullopt;
        }
        if (className.isEmpty()) {
            error = QStringLiteral("« %1 » ne désigne aucune classe.").arg(r.argument);
            return std::nullopt;
        }
        // The command expects a callback that supplies the class. This one accepts any arguments,
        // ignores them and returns the name already found.
        return runHeadless(r, QString(), [&](CommandContext &ctx) {
            return runClassCertificates(ctx, [&](auto &&...) { return std::optional<QString>(className); });
        }, error);
    };
}

} // namespace

// The sink, dialogs, clock and progress are locals that the context refers to, so a command must
// finish its work before returning and keep nothing of the context.
std::optional<CatalogDocument> runHeadless(const CatalogRequest &request, const QString &input, const Command &command,
                                           QString &error)
{
    KeepingSink sink;
    NoProgress progress;
    AnsweringDialogs dialogs(input);
    FixedDay clock(request.today);
    // The initialisers are positional: a member inserted into CommandContext shifts those after
    // it.
    CommandContext ctx{dialogs, clock, request.folder, sink, progress, {}, {}, request.anneeScolaire};
    const bool made = command(ctx);
    // Both tests are needed. A command can report success without showing anything, as the removal
    // entry, which returns true in all cases, so only the sink tells whether a document exists.
    if (!made || !sink.shown) {
        // Stored messages are used only on failure; those shown by a command that succeeded are
        // dropped.
        error = dialogs.messages.isEmpty() ? QStringLiteral("Le document n'a pas pu être fait.")
                                           : dialogs.messages.join(QLatin1Char('\n'));
        return std::nullopt;
    }
    // A title set by the command has priority; otherwise one is derived from the text.
    if (sink.document.title.isEmpty())
        sink.document.title = documentTitle(sink.document.text);
    return sink.document;
}

// One line a document, in the order `--exporter --liste` gives them. The
// names are used by scripts: never change one.
namespace {

// A static local is built on first use, so entries can be added or searched at any moment without
// depending on start-up order. The reference is not constant because addCatalogEntry appends
// through it.
QList<CatalogEntry> &catalog()
{
    // The word after the colon is shown to the user only; the search looks at the stem and at
    // whether a colon is present.
    static QList<CatalogEntry> table = {
        {QStringLiteral("registre"), QStringLiteral("Liste alphabétique totale des élèves inscrits"), plain(&runAlphabeticalRegister)},
        {QStringLiteral("registre-adresses"), QStringLiteral("Liste alphabétique totale des élèves avec leur adresse complète"), plain(&runAddressRegister)},
        {QStringLiteral("cantine"), QStringLiteral("Liste de tous les élèves inscrits au restaurant scolaire"), plain([](CommandContext &c) { return runCanteenList(c, kind::Classe); })},
        {QStringLiteral("naissance:ANNEE"), QStringLiteral("Liste des élèves nés en ANNEE (4 chiffres, ou les 2 derniers)"),
         [](const CatalogRequest &r, QString &error) { return runHeadless(r, r.argument, &runBirthYearList, error); }},
        {QStringLiteral("electorale"), QStringLiteral("Liste électorale des parents d'élèves"), plain(&runElectoralList)},
        {QStringLiteral("statistiques"), QStringLiteral("Tableaux statistiques de l'enquête de rentrée"), plain(&BuildStatisticalTables)},
        {QStringLiteral("nationalites"), QStringLiteral("Liste des nationalités définies"), plain(&runNationalityListing)},
        {QStringLiteral("tarifs"), QStringLiteral("Liste des tarifs du restaurant scolaire"), plain(&runTariffListing)},
        {QStringLiteral("classes"), QStringLiteral("Liste des sections de classes"), plain(&runClassListing)},
        {QStringLiteral("classe:CLASSE"), QStringLiteral("Liste des élèves de la classe (sigle ou nom de la classe)"), byCriterion(kind::Classe)},
        {QStringLiteral("classe-adresses:CLASSE"), QStringLiteral("Liste des élèves de la classe avec leur adresse"), byCriterion(kind::ClasseAdresses)},
        {QStringLiteral("appel:CLASSE"), QStringLiteral("Liste d'appel de la classe"), byCriterion(kind::Appel)},
        {QStringLiteral("nationalite:CODE"), QStringLiteral("Liste des élèves d'une nationalité (code de la nationalité)"), byCriterion(kind::Nation)},
        {QStringLiteral("tarif:CODE"), QStringLiteral("Liste des élèves d'un tarif de cantine (code du tarif)"), byCriterion(kind::Tarif)},
        {QStringLiteral("commune:CODE"), QStringLiteral("Liste des élèves domiciliés dans une commune (code de la commune)"), byCriterion(kind::Commune)},
        {QStringLiteral("etude:CODE"), QStringLiteral("Liste des élèves d'un choix d'étude surveillée (code du choix)"), byCriterion(kind::Etude)},
        {QStringLiteral("activite-a:CODE"), QStringLiteral("Liste des élèves d'un choix de l'activité A (code du choix)"), byCriterion(kind::ActiviteA)},
        {QStringLiteral("activite-b:CODE"), QStringLiteral("Liste des élèves d'un choix de l'activité B (code du choix)"), byCriterion(kind::ActiviteB)},
        {QStringLiteral("certificats-classe:CLASSE"), QStringLiteral("Certificats de scolarité de tous les élèves d'une classe"), classCertificates()},
        {QStringLiteral("fiche:ID"), QStringLiteral("Fiche individuelle de l'élève (numéro de fiche)"),
         aboutPupil([](CommandContext &c, int id) { return runRecordSheet(c, {id, QString()}); })},
        {QStringLiteral("certificat-scolarite:ID"), QStringLiteral("Certificat de scolarité de l'élève (numéro de fiche)"),
         aboutPupil([](CommandContext &c, int id) { return runSchoolingCertificate(c, {id, QString()}); })},
        {QStringLiteral("certificat-radiation:ID"), QStringLiteral("Certificat de radiation de l'élève, sans le radier (numéro de fiche)"),
         aboutPupil([](CommandContext &c, int id) { runRemoval(c, {id, QString()}); return true; })},
    };
    return table;
}

} // namespace

const QList<CatalogEntry> &documentCatalog() { return catalog(); }

void addCatalogEntry(const CatalogEntry &entry)
{
    // Full names are compared, including the part after the colon. An entry "classe:X" would thus
    // be added beside "classe:CLASSE", but findCatalogEntry would keep returning the earlier one.
    for (const CatalogEntry &e : std::as_const(catalog()))
        if (e.name == entry.name)
            return;
    // Appending may move the entries, so a pointer obtained from findCatalogEntry must not be kept
    // across this call.
    catalog().append(entry);
}

const CatalogEntry *findCatalogEntry(const QString &given, QString &argument)
{
    const QString stem = given.section(QLatin1Char(':'), 0, 0);
    const bool hasArgument = given.contains(QLatin1Char(':'));
    for (const CatalogEntry &entry : documentCatalog()) {
        // The stem alone is not enough: "classe" does not match "classe:CLASSE", and "registre:x"
        // does not match "registre".
        if (entry.stem() != stem || entry.takesArgument() != hasArgument)
            continue;
        // Everything after the first colon is kept, so "classe:A:B" gives "A:B". When no entry
        // matches, argument is left untouched.
        argument = hasArgument ? given.section(QLatin1Char(':'), 1) : QString();
        return &entry;
    }
    return nullptr;
}

} // namespace tivolan::documents
