/*
 * Builds the texts about one pupil (record sheet, schooling and removal certificates) and runs the
 * commands that show them, remove a pupil or enrol one again. A command reads the records, passes
 * them to a composer that touches neither database nor screen, and hands the text to the sink. A
 * composer returns nothing when a value it requires is missing, and the command turns that into a
 * message. Removal shows the certificate and asks its questions before it archives, so that a
 * refusal leaves the pupil in place. Store errors are caught and reported within the commands.
 */
#include "pupil_documents.h"

#include "removal_certificates.h"
#include "school_lists.h"

#include "common/paths.h"
#include "store/archive.h"
#include "store/lookups.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tivolan::documents {

namespace {

// An invalid date gives an empty text, which is why the composers check their dates before they
// print any.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString orEmpty(const std::optional<QString> &v) { return v.value_or(QString()); }

// Only an empty value is replaced; one made of blanks is printed as it is.
QString orDefault(const QString &value, const QString &fallback) { return value.isEmpty() ? fallback : value; }

// A pupil whose sex is not recorded is taken for a boy.
bool isBoy(const store::Pupil &p) { return p.sexe.isEmpty() || p.isBoy(); }

// (written in pieces: "??" before "/" would read as a trigraph)
const QString kNoDate = QStringLiteral("??" "/" "??" "/" "????");

// ---- Record sheet

// Blanks after the father's name, so that " Profession" starts in column 35;
// "fils de" is one character shorter than "fille de".
QString fatherBlanks(const QString &father, bool boy)
{
    // A 10-character name gets 14 blanks for a girl and 15 for a boy: 10 + 10 + 14 and 9 + 10 + 15
    // both fill 34 columns. From n = 24 on the column can't be kept, and two blanks separate the
    // name from what follows.
    const qsizetype n = father.size() - (boy ? 1 : 0);
    return Blanks(n > 23 ? 2 : 24 - n);
}

QString motherBlanks(const QString &mother)
{
    // The lead " et de " takes 7 columns, so a 12-character name gets 15 blanks and fills 34
    // columns, which lines the mother's profession up with the father's. Names of more than 26
    // characters get 5 blanks and push it to the right.
    const qsizetype n = mother.size();
    return Blanks(n > 26 ? 5 : 27 - n);
}

// ---- Commands

void reportStoreError(CommandContext &ctx, const QString &title, const store::StoreError &e)
{
    // Missing has the same title and text whichever command ran; the other kinds appear under the
    // command's own title with the store's description.
    if (e.kind == store::StoreError::Missing)
        ctx.dialogs.inform(kNoDataTitle, kNoDataText, Icon::Critical);
    else
        ctx.dialogs.inform(title, store::describe(e), Icon::Critical);
}

void reportMissingData(CommandContext &ctx) { ctx.dialogs.inform(kCannotEditTitle, cannotEditText(), Icon::Critical); }

// Opens the database and reads the pupil by its record number, then runs the
// work on them; tells the user when there is no database or no such pupil.
template<typename Work>
bool onPupil(CommandContext &ctx, const QString &title, int id, const QString &goneText, Work work)
{
    // The work runs inside the try and while the connection is open, so a StoreError thrown by its
    // own reads or by the archiving also ends in a message and false. Work passed here needs no
    // handler of its own, but it must not keep the connection or the pupil after it returns.
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const std::optional<store::Pupil> pupil = store::readPupil(conn, id);
        if (!pupil) {
            ctx.dialogs.inform(title, goneText, Icon::Critical);
            return false;
        }
        return work(conn, *pupil);
    } catch (const store::StoreError &e) {
        reportStoreError(ctx, title, e);
        return false;
    }
}

// An empty postal code or class is not looked up, and the field keeps its initial value. The
// composers print these two references without checking them.
PupilReferences referencesOf(const store::Connection &conn, const store::Pupil &p)
{
    PupilReferences refs;
    if (!p.codePostal.isEmpty())
        refs.townName = store::recordTownName(conn, p.codePostal);
    if (!p.classe.isEmpty())
        refs.classSigle = store::recordClassAbbreviation(conn, p.classe);
    return refs;
}

