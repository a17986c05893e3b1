// Planning an import of pupils against the register, and writing it.
#include "pupil_import.h"

#include "csv_mark.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

namespace tivolan::formats {

namespace {

// The fields of Elèves a value is written into, in their order, without the
// record number.
struct FieldSlot {
    Target target;
    // In each slot one of the two member pointers is set and the other stays null. The helpers
    // below test `text` to know which applies, so a slot with neither would dereference a null
    // member pointer.
    QString store::Pupil::*text = nullptr;
    QDate store::Pupil::*date = nullptr;
};

// The position in this list is what ties a member to its column: `fieldOf` pairs slot 0 (Sexe)
// with schema field 1, and so on. A slot added or moved without the same change in the schema's
// order would have its values checked against, and written into, another column. The list is built
// once, on first use.
const QList<FieldSlot> &slots()
{
    using P = store::Pupil;
    static const QList<FieldSlot> s = {
        {Target::Sexe, &P::sexe},           {Target::Noms, &P::noms},
        {Target::Prenoms, &P::prenoms},     {Target::Nele, nullptr, &P::nele},
        {Target::NeA, &P::neA},             {Target::Adresse, &P::adresse},
        {Target::Pere, &P::pere},           {Target::Mere, &P::mere},
        {Target::Inscritle, nullptr, &P::inscritle},
        {Target::Teldom, &P::teldom},       {Target::Telpere, &P::telpere},
        {Target::Telmere, &P::telmere},     {Target::Tel4, &P::tel4},
        {Target::Photos, &P::photos},       {Target::Observations, &P::observations},
        {Target::Informations, &P::informations},
        {Target::Classe, &P::classe},       {Target::Nationalite, &P::nationalite},
        {Target::CodePostal, &P::codePostal}, {Target::Tarifcantine, &P::tarifcantine},
        {Target::Etudesurveillee, &P::etudesurveillee},
        {Target::ActiviteA, &P::activiteA}, {Target::ActiviteB, &P::activiteB},
        {Target::Email, &P::email},         {Target::Matricule, &P::matricule},
    };
    return s;
}

// The schema's field of each slot (same order, the record number first).
const store::FieldDef &fieldOf(int slot) { return store::tableDef(store::t::Eleves).fields.at(slot + 1); }

// An invalid date counts as empty just as an empty string does. Planning relies on this to tell
// "the file says nothing" from "the file gives a value".
bool isEmptyIn(const store::Pupil &p, const FieldSlot &s)
{
    return s.text ? (p.*s.text).isEmpty() : !(p.*s.date).isValid();
}

bool sameIn(const store::Pupil &a, const store::Pupil &b, const FieldSlot &s)
{
    return s.text ? a.*s.text == b.*s.text : a.*s.date == b.*s.date;
}

void copyField(store::Pupil &to, const store::Pupil &from, const FieldSlot &s)
{
    if (s.text)
        to.*s.text = from.*s.text;
    else
        to.*s.date = from.*s.date;
}

// Names, class labels and sex words are all compared through this one key, so both sides of a
// lookup must be folded. The folded form serves for comparing only; the plan keeps the spelling
// that was read.
QString fold(const QString &text) { return headerKey(text); }

QString capitals(const QString &s) { return s.toUpper(); }

// Only the first character changes: "marie CLAIRE" gives "Marie CLAIRE", the rest being left as
// typed.
QString firstCapital(const QString &s)
{
    if (s.isEmpty())
        return s;
    return s.left(1).toUpper() + s.mid(1);
}

// There are three outcomes: "1" or "2" for a recognised word, an empty string when the cell is
// blank, which is accepted, and nullopt for anything else, which makes the caller refuse the line.
// Since the word is folded first, "Garçon" is compared as "garcon" and gives "1".
std::optional<QString> sexCode(const QString &v)
{
    const QString k = fold(v);
    if (k.isEmpty())
        return QString();
    if (k == u"m" || k == u"1" || k == u"g" || k == u"masculin" || k == u"garcon" || k == u"homme")
        return QStringLiteral("1");
    if (k == u"f" || k == u"2" || k == u"feminin" || k == u"fille" || k == u"femme")
        return QStringLiteral("2");
    return std::nullopt;
}

// A class of the register, found from a file's label and level.
class ClassFinder {
public:
    explicit ClassFinder(const QList<store::ClassRow> &classes)
    {
        // Classes without a name are skipped because the name is what a pupil's record holds. Two
        // names with the same fold share one entry, the later row winning, whereas an abbreviation
        // collects every class that bears it so that `find` can see when it is ambiguous.
        for (const store::ClassRow &c : classes) {
            if (c.nom.isEmpty())
                continue;
            byName_.insert(fold(c.nom), c.nom);
            if (!fold(c.sigle).isEmpty())
                bySigle_[fold(c.sigle)] << c.nom;
        }
    }
    // Tries the label as a class name, then as an abbreviation, then the level as an abbreviation,
    // and returns the register's own spelling of the name. An abbreviation counts only when a
    // single class bears it: if "CP A" and "CP B" both have the abbreviation "CP", a level "CP"
    // picks neither and nullopt is returned, rather than putting the pupil in an arbitrary class.
    std::optional<QString> find(const QString &label, const QString &level) const
    {
        const QString l = fold(label);
        if (!l.isEmpty()) {
            if (const auto it = byName_.find(l); it != byName_.end())
                return *it;
            if (const auto it = bySigle_.find(l); it != bySigle_.end() && it->size() == 1)
                return it->first();
        }
        const QString v = fold(level);
        if (!v.isEmpty()) {
            if (const auto it = bySigle_.find(v); it != bySigle_.end() && it->size() == 1)
                return it->first();
            // The level is tried as a class name only when no label was given. With a label that
            // matched nothing, such a match would hide the fact that the file names a different
            // class.
            if (l.isEmpty())
                if (const auto it = byName_.find(v); it != byName_.end())
                    return *it;
        }
        return std::nullopt;
    }

private:
    QHash<QString, QString> byName_;
    QHash<QString, QStringList> bySigle_;
};

// One row's values by target: the first non-empty column of each target.
class RowValues {
public:
    // `unmark`: the register's own CSV, whose texts that a spreadsheet would
    // take for formulas or numbers left with an apostrophe before them.
    RowValues(const QStringList &row, const QList<Target> &columns, bool unmark = false)
    {
        // Stops at the shorter of the two lists, so a row with missing trailing cells reads as
        // empty there. When two columns go into the same target, a blank in the first lets the
        // second supply the value; once a value is held, later columns are ignored.
        for (qsizetype i = 0; i < columns.size() && i < row.size(); ++i) {
            const int t = int(columns[i]);
            if (columns[i] == Target::Ignore || t < 0 || t >= kTargets || !values_[t].isEmpty())
                continue;
            const QString &cell = unmark ? csvUnmarked(row[i]) : row[i];
            // No-break spaces become ordinary ones before trimming, so those inside a value do not
            // end up in the register.
            values_[t] = cell.contains(QChar(0x00A0)) ? QString(cell).replace(QChar(0x00A0), QLatin1Char(' ')).trimmed()
                                                      : cell.trimmed();
        }
    }
    QString operator()(Target t) const { return int(t) < kTargets ? values_[int(t)] : QString(); }

private:
    // The array is sized from the last enumerator of `Target`. A target added after EnfantClasse
    // would fall outside it and read as empty until this bound is moved.
    static constexpr int kTargets = int(Target::EnfantClasse) + 1;
    QString values_[kTargets];
};

// Turns each row into one of three things: a refusal, a pupil to add, or a known pupil with its
// differences. Every check that can refuse a row comes before the row touches `seen`, the new
// classes or the new towns, so a refused line leaves nothing behind in the plan but its reason. A
// row gets at most one reason, the first one met.
void planPupils(const SheetTable &table, const Matching &matching, const RegisterState &state, ImportPlan &plan)
{
    // When two pupils of the register share an identity, the later index replaces the earlier one,
    // so a matching line of the file is held against the later record.
    QHash<QString, int> existing; // identity → index in state.pupils
    for (int i = 0; i < state.pupils.size(); ++i) {
        const store::Pupil &p = state.pupils[i];
        existing.insert(identityKey(p.noms, p.prenoms, p.nele), i);
    }
    QHash<QString, int> seen; // identity → first line of the file
    QSet<QString> towns;
    for (const store::TownRow &t : state.towns)
        towns.insert(t.codePostal.trimmed());
    QHash<QString, int> newTownIndex;
    QHash<QString, int> newClassIndex;
    const ClassFinder classes(state.classes);
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    // The register's own CSV (never its spreadsheets) marks some texts.
    const bool markedTexts = matching.source == Source::Register && !table.encoding.isEmpty();

    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const int line = r < table.lines.size() ? table.lines[r] : int(r) + 2;
        const RowValues v(table.rows[r], matching.columns, markedTexts);
        auto refuse = [&](const QString &reason) { plan.refused << RefusedLine{line, reason}; };
        QSet<Target> given;

        store::Pupil p;
        const QString usage = v(Target::NomUsage);
        p.noms = usage.isEmpty() ? v(Target::Noms) : usage;
        // The register's own export comes back exactly as it left; other
        // files follow the record window's rules for names.
        const bool asTyped = matching.source != Source::Register;
        if (asTyped)
            p.noms = capitals(p.noms);
        if (p.noms.isEmpty()) {
            refuse(QStringLiteral("pas de nom d'élève"));
            continue;
        }
        given << Target::Noms;
        const auto sexe = sexCode(v(Target::Sexe));
        if (!sexe) {
            refuse(QStringLiteral("sexe inconnu (%1)").arg(v(Target::Sexe)));
            continue;
        }
        p.sexe = *sexe;
        // The `break` below only leaves the loop over the two dates; this flag carries the refusal
        // out to the loop over the rows.
        bool bad = false;
        for (const auto &[target, member, what] : {std::tuple{Target::Nele, &store::Pupil::nele, "date de naissance"},
                                                   std::tuple{Target::Inscritle, &store::Pupil::inscritle, "date d'inscription"}}) {
            const QString text = v(target);
            if (text.isEmpty())
                continue;
            // A blank date was let through above and stays invalid, meaning "not given". A date
            // that is present but cannot be read refuses the whole line, since the birth date is
            // part of the pupil's identity.
            const auto d = parseImportDate(text);
            if (!d) {
                refuse(QStringLiteral("%1 impossible (%2)").arg(QString::fromUtf8(what), text));
                bad = true;
                break;
            }
            p.*member = *d;
        }
        if (bad)
            continue;
        p.prenoms = asTyped ? firstCapital(v(Target::Prenoms)) : v(Target::Prenoms);
        p.neA = v(Target::NeA);
        p.adresse = v(Target::Adresse);
        p.pere = v(Target::Pere);
        p.mere = v(Target::Mere);
        p.teldom = v(Target::Teldom);
        p.telpere = v(Target::Telpere);
        p.telmere = v(Target::Telmere);
        p.tel4 = v(Target::Tel4);
        p.photos = v(Target::Photos);
        p.observations = v(Target::Observations);
        p.informations = v(Target::Informations);
        p.nationalite = v(Target::Nationalite);
        p.codePostal = v(Target::CodePostal);
        // A spreadsheet drops the leading zero of a postal code kept as a number.
        if (fourDigits.match(p.codePostal).hasMatch())
            p.codePostal.prepend(QLatin1Char('0'));
        p.tarifcantine = v(Target::Tarifcantine);
        p.etudesurveillee = v(Target::Etudesurveillee);
        p.activiteA = v(Target::ActiviteA);
        p.activiteB = v(Target::ActiviteB);
        p.email = v(Target::Email);
        // The national identifier is used only when the file gives no matricule of its own.
        p.matricule = v(Target::Matricule).isEmpty() ? v(Target::Ine) : v(Target::Matricule);

        // The class: one of the register's, or one to create.
        const QString label = v(Target::Classe), level = v(Target::Niveau);
        QString newClassName, newClassSigle;
        if (!label.isEmpty() || !level.isEmpty()) {
            if (const auto found = classes.find(label, level)) {
                p.classe = *found;
            } else {
                // The name comes from the label and the abbreviation from the level, each standing
                // in for the other when missing. Label "Petite section A" with level "PS" gives
                // that name and "PS"; with no level, the abbreviation is the label's first four
                // characters, "Peti".
                newClassName = label.isEmpty() ? level : label;
                newClassSigle = (level.isEmpty() ? label : level).left(4);
                p.classe = newClassName;
                if (newClassName.size() > store::tableDef(store::t::Classes).fields[2].size) {
                    refuse(QStringLiteral("nom de classe trop long (%1 caractères, %2 au plus)")
                               .arg(newClassName.size())
                               .arg(store::tableDef(store::t::Classes).fields[2].size));
                    continue;
                }
            }
        }

        // Every text within its field's size.
        QString tooLong;
        // Stops at the first field that is too long, so the refusal names just that one. Values
        // are refused rather than cut, and dates have no size to check.
        for (int s = 0; s < slots().size() && tooLong.isEmpty(); ++s) {
            const FieldSlot &slot = slots()[s];
            if (slot.text && (p.*slot.text).size() > fieldOf(s).size)
                tooLong = QStringLiteral("%1 trop long (%2 caractères, %3 au plus)")
                              .arg(targetLabel(slot.target))
                              .arg((p.*slot.text).size())
                              .arg(fieldOf(s).size);
        }
        if (!tooLong.isEmpty()) {
            refuse(tooLong);
            continue;
        }

        // The key is built from the values as they would be written, after the choice between
        // usage name and surname and after the date is parsed.
        const QString key = identityKey(p.noms, p.prenoms, p.nele);
        if (const auto it = seen.find(key); it != seen.end()) {
            refuse(QStringLiteral("même élève qu'à la ligne %1").arg(*it));
            continue;
        }
        seen.insert(key, line);

        if (!newClassName.isEmpty()) {
            const QString k = fold(newClassName);
            // Spellings that fold alike make one class, named as the first accepted line wrote it;
            // each further line only raises its count of pupils. The index is kept in place of a
            // pointer because appending to the list may move its elements.
            if (!newClassIndex.contains(k)) {
                newClassIndex.insert(k, int(plan.newClasses.size()));
                plan.newClasses << NewClass{newClassName, newClassSigle, 0, {}};
            }
            plan.newClasses[newClassIndex.value(k)].pupils += 1;
        }
        const QString commune = v(Target::Commune);
        // A town is proposed only when the line gives both the postal code and the name. The first
        // name met for a code wins, since `newTownIndex` is keyed by the code alone.
        if (!p.codePostal.isEmpty() && !commune.isEmpty() && !towns.contains(p.codePostal)
            && !newTownIndex.contains(p.codePostal)) {
            newTownIndex.insert(p.codePostal, int(plan.newTowns.size()));
            plan.newTowns << NewTown{p.codePostal, commune};
        }

        if (const auto it = existing.find(key); it != existing.end()) {
            const store::Pupil &old = state.pupils[*it];
            KnownPupil k;
            k.lines << line;
            k.existing = old;
            // Starting from the register's record and copying only non-empty values over it means
            // that a blank cell never erases anything. For a home telephone empty in the register
            // and filled in the file, the field lands in `given`, `differing` and `emptyFilled`;
            // if both hold the same number, it lands in `given` alone.
            k.incoming = old;
            for (int s = 0; s < slots().size(); ++s) {
                const FieldSlot &slot = slots()[s];
                if (isEmptyIn(p, slot))
                    continue;
                const QString &name = fieldOf(s).name;
                k.given << name;
                if (!sameIn(p, old, slot)) {
                    k.differing << name;
                    if (isEmptyIn(old, slot))
                        k.emptyFilled << name;
                }
                copyField(k.incoming, p, slot);
            }
            plan.known << k;
        } else {
            plan.added << NewPupil{line, p};
        }
    }
}

struct ChildName {
    QString usage, family, prenom;
};

// Works the other way round from `planPupils`: a row is a guardian, and each child named on it is
// looked up among the register's pupils. Several rows can feed the same pupil, so values are
// gathered per pupil first and compared with the register only once all rows are read. No pupil,
// class or town is ever added from here.
void planGuardians(const SheetTable &table, const Matching &matching, const RegisterState &state, ImportPlan &plan)
{
    QHash<QString, QList<int>> byName; // surname + first names → pupils
    for (int i = 0; i < state.pupils.size(); ++i)
        byName[fold(state.pupils[i].noms) + QLatin1Char('|') + fold(state.pupils[i].prenoms)] << i;
    // Index in `state.pupils` to index in `plan.known`, so that both parents' lines meet in one
    // entry.
    QHash<int, int> knownOf;
    // The columns of each child, in order: the n-th "Prénom enfant" is the n-th child's.
    QList<int> usageCols, familyCols, prenomCols;
    for (int i = 0; i < matching.columns.size(); ++i) {
        if (matching.columns[i] == Target::EnfantNomUsage)
            usageCols << i;
        else if (matching.columns[i] == Target::EnfantNom)
            familyCols << i;
        else if (matching.columns[i] == Target::EnfantPrenom)
            prenomCols << i;
    }
    // The first-name columns decide how many children a row can hold. A surname column beyond that
    // number is not read, and a missing surname column gives an empty text through `cell`.
    const int children = int(prenomCols.size());

    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const int line = r < table.lines.size() ? table.lines[r] : int(r) + 2;
        const QStringList &row = table.rows[r];
        const RowValues v(row, matching.columns);
        auto cell = [&row](const QList<int> &cols, int n) {
            return n < cols.size() && cols[n] < row.size() ? row[cols[n]].trimmed() : QString();
        };
        const QString civ = fold(v(Target::Civilite));
        // The civility alone decides whether the name and mobile number go to the father's or the
        // mother's fields, which is why an unknown one refuses the line instead of falling back on
        // a side.
        bool father = false;
        if (civ == u"m" || civ == u"mr" || civ == u"monsieur")
            father = true;
        else if (!(civ == u"mme" || civ == u"madame" || civ == u"mlle" || civ == u"mademoiselle")) {
            plan.refused << RefusedLine{line, QStringLiteral("civilité du responsable inconnue (%1)").arg(v(Target::Civilite))};
            continue;
        }
        const QString surname = v(Target::NomUsageResponsable).isEmpty() ? v(Target::NomResponsable)
                                                                         : v(Target::NomUsageResponsable);
        const QString name = (capitals(surname) + QLatin1Char(' ') + firstCapital(v(Target::PrenomResponsable))).trimmed();
        const QString portable = v(Target::TelPortableResponsable), home = v(Target::TelDomicileResponsable),
                      mail = v(Target::CourrielResponsable);
        for (int n = 0; n < children; ++n) {
            const ChildName child{cell(usageCols, n), cell(familyCols, n), cell(prenomCols, n)};
            // A row with fewer children than the file has columns for leaves the rest blank, which
            // is normal and not a refusal.
            if (child.prenom.isEmpty() && child.usage.isEmpty() && child.family.isEmpty())
                continue;
            QList<int> found;
            // The usage name is tried first, and the family name only if the usage name found
            // nobody. The two results are never merged, so a match by family name cannot make a
            // good match by usage name ambiguous.
            for (const QString &surnameTried : {child.usage, child.family}) {
                if (surnameTried.isEmpty() || !found.isEmpty())
                    continue;
                found = byName.value(fold(surnameTried) + QLatin1Char('|') + fold(child.prenom));
            }
            const QString childText = capitals(child.usage.isEmpty() ? child.family : child.usage) + QLatin1Char(' ') + child.prenom;
            // The file's birth date, if any, is not used here, so two pupils with the same surname
            // and first names cannot be told apart and the child is refused. The refusal concerns
            // that child only: the others on the line are still handled, and one line may thus
            // give several refusals.
            if (found.size() != 1) {
                plan.refused << RefusedLine{line, found.isEmpty()
                                                      ? QStringLiteral("enfant absent du registre (%1)").arg(childText)
                                                      : QStringLiteral("plusieurs élèves s'appellent %1").arg(childText)};
                continue;
            }
            const int index = found.first();
            if (!knownOf.contains(index)) {
                KnownPupil k;
                // `existing` keeps the untouched record for the comparison at the end, while the
                // six fields a guardian can give are cleared in `incoming` just below.
                k.existing = k.incoming = state.pupils[index];
                // The file's values start from nothing: a field is given once a line gives it.
                for (QString *f : {&k.incoming.pere, &k.incoming.mere, &k.incoming.telpere, &k.incoming.telmere,
                                   &k.incoming.teldom, &k.incoming.email})
                    f->clear();
                knownOf.insert(index, int(plan.known.size()));
                plan.known << k;
            }
            KnownPupil &k = plan.known[knownOf.value(index)];
            if (!k.lines.contains(line))
                k.lines << line;
            // The first non-empty value stays. The home telephone and the email are shared by both
            // parents, so if the father's line gives one address and the mother's a later line
            // with another, the father's is kept.
            auto give = [](QString &field, const QString &value) {
                if (field.isEmpty())
                    field = value;
            };
            // Unlike pupils' texts, guardians' values are cut to length rather than refused: a
            // 43-character name keeps its first 40.
            give(father ? k.incoming.pere : k.incoming.mere, name.left(40));
            give(father ? k.incoming.telpere : k.incoming.telmere, portable.left(25));
            give(k.incoming.teldom, home.left(25));
            give(k.incoming.email, mail.left(50));
        }
    }
    // What each pupil is given, against what the register holds.
    const QList<QPair<QString, QString store::Pupil::*>> fields = {
        {QStringLiteral("Père"), &store::Pupil::pere},       {QStringLiteral("Mère"), &store::Pupil::mere},
        {QStringLiteral("téldom"), &store::Pupil::teldom},   {QStringLiteral("télpère"), &store::Pupil::telpere},
        {QStringLiteral("télmère"), &store::Pupil::telmere}, {QStringLiteral("email"), &store::Pupil::email},
    };
    for (KnownPupil &k : plan.known) {
        for (const auto &[field, member] : fields) {
            // A field still empty was given by no line, so the register's value is put back.
            // Without this, the clearing done while gathering would leave `incoming` looking as if
            // the file wanted these fields emptied.
            if ((k.incoming.*member).isEmpty()) {
                k.incoming.*member = k.existing.*member;
                continue;
            }
            k.given << field;
            if (k.incoming.*member != k.existing.*member) {
                k.differing << field;
                if ((k.existing.*member).isEmpty())
                    k.emptyFilled << field;
            }
        }
    }
}