// Composes the certificate of the pupil and shows it; false (after the
// message) when a value it prints is missing.
bool showCertificate(CommandContext &ctx, const store::Connection &conn, Certificate kind, const store::Pupil &pupil)
{
    // One reading of the school serves both the frame and the composer, so the header and the body
    // agree. Without a school the frame is empty and the composer returns nothing, which leads to
    // the missing data message.
    const std::optional<store::School> school = store::readSchool(conn);
    const SchoolFrame frame = entetecole(school, ctx.anneeScolaire);
    const std::optional<QString> text =
        composeCertificate(kind, pupil, referencesOf(conn, pupil).classSigle, school, frame, ctx.clock.today());
    if (!text) {
        reportMissingData(ctx);
        return false;
    }
    ctx.sink.ShowDocument(*text);
    ctx.sink.setDocumentTitle(pupilDocumentTitle(*text, pupil));
    return true;
}

} // namespace

// ---- Line parts and messages

PupilLineParts pupilLineParts(const QString &lineText)
{
    // Checks the shape only, not the calendar: 99/99/9999 would match. Static, so the pattern is
    // built once for all the lines.
    static const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    PupilLineParts parts;
    // The number field is 3 columns wide, or wider from 1,000 pupils on: the
    // names start two columns after the hyphen that closes it.
    qsizetype hyphen = lineText.indexOf(QLatin1Char('-'));
    // The first hyphen is the one that closes the number, so hyphens inside names do no harm. A
    // line without any is cut as if the number took the usual 3 columns.
    if (hyphen < 0)
        hyphen = 3;
    parts.listNumber = lineText.left(hyphen);
    // 31 columns are the 15 of the surname and the 16 of the first names in a standard row. With
    // the hyphen at 3 they run from 5 to 35 and the date starts at 36; with a 4-digit number
    // everything moves by one. A shorter line gives what it has.
    parts.namesPart = lineText.mid(hyphen + 2, 31);
    // A pupil without a birth date has a line that ends with its first names.
    const QString tail = lineText.right(10);
    // The date is read from the end of the line, so it doesn't depend on the width of the number.
    // Text after the date would hide it and give the question marks instead.
    parts.datePart = date.match(tail).hasMatch() ? tail : kNoDate;
    return parts;
}

QString selectionText(const QString &lineText)
{
    // The question quotes the line of the list, not the stored record: it is asked before the
    // database is opened.
    const PupilLineParts p = pupilLineParts(lineText);
    return joinLines({QStringLiteral("Confirmez-vous la sélection"), QStringLiteral("de l'élève sélectionné(e):"), QString(),
                      QStringLiteral("Numéro de liste ") + p.listNumber, QString(), p.namesPart,
                      QStringLiteral("né(e) le ") + p.datePart + QStringLiteral(" ?")});
}

QString modificationText(const QString &lineText, int recordNumber)
{
    // Shows the record number given by the caller; the list number also found in the line is left
    // out, as it is only a position.
    const PupilLineParts p = pupilLineParts(lineText);
    return joinLines({QStringLiteral("Vous pouvez effectuer les modifications"),
                      QStringLiteral("concernant l'élève sélectionné(e):"), QString(),
                      QStringLiteral("Enregistrement n° ") + QString::number(recordNumber), QString(), p.namesPart,
                      QStringLiteral("né(e) le ") + p.datePart + QStringLiteral("."), QString(),
                      QStringLiteral("Plus d'informations: cliquez sur ?")});
}

QString removalQuestionText(const QString &lineText)
{
    const PupilLineParts p = pupilLineParts(lineText);
    return joinLines({QStringLiteral("Confirmez-vous la radiation"), QStringLiteral("de l'élève sélectionné(e):"), QString(),
                      QStringLiteral("Numéro de liste ") + p.listNumber, QString(), p.namesPart,
                      QStringLiteral("né(e) le ") + p.datePart + QStringLiteral(" ?")});
}

QString removalDoneText(const QString &lineText)
{
    // Built from the line of the list alone, so it can still name the pupil once the record has
    // been archived.
    const PupilLineParts p = pupilLineParts(lineText);
    return joinLines({p.namesPart, QStringLiteral("né(e) le ") + p.datePart,
                      QStringLiteral("a été radié(e) de la base de données...")});
}

QString recordWindowSelectionText(const QString &prenoms, const QString &noms)
{
    // The record window has no list line to take apart, so the names come as separate values and
    // no birth date is shown.
    return joinLines({QStringLiteral("Confirmez-vous la sélection"), QStringLiteral("de l'élève sélectionné(e):"), QString(),
                      prenoms + QLatin1Char(' ') + noms + QStringLiteral(" ?")});
}

QString cannotEditText()
{
    return joinLines({QStringLiteral("Le document n'a pu être édité en raison"),
                      QStringLiteral("de données absentes dans la base de données."),
                      QStringLiteral("Vous pouvez corriger le problème en effectuant"),
                      QStringLiteral("des modifications sur la fiche de cet(te) élève...")});
}

QString pupilGoneText()
{
    // For a pupil picked in a list that is older than the database: the record number no longer
    // leads to a pupil, and the user is told how to refresh the list.
    return joinLines({QStringLiteral("Cet(te) élève ne figure plus"), QStringLiteral("dans la base de données..."), QString(),
                      QStringLiteral("Pour mettre à jour la liste des élèves,"),
                      QStringLiteral("choisissez \"Actualisation des données\""), QStringLiteral("dans le menu FENÊTRE.")});
}

QString recordNotStoredText()
{
    // The same failed reading as in pupilGoneText, but seen from the record window, where it is
    // explained as a record that has yet to be saved.
    return joinLines({QStringLiteral("La fiche en cours n'est pas"), QStringLiteral("enregistrée dans la base de données..."),
                      QString(), QStringLiteral("Enregistrez-la, puis recommencez.")});
}

// ---- Composers