// A one-character code that no row of the table uses yet; empty when all are taken.
QString freeCode(QSet<QString> &used)
{
    static const QString candidates = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz");
    for (const QChar c : candidates)
        if (!used.contains(QString(c).toUpper()) && !used.contains(QString(c))) {
            // Taking the code marks it as used at once, so the next call in the same import gives
            // another one without reading the table again.
            used.insert(QString(c));
            return QString(c);
        }
    return {};
}

QSet<QString> codesOf(const store::Connection &c, const QString &table, const QString &field)
{
    QSet<QString> used;
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(store::quoted(field), store::quoted(table)));
    while (q.next())
        used.insert(q.value(0).toString());
    return used;
}

store::StoreError engineFailure(const store::Connection &c, sqlite3 *db, int rc)
{
    // The low byte is the primary result code, the higher bits adding detail.
    // SQLITE_BUSY_SNAPSHOT, for example, is 517, and 517 & 0xff is 5, SQLITE_BUSY, so it is
    // reported as a database in use rather than as a plain failure.
    const int primary = rc & 0xff;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    return store::StoreError(busy ? store::StoreError::InUse : store::StoreError::Failed, c.path(),
                             QString::fromUtf8(sqlite3_errmsg(db)));
}

// The new pupils, through one statement prepared once.
void insertPupils(const store::Connection &c, const QList<store::Pupil> &pupils)
{
    sqlite3 *db = store::nativeHandle(c.db());
    if (!db)
        throw store::StoreError(store::StoreError::Failed, c.path(), QStringLiteral("connexion fermée"));
    QStringList names, marks;
    for (int s = 0; s < slots().size(); ++s) {
        names << store::quoted(fieldOf(s).name);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(store::quoted(store::t::Eleves), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr); rc != SQLITE_OK)
        throw engineFailure(c, db, rc);
    // Finalizes the statement on every way out, including the throw on a failed step. The error's
    // message is read before the stack unwinds, thus before finalizing.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    QByteArray buffer;
    for (const store::Pupil &p : pupils) {
        for (int s = 0; s < slots().size(); ++s) {
            const FieldSlot &slot = slots()[s];
            if (slot.text) {
                const QString &t = p.*slot.text;
                // Empty texts and invalid dates are stored as NULL rather than as an empty string.
                // Each parameter is bound again for every pupil, so no value of the previous one
                // lingers.
                if (t.isEmpty()) {
                    sqlite3_bind_null(st, s + 1);
                } else {
                    buffer = t.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because
                    // `buffer` is overwritten by the next field, before the statement is run.
                    sqlite3_bind_text(st, s + 1, buffer.constData(), int(buffer.size()), SQLITE_TRANSIENT);
                }
            } else {
                const QDate &d = p.*slot.date;
                if (!d.isValid()) {
                    sqlite3_bind_null(st, s + 1);
                } else {
                    buffer = d.toString(Qt::ISODate).toUtf8();
                    sqlite3_bind_text(st, s + 1, buffer.constData(), int(buffer.size()), SQLITE_TRANSIENT);
                }
            }
        }
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE)
            throw engineFailure(c, db, rc);
        // The statement must be reset before the next pupil's values can be bound to it.
        sqlite3_reset(st);
    }
}

} // namespace