std::optional<QString> composeRecordSheet(const store::Pupil &pupil, const PupilReferences &refs,
                                          const std::optional<store::School> &school, const QString &header,
                                          const QString &headTitle, const QDate &today)
{
    // The school's optional values are dereferenced further down without another check, so each
    // one printed there must be tested here. Present but empty is accepted. The pupil needs only
    // the two dates; missing names, class, address and the like get a placeholder or are printed
    // empty.
    if (!pupil.nele.isValid() || !pupil.inscritle.isValid() || !school || !school->diversA || !school->diversB
        || !school->fax || !school->site)
        return std::nullopt;

    const QString unknown = store::kUnknown;
    const bool boy = isBoy(pupil);
    const QString noms = orDefault(pupil.noms, QStringLiteral("NOM"));
    const QString prenoms = orDefault(pupil.prenoms, QStringLiteral("Prénom"));
    const QString classe = orDefault(pupil.classe, unknown);
    const QString inscrit = boy ? QStringLiteral("Inscrit") : QStringLiteral("Inscrite");
    const QString indent = Blanks(18);

    QString t = header;
    t += indent + QStringLiteral("FICHE INDIVIDUELLE DE ") + prenoms + QLatin1Char(' ') + noms + LF;
    t += indent + QString(noms.size() + prenoms.size() + 22, QLatin1Char('=')) + LF + CR;
    t += QStringLiteral(" Numéro du registre des élèves inscrits: ") + pupil.matricule + LF;
    t += QStringLiteral(" Numéro d'enregistrement dans la base de données:") + PlainNumber(pupil.id) + LF + CR;
    t += QStringLiteral(" NOM:    ") + noms + LF + CR;
    t += QStringLiteral(" Prénom: ") + prenoms + CR + LF + CR;
    t += QLatin1Char(' ') + (boy ? QStringLiteral("né le") : QStringLiteral("née le")) + QLatin1Char(' ')
         + dateText(pupil.nele) + QStringLiteral(" à ") + orDefault(pupil.neA, QStringLiteral("lieu de naissance")) + LF
         + CR;
    t += QStringLiteral(" Nationalité: ") + orDefault(pupil.nationalite, unknown) + LF + CR;
    t += QLatin1Char(' ') + (boy ? QStringLiteral("fils de") : QStringLiteral("fille de")) + QLatin1Char(' ') + pupil.pere
         + fatherBlanks(pupil.pere, boy) + QStringLiteral(" Profession du père:     ____________________") + LF + CR;
    t += QStringLiteral(" et de ") + pupil.mere + motherBlanks(pupil.mere)
         + QStringLiteral(" Profession de la mère:  ____________________") + LF + CR;
    // Without a postal code the line shows 00000, followed by the town as referencesOf left it,
    // since no lookup was made.
    t += QStringLiteral(" Adresse: ") + orDefault(pupil.adresse, QStringLiteral("adresse non précisée"))
         + QStringLiteral(" - ") + orDefault(pupil.codePostal, QStringLiteral("00000")) + QStringLiteral(" - ")
         + refs.townName + LF + CR;
    t += QStringLiteral(" Téléphone domicile: ") + pupil.teldom + CR;
    t += QStringLiteral(" Téléphone Père:     ") + pupil.telpere + CR;
    t += QStringLiteral(" Téléphone Mère:     ") + pupil.telmere + CR;
    t += QStringLiteral(" Téléphone URGENCE:  ") + pupil.tel4 + LF + CR;
    t += QStringLiteral(" Email de la famille: ") + pupil.email + LF + CR;
    t += QStringLiteral(" n° de sécurité sociale: _____________  Allocations Familiales: ____________") + LF + CR;
    t += QStringLiteral(" VACCINATIONS:") + LF + CR;
    t += QStringLiteral("            DT coq-Polio  1 ________________") + LF + CR;
    // The first dose stands on the line above with the vaccine's name; these four lines carry only
    // their number.
    for (int dose = 2; dose <= 5; ++dose)
        t += QStringLiteral("                          %1 ________________").arg(dose) + LF + CR;
    t += QStringLiteral("            B.C.G.: ___________________________________________") + LF + CR;
    t += QStringLiteral("            Autres Vaccinations: ______________________________") + LF + CR;
    t += QStringLiteral(" Observations: ") + pupil.observations + LF + CR;
    t += QStringLiteral(" Informations: ") + pupil.informations + LF + CR;
    t += QLatin1Char(' ') + inscrit + QStringLiteral(" à l'école depuis le ") + dateText(pupil.inscritle) + LF + CR;
    // The abbreviation comes from the lookup and the name in brackets from the pupil. A pupil
    // without a class shows the unknown text in the brackets only.
    t += QLatin1Char(' ') + inscrit + QStringLiteral(" en classe de ") + refs.classSigle + QStringLiteral(" à ce jour. (")
         + classe + QStringLiteral(")") + LF + CR;
    t += QStringLiteral(" Restaurant scolaire: ") + orDefault(pupil.tarifcantine, unknown) + CR;
    t += QStringLiteral(" Etude surveillée:    ") + orDefault(pupil.etudesurveillee, unknown) + CR;
    // The labels of the two activities are the school's own, read from its record; only the values
    // after them belong to the pupil.
    t += QLatin1Char(' ') + *school->diversA + QStringLiteral(" : ") + orDefault(pupil.activiteA, unknown) + CR;
    t += QLatin1Char(' ') + *school->diversB + QStringLiteral(" : ") + orDefault(pupil.activiteB, unknown) + LF + CR;
    t += QStringLiteral(" Ecole d'origine:   ______________________________________________________") + LF + CR;
    t += QStringLiteral(" Quitte l'école le: _____________  Destination (Ecole ou Collège): ____________________ ") + LF
         + CR;
    t += QStringLiteral(" Fiche mise à jour le ") + dateText(today) + Blanks(20) + headTitle + LF + CR + LF + CR;
    t += QStringLiteral(" Fax-télécopie: ") + *school->fax + LF;
    t += QStringLiteral(" Site de l'école: ") + *school->site;
    return t;
}

QString recordWindowHeader(const std::optional<store::School> &school, const QString &endOfLine1)
{
    // A missing school becomes a default record, so the header is still built and
    // composeRecordSheet is the one that refuses the document.
    const store::School s = school.value_or(store::School{});
    const QString nom = orEmpty(s.nom);
    const QString tel = orEmpty(s.tel);
    const QString email = orEmpty(s.email);
    QString line4 = QStringLiteral(" Tél: ") + tel;
    // Needs a telephone of at least 2 characters and an e-mail that isn't empty. The lead takes 6
    // columns, so a 14-character telephone gets 31 blanks and the label starts in column 52. That
    // is also where endOfLine1 starts on the first line, after 1 blank and 50 columns for the
    // name. Both stand one column further right than in entetecole, so the two headers can't be
    // exchanged without moving the text.
    if (tel.size() > 1 && !email.isEmpty())
        line4 += Blanks(45 - tel.size()) + QStringLiteral("Email: ") + email;
    return QLatin1Char(' ') + nom + Blanks(50 - nom.size()) + endOfLine1 + LF + QLatin1Char(' ') + orEmpty(s.adresse) + LF
           + QLatin1Char(' ') + orEmpty(s.codePostal) + QStringLiteral(" - ") + orEmpty(s.commune) + LF + line4 + CRLF
           + CRLF + CRLF;
}

std::optional<QString> composeCertificate(Certificate kind, const store::Pupil &pupil, const QString &classSigle,
                                          const std::optional<store::School> &school, const SchoolFrame &frame,
                                          const QDate &today, const QString &destination)
{
    // No placeholders here, unlike the record sheet: a certificate with a name, date, birthplace
    // or class missing is not made at all. The abbreviation of the class is not checked, and an
    // empty one leaves a gap in the sentence.
    if (pupil.noms.isEmpty() || pupil.prenoms.isEmpty() || !pupil.nele.isValid() || pupil.neA.isEmpty()
        || !pupil.inscritle.isValid() || pupil.classe.isEmpty())
        return std::nullopt;
    // Tested here because the text below dereferences them. The activity labels are not required,
    // as no certificate prints them; a new school value in the text needs its own test in this
    // condition.
    if (!school || !school->nomDirlo || !school->nom || !school->commune || !school->codePostal || !school->fax
        || !school->site)
        return std::nullopt;

    const bool boy = isBoy(pupil);
    // Any value other than 1 gives the feminine wording in this sentence, whereas the title in
    // frame.leboss is left out unless the value is 1 or 2.
    const bool man = school->sexeDir == 1;
    const QString commune = *school->commune;
    const QString enrolled = boy ? QStringLiteral("inscrit") : QStringLiteral("inscrite");
    const bool removal = kind == Certificate::Removal;

    QString t = LF + CR + frame.entete;
    // Both headings are 45 characters long (19 + 3 + 3 + 3 + 17), so one underline fits either. A
    // change to the wording of one means its own length here.
    t += LF + CR + LF + CR
         + (removal ? QStringLiteral("                        C E R T I F I C A T   D E   R A D I A T I O N")
                    : QStringLiteral("                        C E R T I F I C A T   D E   S C O L A R I T E"))
         + LF + Blanks(24) + QString(45, QLatin1Char('=')) + LF + CR + LF + CR;
    t += LF + CR + QStringLiteral("        Je ") + (man ? QStringLiteral("soussigné") : QStringLiteral("soussignée"))
         + QStringLiteral(", ") + *school->nomDirlo + QStringLiteral(", ")
         + (man ? QStringLiteral("directeur") : QStringLiteral("directrice")) + QStringLiteral(" de l'") + *school->nom;
    t += LF + CR + QStringLiteral(" à ") + commune + QStringLiteral(" (") + *school->codePostal
         + QStringLiteral("), certifie que l'élève");
    t += LF + CR + QLatin1Char(' ') + pupil.prenoms + QLatin1Char(' ') + pupil.noms + QLatin1Char(' ')
         + (boy ? QStringLiteral("né le") : QStringLiteral("née le")) + QLatin1Char(' ') + dateText(pupil.nele)
         + QStringLiteral(" à ") + pupil.neA;
    // The two kinds share the header, the head's statement, the pupil's identity and the closing
    // lines; only the part in between differs. The destination is used by the removal alone and
    // ignored for schooling.
    if (removal) {
        t += LF + CR + QStringLiteral(" et ") + enrolled + QStringLiteral(" à l'école depuis le ") + dateText(pupil.inscritle);
        t += LF + CR + QStringLiteral(" est ") + (boy ? QStringLiteral("radié") : QStringLiteral("radiée"))
             + QStringLiteral(" des registres de l'école à compter du : ________________");
        t += LF + CR + QStringLiteral(" Classe fréquentée cette année: ") + classSigle + QStringLiteral(" (") + pupil.classe
             + QStringLiteral(")");
        t += LF + CR + QStringLiteral(" Orientation proposée:");
        // A destination made only of blanks counts as none, and its line is left out. That is the
        // case when showCertificate composes the first removal certificate, before the user has
        // been asked.
        if (!destination.trimmed().isEmpty())
            t += LF + CR + QStringLiteral(" Nouvelle école ou commune: ") + destination.trimmed();
        t += LF + CR + LF + CR + QStringLiteral("                     Fait à ") + commune + QStringLiteral(", le ")
             + dateText(today);
    } else {
        t += LF + CR + QStringLiteral(" est ") + enrolled + QStringLiteral(" à l'école depuis le ") + dateText(pupil.inscritle);
        t += LF + CR + QStringLiteral(" et se trouve actuellement en classe de ") + classSigle + QStringLiteral("  (")
             + pupil.classe + QStringLiteral(").");
        t += LF + CR + LF + CR + QStringLiteral(" Pour faire et valoir ce que de droit,");
        t += LF + CR + LF + CR + QStringLiteral("                      à ") + commune + QStringLiteral(", le ")
             + dateText(today);
    }
    // The signature comes from the frame, so the caller must have built the frame from the same
    // school as the one passed in.
    t += LF + CR + LF + CR + Blanks(46) + frame.leboss;
    t += LF + CR + LF + CR + LF + CR + LF + CR + QStringLiteral(" Fax-télécopie: ") + *school->fax;
    t += LF + QStringLiteral(" Site de l'école: ") + *school->site;
    return t;
}