// The pattern fixes the order of the parts and QDate then checks the calendar: "31/02/2015"
// matches but is no real day, so nullopt is returned. The ISO form accepts a time after the date
// and drops it, so "2015-03-04T00:00:00" gives 4 March 2015. An empty text gives nullopt too, so
// callers test for blank cells first.
std::optional<QDate> parseImportDate(const QString &text)
{
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    const QString t = text.trimmed();
    QDate d;
    if (const auto m = dmy.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m2 = iso.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The bars keep the parts from running together. An unknown birth date leaves the last part empty,
// so a pupil without a date does not match the same name with one.
QString identityKey(const QString &noms, const QString &prenoms, const QDate &nele)
{
    return fold(noms) + QLatin1Char('|') + fold(prenoms) + QLatin1Char('|') + (nele.isValid() ? nele.toString(Qt::ISODate) : QString());
}

RegisterState readRegisterState(const store::Connection &c)
{
    RegisterState s;
    s.pupils = store::readPupilsSorted(c, QStringLiteral("1"), {}).toList();
    s.classes = store::readClasses(c);
    s.towns = store::readTowns(c);
    return s;
}

// Works on values already read and writes nothing, so the plan can be shown and adjusted, for
// instance by filling `mapTo`, before `writeImport` is called.
ImportPlan planImport(const SheetTable &table, const Matching &matching, const RegisterState &state)
{
    ImportPlan plan;
    plan.kind = matching.kind;
    plan.lines = int(table.rows.size());
    if (matching.kind == FileKind::Pupils)
        planPupils(table, matching, state, plan);
    else
        planGuardians(table, matching, state, plan);
    std::sort(plan.refused.begin(), plan.refused.end(), [](const RefusedLine &a, const RefusedLine &b) { return a.line < b.line; });
    return plan;
}

// Numbering starts at 2 and goes up until a free name is found, so a second import on the same day
// keeps the first one's copy.
QString safetyCopyName(const QString &programFolder, const QDate &today)
{
    const QString stem = QStringLiteral("Avant import ") + today.toString(QStringLiteral("dd-MM-yy"));
    QString name = stem + QStringLiteral(".mdb");
    for (int n = 2; nameTaken(inFolder(programFolder, QStringLiteral("Database/") + name)); ++n)
        name = stem + QStringLiteral(" (%1).mdb").arg(n);
    return name;
}

// Creates classes and towns, then inserts the new pupils, then updates the known ones as the
// policy allows, all in one transaction. It makes no safety copy; that is done by `writeImport`.
ImportResult writePlan(store::Connection &c, const ImportPlan &plan, const ImportChoices &choices)
{
    ImportResult result;
    c.transaction([&] {
        // Classes: mapped by the user, created, or left as the pupils name them.
        QHash<QString, QString> classOf; // folded name in the file → class written
        QSet<QString> classCodes = codesOf(c, store::t::Classes, QStringLiteral("Code_Classe"));
        for (const NewClass &nc : plan.newClasses) {
            if (!nc.mapTo.isEmpty()) {
                classOf.insert(fold(nc.name), nc.mapTo);
            } else if (choices.createClasses) {
                c.exec(QStringLiteral("INSERT INTO Classes (Code_Classe, Nom_Classe, SIGLE_Classe) VALUES (?, ?, ?)"),
                       {freeCode(classCodes), nc.name, nc.sigle.left(4)});
                ++result.classesCreated;
            }
        }
        if (choices.createTowns) {
            QSet<QString> townCodes = codesOf(c, store::t::Villes, QStringLiteral("Code_Ville"));
            for (const NewTown &t : plan.newTowns) {
                c.exec(QStringLiteral("INSERT INTO Villes (Code_Ville, Code_Postal, Nom_Ville, SIGLE_ville) VALUES (?, ?, ?, ?)"),
                       {freeCode(townCodes), t.codePostal, t.name.left(40), t.name.left(10).toUpper()});
                ++result.townsCreated;
            }
        }
        // Takes the pupil by value so that the plan stays unchanged. The name is folded because
        // the plan holds one entry for all the spellings of a class, while each pupil keeps its
        // own; a class with no mapping is returned as it was.
        auto mapped = [&classOf](store::Pupil p) {
            if (!classOf.isEmpty() && !p.classe.isEmpty())
                p.classe = classOf.value(fold(p.classe), p.classe);
            return p;
        };
        QList<store::Pupil> added;
        added.reserve(plan.added.size());
        for (const NewPupil &n : plan.added)
            added << mapped(n.pupil);
        insertPupils(c, added);
        result.added = int(added.size());

        // Counted before the policy is looked at, so the report gives the number of known pupils
        // even when none of them is to be changed.
        result.alreadyPresent = int(plan.known.size());
        // Leaves only the transaction's body, not `writePlan`: the pupils added above are kept and
        // the result is still returned.
        if (choices.policy == Policy::AddNew)
            return;
        for (const KnownPupil &k : plan.known) {
            // `emptyFilled` is a part of `differing`, so overwriting also fills the empty fields.
            // A field whose value is the same on both sides is in neither list, and a pupil with
            // nothing to change is not counted as updated.
            const QStringList &fields = choices.policy == Policy::Overwrite ? k.differing : k.emptyFilled;
            if (fields.isEmpty())
                continue;
            const store::Pupil incoming = mapped(k.incoming);
            QStringList sets;
            QVariantList values;
            // The assignments and their values are gathered in the same pass so that each "?"
            // meets its own value; the record number goes last, for the WHERE clause.
            for (int s = 0; s < slots().size(); ++s) {
                const QString &name = fieldOf(s).name;
                if (!fields.contains(name))
                    continue;
                const FieldSlot &slot = slots()[s];
                sets << store::quoted(name) + QStringLiteral(" = ?");
                values << (slot.text ? QVariant(incoming.*slot.text) : store::dateToStored(incoming.*slot.date));
            }
            values << k.existing.id;
            c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(store::quoted(store::t::Eleves), sets.join(QStringLiteral(", "))),
                   values);
            ++result.updated;
        }
    });
    return result;
}

ImportResult writeImport(const QString &programFolder, const ImportPlan &plan, const ImportChoices &choices,
                         const QDate &today)
{
    // Nothing to write: no copy either.
    bool writes = !plan.added.isEmpty() || (choices.createTowns && !plan.newTowns.isEmpty());
    // These tests mirror the conditions `writePlan` acts on. If a new kind of write is added
    // there, it must be counted here as well, or an import consisting only of that would be
    // skipped.
    for (const NewClass &nc : plan.newClasses)
        writes = writes || (nc.mapTo.isEmpty() && choices.createClasses);
    for (const KnownPupil &k : plan.known)
        writes = writes || (choices.policy == Policy::Overwrite && !k.differing.isEmpty())
                 || (choices.policy == Policy::FillEmpty && !k.emptyFilled.isEmpty());
    // The result's `copy` stays empty here, and `reportLines` relies on that to leave out the
    // lines about the safety copy.
    if (!writes) {
        ImportResult result;
        result.alreadyPresent = int(plan.known.size());
        return result;
    }
    const QString name = safetyCopyName(programFolder, today);
    const QString copy = inFolder(programFolder, QStringLiteral("Database/") + name);
    QDir(programFolder).mkpath(QStringLiteral("Database"));
    // The copy is made before the connection is opened for writing, so a failure here stops the
    // import with the register untouched, as the message says.
    if (const FileFailure failure = store::copyDatabaseFile(databasePath(programFolder), copy))
        throw ImportError(QStringList({QStringLiteral("La copie de sauvegarde de la base n'a pas pu être faite :"),
                                     QStringLiteral("   ") + copy, QStringLiteral("Cause : ") + *failure + QLatin1Char('.'),
                                     QString(), QStringLiteral("Rien n'a été importé.")}).join(QLatin1Char('\n')));
    store::Connection c(databasePath(programFolder));
    ImportResult result = writePlan(c, plan, choices);
    result.copy = copy;
    return result;
}

QStringList summaryLines(const ImportPlan &plan)
{
    QStringList lines;
    lines << QStringLiteral("Lignes lues dans le fichier :") + PlainNumber(plan.lines);
    if (plan.kind == FileKind::Pupils) {
        lines << QStringLiteral("Nouveaux élèves à ajouter :") + PlainNumber(plan.added.size());
        int differing = 0;
        // Counts pupils having at least one differing field, not the fields themselves.
        for (const KnownPupil &k : plan.known)
            differing += k.differing.isEmpty() ? 0 : 1;
        lines << QStringLiteral("Elèves déjà dans le registre :") + PlainNumber(plan.known.size())
                     + QStringLiteral(" (dont") + PlainNumber(differing) + QStringLiteral(" avec des différences)");
    } else {
        lines << QStringLiteral("Elèves du registre concernés :") + PlainNumber(plan.known.size());
    }
    lines << QStringLiteral("Lignes refusées :") + PlainNumber(plan.refused.size());
    for (const RefusedLine &r : plan.refused)
        lines << QStringLiteral("   ligne ") + QString::number(r.line) + QStringLiteral(" : ") + r.reason;
    if (!plan.newClasses.isEmpty()) {
        lines << QStringLiteral("Classes absentes du registre :") + PlainNumber(plan.newClasses.size());
        // The abbreviation is cut to four characters as `writePlan` does, so the user sees what
        // would be stored.
        for (const NewClass &c : plan.newClasses)
            lines << QStringLiteral("   ") + c.name + QStringLiteral(" (") + c.sigle.left(4) + QStringLiteral(")");
    }
    if (!plan.newTowns.isEmpty()) {
        lines << QStringLiteral("Communes absentes du registre :") + PlainNumber(plan.newTowns.size());
        for (const NewTown &t : plan.newTowns)
            lines << QStringLiteral("   ") + t.codePostal + QLatin1Char(' ') + t.name;
    }
    return lines;
}

QStringList reportLines(const ImportResult &result)
{
    QStringList lines{QStringLiteral("Elèves ajoutés :") + PlainNumber(result.added),
                      QStringLiteral("Elèves déjà présents :") + PlainNumber(result.alreadyPresent),
                      QStringLiteral("Fiches complétées ou mises à jour :") + PlainNumber(result.updated),
                      QStringLiteral("Classes créées :") + PlainNumber(result.classesCreated),
                      QStringLiteral("Communes créées :") + PlainNumber(result.townsCreated)};
    if (!result.copy.isEmpty())
        lines << QString() << QStringLiteral("Copie de la base avant l'import :") << QStringLiteral("   ") + result.copy;
    return lines;
}

} // namespace tivolan::formats