// ---- Commands

bool confirmPupilSelection(Dialogs &dialogs, const QString &lineText)
{
    // Only an explicit Yes confirms; any other answer, whatever way the dialog was left, stops the
    // command.
    return dialogs.ask(kPupilSelectionTitle, selectionText(lineText), Buttons::YesNo, Icon::None) == Answer::Yes;
}

bool runRecordSheet(CommandContext &ctx, const PupilPick &pick)
{
    // Asked first, so that a refusal opens no database. The false returned then is the same as for
    // a missing pupil, a missing value or a store error; true means that the document was shown.
    if (!confirmPupilSelection(ctx.dialogs, pick.lineText))
        return false;
    return onPupil(ctx, kRecordSheetTitle, pick.id, pupilGoneText(),
                   [&ctx](const store::Connection &conn, const store::Pupil &pupil) {
                       const std::optional<store::School> school = store::readSchool(conn);
                       const SchoolFrame frame = entetecole(school, ctx.anneeScolaire);
                       // The sheet takes its header and signature as plain texts, which lets the
                       // record window pass a header of its own to the same composer.
                       const std::optional<QString> text = composeRecordSheet(
                           pupil, referencesOf(conn, pupil), school, frame.entete, frame.leboss, ctx.clock.today());
                       if (!text) {
                           reportMissingData(ctx);
                           return false;
                       }
                       ctx.sink.ShowDocument(*text);
                       ctx.sink.setDocumentTitle(pupilDocumentTitle(*text, pupil));
                       return true;
                   });
}

bool runSchoolingCertificate(CommandContext &ctx, const PupilPick &pick)
{
    if (!confirmPupilSelection(ctx.dialogs, pick.lineText))
        return false;
    return onPupil(ctx, kSchoolingCertificateTitle, pick.id, pupilGoneText(),
                   [&ctx](const store::Connection &conn, const store::Pupil &pupil) {
                       // The open connection goes along, as the school and the class abbreviation
                       // are still to be read.
                       return showCertificate(ctx, conn, Certificate::Schooling, pupil);
                   });
}

bool runRemoval(CommandContext &ctx, const PupilPick &pick)
{
    if (!confirmPupilSelection(ctx.dialogs, pick.lineText))
        return false;
    return onPupil(ctx, kRemovalRequestTitle, pick.id, pupilGoneText(),
                   [&ctx, &pick](const store::Connection &conn, const store::Pupil &pupil) {
                       // Comes before the questions: if the certificate can't be made for want of
                       // a value, the command stops here with the pupil still enrolled. This first
                       // version has no destination line.
                       if (!showCertificate(ctx, conn, Certificate::Removal, pupil))
                           return false;
                       // A second confirmation, as the first one only chose the pupil. Refusing it
                       // leaves the certificate shown and the record untouched.
                       if (ctx.dialogs.ask(kPupilRemovalTitle, removalQuestionText(pick.lineText), Buttons::YesNo, Icon::None)
                           != Answer::Yes)
                           return false;
                       // No value means the input was cancelled, and the pupil is not removed. An
                       // empty text is an accepted answer: the removal goes on and the certificate
                       // stays as it is. The archive receives the text as typed, while the
                       // certificate trims it.
                       const std::optional<QString> destination =
                           ctx.dialogs.input(kDestinationTitle, destinationPrompt(), QString());
                       if (!destination)
                           return false;
                       // The record the certificate was made for, and that one only,
                       // kept in the register of removed pupils.
                       if (!store::archivePupil(conn, pupil.id, ctx.clock.today(), *destination)) {
                           // The pupil was found at the start, but the record can go while the
                           // dialogs are open, for instance through another window or computer.
                           // The command then ends without announcing a removal.
                           ctx.dialogs.inform(kRemovalRequestTitle, pupilGoneText(), Icon::Critical);
                           return false;
                       }
                       // The certificate now says where the pupil goes.
                       if (!destination->trimmed().isEmpty()) {
                           // Composed from the pupil read before the archiving, so it doesn't
                           // matter that the record has since left the table. If nothing comes
                           // back, the first certificate stays on screen and the removal still
                           // stands.
                           const std::optional<store::School> school = store::readSchool(conn);
                           if (const auto text = composeCertificate(
                                   Certificate::Removal, pupil, referencesOf(conn, pupil).classSigle, school,
                                   entetecole(school, ctx.anneeScolaire), ctx.clock.today(), *destination))
                               ctx.sink.ShowDocument(*text);
                       }
                       ctx.dialogs.inform(kPupilRemovalTitle, removalDoneText(pick.lineText), Icon::Information);
                       return true;
                   });
}

QString destinationPrompt()
{
    // The three outcomes told to the user are those runRemoval acts on: a text is printed, an
    // empty one is accepted, Cancel stops the removal.
    return joinLines({QStringLiteral("Ecole, collège ou commune où va l'élève"),
                      QStringLiteral("(facultatif: laissez vide si vous ne savez pas)."), QString(),
                      QStringLiteral("Annuler: l'élève n'est pas radié(e).")});
}

QString schoolYearOf(const QDate &day)
{
    // From August on, the school year that starts that year.
    const int first = day.month() >= 8 ? day.year() : day.year() - 1;
    // 31 July 2024 gives 2023 - 2024, and 1 August 2024 gives 2024 - 2025. The day must be valid:
    // QDate reports month 0 and year 0 for an invalid one, which would give -1 - 0.
    return QStringLiteral("Année scolaire %1 - %2").arg(first).arg(first + 1);
}

QString reenrolmentQuestionText(const store::RemovedPupil &removed)
{
    return joinLines({QStringLiteral("Voulez-vous réinscrire l'élève"), QString(),
                      removed.pupil.prenoms + QLatin1Char(' ') + removed.pupil.noms,
                      QStringLiteral("radié(e) le ") + dateText(removed.removedOn) + QStringLiteral(" ?")});
}

QString reenrolmentDoneText(const store::RemovedPupil &removed, int number)
{
    // The number is the one reenrolPupil returned for the new record, not the pupil's place in the
    // register. The list isn't refreshed here, hence the advice at the end.
    return joinLines({removed.pupil.prenoms + QLatin1Char(' ') + removed.pupil.noms,
                      QStringLiteral("est de nouveau inscrit(e) dans la base de données"),
                      QStringLiteral("sous le numéro d'enregistrement") + PlainNumber(number) + QLatin1Char('.'), QString(),
                      QStringLiteral("Pour mettre à jour la liste des élèves,"),
                      QStringLiteral("choisissez \"Actualisation des données\""), QStringLiteral("dans le menu FENÊTRE.")});
}

QString removedGoneText()
{
    return joinLines({QStringLiteral("Cet(te) élève ne figure plus"), QStringLiteral("dans le registre des élèves radiés...")});
}

bool runRemovalCertificateAgain(CommandContext &ctx, int archiveId)
{
    // onPupil can't serve here: it looks for a pupil by record number, while this reads the
    // register of removed pupils by archiveId. Its handling of errors is therefore repeated.
    // Nothing is changed in the database, so no confirmation is asked.
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const std::optional<store::RemovedPupil> removed = store::readRemovedPupil(conn, archiveId);
        if (!removed) {
            ctx.dialogs.inform(kRemovedRegisterTitle, removedGoneText(), Icon::Critical);
            return false;
        }
        // The certificate as it was made on the day of the removal.
        const std::optional<QString> text = composeRemovalCertificateAgain(
            *removed, store::recordClassAbbreviation(conn, removed->pupil.classe), store::readSchool(conn),
            ctx.clock.today());
        if (!text) {
            // The pupil's record is no longer in Elèves: it is mended in the register.
            ctx.dialogs.inform(kCannotEditTitle, removedMissingDataText(), Icon::Critical);
            return false;
        }
        ctx.sink.ShowDocument(*text);
        ctx.sink.setDocumentTitle(pupilDocumentTitle(*text, removed->pupil));
        return true;
    } catch (const store::StoreError &e) {
        reportStoreError(ctx, kRemovedRegisterTitle, e);
        return false;
    }
}

std::optional<int> runReenrolment(CommandContext &ctx, int archiveId)
{
    // Returns the new record number, so the caller can go on with that pupil; no value stands for
    // a refusal, an entry that is gone or a store error, the last two after a message.
    try {
        const store::Connection conn(databasePath(ctx.folder));
        const std::optional<store::RemovedPupil> removed = store::readRemovedPupil(conn, archiveId);
        if (!removed) {
            ctx.dialogs.inform(kRemovedRegisterTitle, removedGoneText(), Icon::Critical);
            return std::nullopt;
        }
        if (ctx.dialogs.ask(kReenrolmentTitle, reenrolmentQuestionText(*removed), Buttons::YesNo, Icon::None) != Answer::Yes)
            return std::nullopt;
        const std::optional<int> number = store::reenrolPupil(conn, archiveId);
        // The entry was there before the question but may be gone once it is answered, so the
        // result is checked again and reported with the same message as at the start.
        if (!number) {
            ctx.dialogs.inform(kRemovedRegisterTitle, removedGoneText(), Icon::Critical);
            return std::nullopt;
        }
        ctx.dialogs.inform(kReenrolmentTitle, reenrolmentDoneText(*removed, *number), Icon::Information);
        return number;
    } catch (const store::StoreError &e) {
        reportStoreError(ctx, kReenrolmentTitle, e);
        return std::nullopt;
    }
}

bool runRecordSheetFromRecordWindow(CommandContext &ctx, int pupilId)
{
    return onPupil(ctx, kRecordSheetTitle, pupilId, recordNotStoredText(),
                   [&ctx](const store::Connection &conn, const store::Pupil &pupil) {
                       // Asked after the reading, unlike the commands that start from a list: the
                       // names shown are those stored in the database, which may differ from what
                       // is being typed in the window.
                       if (ctx.dialogs.ask(kPupilSelectionTitle, recordWindowSelectionText(pupil.prenoms, pupil.noms),
                                           Buttons::YesNo, Icon::None)
                           != Answer::Yes)
                           return false;
                       const std::optional<store::School> school = store::readSchool(conn);
                       // The head of school's title follows the same rule as the lists'.
                       const QString headTitle = entetecole(school, QString()).leboss;
                       const std::optional<QString> text =
                           composeRecordSheet(pupil, referencesOf(conn, pupil), school,
                                              recordWindowHeader(school, ctx.anneeScolaire), headTitle, ctx.clock.today());
                       if (!text) {
                           reportMissingData(ctx);
                           return false;
                       }
                       ctx.sink.ShowDocument(*text);
                       ctx.sink.setDocumentTitle(pupilDocumentTitle(*text, pupil));
                       return true;
                   });
}

} // namespace tivolan::documents

namespace tivolan::documents {

QString pupilDocumentTitle(const QString &text, const store::Pupil &pupil)
{
    // The outer trim removes the joining blank when one of the names is empty: "Anne" and "" give
    // "Anne". With both empty nothing is left, and the title goes without the dash.
    const QString name = (pupil.prenoms.trimmed() + QLatin1Char(' ') + pupil.noms.trimmed()).trimmed();
    const QString title = documentTitle(text);
    return name.isEmpty() ? title : title + QStringLiteral(" - ") + name;
}

} // namespace tivolan::documents
