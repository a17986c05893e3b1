/*
 * Reads the levels out of class names, derives each pupil's destination from them and his year of
 * birth, and carries the result out in the database. The destinations are gathered in a plan,
 * which can be proposed again as long as it has not been run; counting and running both take the
 * plan as it stands. The run asks its questions first, then copies the database file, and then
 * opens the transaction that moves pupils, archives leavers and records the year. Classes are
 * matched by their folded key, so two spellings that fold alike count as one class.
 */
#include "promotion.h"

#include "common/paths.h"
#include "common/text.h"
#include "store/archive.h"
#include "store/collation.h"
#include "store/connection.h"
#include "store/database_copy.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace tivolan::maintenance {

namespace {

// Small letters without accents, blanks simplified.
QString plain(const QString &text)
{
    // KD form splits "é" into "e" and a combining mark, which the loop drops. The patterns of
    // classLevels are written without accents and match nothing accented without this step.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    // Runs of blanks become one, because the patterns expect a single blank between words: "Cours
    // Moyen 2" becomes "cours moyen 2".
    return out.toCaseFolded().simplified();
}

QString classKey(const QString &name) { return store::foldKey(name); }

} // namespace

QString levelName(int level)
{
    // The position in this list is the value of Level, so the two must keep the same order: "CP"
    // is at 4.
    static const QStringList names{QStringLiteral("TPS"), QStringLiteral("PS"),  QStringLiteral("MS"),
                                   QStringLiteral("GS"),  QStringLiteral("CP"),  QStringLiteral("CE1"),
                                   QStringLiteral("CE2"), QStringLiteral("CM1"), QStringLiteral("CM2")};
    // A number outside the list gives a null text instead of reading past the end.
    return level >= 0 && level < names.size() ? names[level] : QString();
}

ClassLevels classLevels(const QString &className)
{
    // This working copy is consumed below: each level found is blanked out, and what remains at
    // the end is the rest of the name.
    QString folded = plain(className);
    // CLIN, UPE2A, ULIS and special classes keep their pupils, whatever else their name says.
    static const QRegularExpression stays(
        QStringLiteral("\\b(clin|upe2a|ulis|clis|segpa|specialisee?|specialise|ime)\\b"));
    // Levels and rest both come back empty, which proposedDestination takes as "stays in his
    // class".
    if (stays.match(folded).hasMatch())
        return {};
    // Long forms first, so that "toute petite section" is not read as "petite section".
    static const QList<QPair<QRegularExpression, int>> forms = [] {
        // The bytes are copied into a QString at once, so the temporary made by toUtf8() in the
        // list below need not outlive its own expression.
        const auto re = [](const char *p) { return QRegularExpression(QString::fromUtf8(p)); };
        // The short "1" may stand before "1ere": on "cours moyen 1ere" the closing \b fails after
        // "1", and the expression goes on to the longer forms.
        const char *first = "(1|1re|1ere|premiere annee|un)";
        const char *second = "(2|2e|2eme|deuxieme annee|deux)";
        // A pair of this list is a written form and its level. Several forms may give the same
        // level, as "cours elementaire 1" and "ce1" do.
        return QList<QPair<QRegularExpression, int>>{
            {re("\\btoute petite section\\b|\\btps\\b"), TPS},
            {re("\\bcours preparatoire\\b|\\bcp\\b"), CP},
            {re(QStringLiteral("\\bcours elementaire %1\\b").arg(QLatin1String(first)).toUtf8().constData()), CE1},
            {re(QStringLiteral("\\bcours elementaire %1\\b").arg(QLatin1String(second)).toUtf8().constData()), CE2},
            {re(QStringLiteral("\\bcours moyen %1\\b").arg(QLatin1String(first)).toUtf8().constData()), CM1},
            {re(QStringLiteral("\\bcours moyen %1\\b").arg(QLatin1String(second)).toUtf8().constData()), CM2},
            {re("\\bpetite section\\b|\\bpetits\\b|\\bps\\b"), PS},
            {re("\\bmoyenne section\\b|\\bmoyennes?\\b|\\bms\\b"), MS},
            {re("\\bgrande section\\b|\\bgrands\\b|\\bgs\\b"), GS},
            {re("\\bce1\\b"), CE1}, {re("\\bce2\\b"), CE2}, {re("\\bcm1\\b"), CM1}, {re("\\bcm2\\b"), CM2},
        };
    }();
    ClassLevels out;
    for (const auto &[form, level] : forms) {
        // The search starts again from the beginning after each replacement. It ends because a
        // match of at least two characters is replaced by one blank, so the text gets shorter each
        // time.
        for (auto m = form.match(folded); m.hasMatch(); m = form.match(folded)) {
            // A level written twice, as in "CP 1 / CP 2", is kept once.
            if (!out.levels.contains(level))
                out.levels << level;
            // A blank, not an empty text, keeps the words on both sides apart, so that later forms
            // still find their word boundaries.
            folded.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "));
        }
    }
    // Levels are found in the order of the forms, not of the school: "GS-CP" gives 4 then 3. The
    // callers rely on first() being the lowest and last() the highest.
    std::sort(out.levels.begin(), out.levels.end());
    // What is left once the levels and their separators are taken out: "a" of "CP A".
    static const QRegularExpression separators(QStringLiteral("[-/+&,_.]|\\bet\\b|\\bsection\\b|\\bclasse\\b"));
    // For "CE1-CE2 B" the loop leaves a dash and "b"; the dash becomes a blank and simplified()
    // gives "b".
    out.rest = QString(folded).replace(separators, QStringLiteral(" ")).simplified();
    return out;
}

// September opens the new year: 31 August 2027 gives 2026, 1 September 2027 gives 2027.
int endingSchoolYear(const QDate &today) { return today.month() >= 9 ? today.year() : today.year() - 1; }

QString schoolYearText(int firstYear) { return QStringLiteral("%1-%2").arg(firstYear).arg(firstYear + 1); }

QDate endOfSchoolYear(int firstYear) { return QDate(firstYear + 1, 8, 31); }

Destination proposedDestination(const QString &from, const QDate &nele, int firstYear, const QStringList &classes)
{
    // Staying is expressed by returning `from` itself, spelling included.
    if (from.trimmed().isEmpty())
        return {from, false};
    const ClassLevels here = classLevels(from);
    if (here.levels.isEmpty())
        return {from, false};
    // The pupil's level: the class's, or in a class of several levels the
    // one of his age (the nearest of them).
    int level = here.levels.first();
    // Without a valid date of birth the pupil counts in the lowest level of his class.
    if (here.levels.size() > 1 && nele.isValid()) {
        // The level usual for a year of birth: in 2026-2027 a child born in 2020 gives 2026 - 2 -
        // 2020 = 4, CP. The number may fall outside 0 to 8, which does no harm since it only
        // serves to measure distances.
        const int ofAge = firstYear - 2 - nele.year();
        level = *std::min_element(here.levels.begin(), here.levels.end(), [&](int a, int b) {
            // A tie goes to the lower level: in a class of CP and CE2 (4 and 6), an age level of 5
            // is at distance 1 from both and gives CP.
            return std::abs(a - ofAge) < std::abs(b - ofAge) || (std::abs(a - ofAge) == std::abs(b - ofAge) && a < b);
        });
    }
    // Stays at -1 when no class of the list names a level, and everyone would then be found
    // leaving. The list must therefore contain the pupil's own class; promotionPlan sees to it by
    // adding the classes held by pupils.
    int highest = -1;
    QList<QPair<QString, ClassLevels>> all;
    for (const QString &c : classes) {
        all << qMakePair(c, classLevels(c));
        if (!all.last().second.levels.isEmpty())
            highest = std::max(highest, all.last().second.levels.last());
    }
    // The top is that of this school: where the last class is GS, a GS pupil leaves (3 >= 3). The
    // CM2 test comes on top of it, so that next stays within the known levels.
    if (level >= highest || level == CM2)
        return {QString(), true};
    const int next = level + 1;
    // Goes through the classes twice, first asking for the same rest of name, then without that
    // condition. From "CP A", "CE1 A" is taken even when "CE1 B" is listed before it; with no "CE1
    // A", the first CE1 class is. The order of `classes` therefore settles what remains equal.
    const auto pick = [&](auto accept) -> std::optional<QString> {
        for (const bool sameRest : {true, false})
            for (const auto &[name, levels] : all)
                if (accept(name, levels) && (!sameRest || levels.rest == here.rest))
                    return name;
        return std::nullopt;
    };
    // Equality with a list of one level leaves out the classes of several levels, which are tried
    // further down.
    if (auto c = pick([&](const QString &, const ClassLevels &l) { return l.levels == QList<int>{next}; }))
        return {*c, false};
    // In "CP-CE1" a CP pupil stays for his CE1 year, but only because no class of CE1 alone was
    // found just above.
    if (here.levels.contains(next))
        return {from, false};
    // A class that begins at the next level goes before one that ends there: for CE1, "CE1-CE2" is
    // preferred to "CP-CE1".
    if (auto c = pick([&](const QString &, const ClassLevels &l) { return !l.levels.isEmpty() && l.levels.first() == next; }))
        return {*c, false};
    if (auto c = pick([&](const QString &, const ClassLevels &l) { return l.levels.contains(next); }))
        return {*c, false};
    // The next level is missing although a higher one exists: with CP and CE2 as the only classes,
    // a CP pupil stays in CP.
    return {from, false};
}

QString proposedNextClass(const QString &className, const QStringList &classes)
{
    const ClassLevels here = classLevels(className);
    // A pupil of the class's first level, born in the year of that level.
    const int firstYear = 2000;
    // This is the age formula of proposedDestination turned round: for CP, 2000 - 2 - 4 = 1994,
    // and there 2000 - 2 - 1994 gives 4 again. The year cancels out, so its value does not matter
    // as long as both use the same one.
    const QDate born = here.levels.isEmpty() ? QDate() : QDate(firstYear - 2 - here.levels.first(), 6, 1);
    const Destination d = proposedDestination(className, born, firstYear, classes);
    return d.leaves ? QString() : d.to;
}

PromotionPlan promotionPlan(const QString &folder, const QDate &today)
{
    const store::Connection c(databasePath(folder));
    PromotionPlan plan;
    plan.firstYear = endingSchoolYear(today);
    plan.removedOn = endOfSchoolYear(plan.firstYear);
    QHash<QString, int> index; // class by collation key
    // The first spelling met is the one kept; a later name with the same key adds nothing.
    const auto addClass = [&](const QString &name) {
        const QString key = classKey(name);
        if (name.trimmed().isEmpty() || index.contains(key))
            return;
        index.insert(key, int(plan.classes.size()));
        plan.classes << name;
    };
    // The table comes first, so its order rules the plan and the classes known from pupils alone
    // come after it.
    for (const store::ClassRow &row : store::readClasses(c))
        addClass(row.nom);
    QList<QPair<int, PromotionPupil>> pupils;
    // The columns are read by position below. The order by name matters too, since the stable sort
    // further down keeps it inside each class.
    QSqlQuery q = c.exec(QStringLiteral("SELECT ID, NOMS, \"Prénoms\", \"néle\", Classe FROM %1 ORDER BY NOMS COLLATE %2, "
                                        "\"Prénoms\" COLLATE %2, ID")
                             .arg(store::quoted(store::t::Eleves), store::kCollation));
    while (q.next()) {
        PromotionPupil p;
        p.id = q.value(0).toInt();
        p.noms = q.value(1).toString();
        p.prenoms = q.value(2).toString();
        p.nele = store::dateFromStored(q.value(3));
        p.from = q.value(4).toString();
        // Must come before the rank is looked up: a key missing from the index would give 0, the
        // rank of the first class.
        addClass(p.from);
        // The large rank sends pupils without a class to the end of the list.
        const int rank = p.from.trimmed().isEmpty() ? int(1e9) : index.value(classKey(p.from));
        pupils << qMakePair(rank, p);
    }
    // Ranks alone are compared; stability preserves the order by name that the query gave.
    std::stable_sort(pupils.begin(), pupils.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[rank, p] : pupils)
        plan.pupils << p;
    // Proposals wait until the last row is read, because a class held by the last pupil can still
    // be a destination or raise the highest level.
    proposeAll(plan);
    return plan;
}

// Overwrites `to` and `leaves` of every pupil, choices already made included. It reads
// plan.firstYear but leaves plan.removedOn alone, so a caller that changes the year must set that
// date itself.
void proposeAll(PromotionPlan &plan)
{
    QHash<QString, Destination> byClassAndYear; // most pupils of a class share their proposal
    for (PromotionPupil &p : plan.pupils) {
        // Within one plan a destination depends on the class and the year of birth alone, so these
        // two make the key. Year 0 stands for an invalid date.
        const QString key = classKey(p.from) + QLatin1Char('|') + QString::number(p.nele.isValid() ? p.nele.year() : 0);
        auto it = byClassAndYear.constFind(key);
        if (it == byClassAndYear.cend())
            it = byClassAndYear.insert(key, proposedDestination(p.from, p.nele, plan.firstYear, plan.classes));
        p.to = it->to;
        p.leaves = it->leaves;
    }
}

QList<QPair<QString, int>> resultingNumbers(const PromotionPlan &plan)
{
    QList<QPair<QString, int>> out;
    QHash<QString, int> index;
    for (const QString &c : plan.classes) {
        // Each class starts with a row at zero, so a class that nobody will attend still shows.
        index.insert(classKey(c), int(out.size()));
        out << qMakePair(c, 0);
    }
    int leaving = 0, without = 0;
    for (const PromotionPupil &p : plan.pupils) {
        // Tested before the destination, since `to` means nothing for a pupil who leaves.
        if (p.leaves) {
            ++leaving;
        } else if (p.to.trimmed().isEmpty()) {
            ++without;
        } else {
            const QString key = classKey(p.to);
            // A destination that is not among the classes of the plan gets its own row, in the
            // order of first use.
            if (!index.contains(key)) {
                index.insert(key, int(out.size()));
                out << qMakePair(p.to, 0);
            }
            ++out[index.value(key)].second;
        }
    }
    if (without > 0)
        out << qMakePair(kNoClass, without);
    // Added even when nobody leaves, so the last row can be relied on to hold this number.
    out << qMakePair(QString(), leaving);
    return out;
}

QString promotionCopyName(int firstYear) { return QStringLiteral("Avant passage %1.mdb").arg(schoolYearText(firstYear)); }

PromotionOutcome runPromotion(Dialogs &dialogs, const Clock &clock, const QString &folder, const PromotionPlan &plan)
{
    PromotionOutcome outcome;
    const QString title = QStringLiteral("Passage de fin d'année");
    const QString year = schoolYearText(plan.firstYear);
    // These counts come from the plan and serve the question; the closing message uses those of
    // the outcome, taken from the rows really changed.
    int moving = 0, leaving = 0;
    for (const PromotionPupil &p : plan.pupils) {
        if (p.leaves)
            ++leaving;
        else if (classKey(p.to) != classKey(p.from))
            ++moving;
    }
    // A second promotion of the same year would move every pupil once more.
    try {
        const store::Connection c(databasePath(folder));
        // The texts compare like the years because both begin with a year of four digits:
        // "2027-2028" >= "2026-2027". A later promotion thus brings up the question as well.
        if (const auto last = store::lastPromotion(c); last && last->schoolYear >= year) {
            if (dialogs.ask(title,
                            joinLines({QStringLiteral("Attention: le passage de fin d'année scolaire ") + last->schoolYear,
                                       QStringLiteral("a déjà été fait")
                                           + (last->doneOn.isValid()
                                                  ? QStringLiteral(" le ") + last->doneOn.toString(QStringLiteral("dd/MM/yyyy"))
                                                  : QString())
                                           + QLatin1Char('.'),
                                       QString(), QStringLiteral("Le refaire changerait encore une fois de classe"),
                                       QStringLiteral("les élèves déjà passés."), QString(),
                                       QStringLiteral("Voulez-vous vraiment faire le passage de l'année ") + year
                                           + QStringLiteral(" ?")}),
                            Buttons::YesNo, Icon::Critical)
                != Answer::Yes)
                return outcome;
        }
    } catch (const store::StoreError &e) {
        // When the record of past promotions cannot be read, the run stops here, before any copy
        // or change.
        dialogs.inform(title, store::describe(e), Icon::Critical);
        return outcome;
    }
    // A copy left by an earlier promotion of the same year is never
    // overwritten: it may be the only state before the first one.
    QString copyName = promotionCopyName(plan.firstYear);
    // chopped(4) takes off ".mdb" so that the number goes before it: "Avant passage 2026-2027
    // (2).mdb", then " (3)".
    for (int n = 2; QFileInfo::exists(inFolder(folder, QStringLiteral("Database/") + copyName)); ++n)
        copyName = promotionCopyName(plan.firstYear).chopped(4) + QStringLiteral(" (%1).mdb").arg(n);
    if (dialogs.ask(title,
                    joinLines({QStringLiteral("Confirmez-vous le passage de fin d'année scolaire ") + year + QStringLiteral(" ?"),
                               QString(), PlainNumber(moving).trimmed() + QStringLiteral(" élève(s) changeront de classe,"),
                               PlainNumber(leaving).trimmed() + QStringLiteral(" élève(s) quitteront l'école (radiés le ")
                                   + plan.removedOn.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")."),
                               QString(), QStringLiteral("La base de données sera d'abord sauvegardée sous"),
                               QStringLiteral("Database/") + copyName}),
                    Buttons::YesNo, Icon::Question)
        != Answer::Yes)
        return outcome;

    const QString copy = inFolder(folder, QStringLiteral("Database/") + copyName);
    QDir(folder).mkpath(QStringLiteral("Database"));
    // A FileFailure tests true when it holds a reason, so this is the failing branch. No pupil may
    // be moved without the copy.
    if (const FileFailure failure = store::copyDatabaseFile(databasePath(folder), copy)) {
        dialogs.inform(title,
                       joinLines({QStringLiteral("La copie de sauvegarde n'a pas pu être faite:"), QStringLiteral("   ") + copy,
                                  QStringLiteral("Cause: ") + *failure + QLatin1Char('.'), QString(),
                                  QStringLiteral("Aucun élève n'a changé de classe.")}),
                       Icon::Critical);
        return outcome;
    }
    // Set before the transaction, so the caller knows of the copy even when the transaction fails.
    outcome.copy = copy;
    try {
        store::Connection c(databasePath(folder));
        // The record of the promotion belongs to the same transaction as the moves, so neither is
        // kept without the other.
        c.transaction([&] {
            for (const PromotionPupil &p : plan.pupils) {
                if (p.leaves) {
                    if (!store::archivePupilRow(c, p.id, plan.removedOn))
                        continue; // no longer in the school
                    // Has to follow the archiving directly on the same connection: SQLite returns
                    // the key of the latest insert, and another insert in between would put a
                    // wrong key in leaverIds.
                    QSqlQuery key = c.exec(QStringLiteral("SELECT last_insert_rowid()"));
                    if (key.next())
                        outcome.leaverIds << key.value(0).toInt();
                    ++outcome.left;
                } else if (p.to != p.from) {
                    // A blank destination is stored as NULL, not as an empty text.
                    const QVariant to = p.to.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(p.to);
                    QSqlQuery u = c.exec(QStringLiteral("UPDATE %1 SET Classe = ? WHERE ID = ?").arg(store::quoted(store::t::Eleves)),
                                         {to, p.id});
                    // No row is affected when the pupil has gone since the plan was made. A mere
                    // change of spelling is written but not counted, as in the count shown in the
                    // question.
                    if (u.numRowsAffected() == 1 && classKey(p.to) != classKey(p.from))
                        ++outcome.moved;
                }
            }
            store::recordPromotion(c, {year, clock.today()});
        });
    } catch (const store::StoreError &e) {
        dialogs.inform(title,
                       joinLines({store::describe(e), QString(), QStringLiteral("Aucun élève n'a changé de classe.")}),
                       Icon::Critical);
        // The counters may have grown before the error came, so they are put back to match a
        // database left unchanged.
        outcome.moved = outcome.left = 0;
        outcome.leaverIds.clear();
        return outcome;
    }
    // Reached only once the transaction has returned without an error; every earlier return leaves
    // `done` false.
    outcome.done = true;
    dialogs.inform(title,
                   joinLines({QStringLiteral("Le passage de fin d'année scolaire ") + year + QStringLiteral(" est fait:"),
                              QString(),
                              PlainNumber(outcome.moved).trimmed() + QStringLiteral(" élève(s) ont changé de classe,"),
                              PlainNumber(outcome.left).trimmed()
                                  + QStringLiteral(" élève(s) ont quitté l'école (registre des élèves radiés)."),
                              QString(), QStringLiteral("Pour revenir en arrière, récupérez la copie"),
                              QStringLiteral("\"") + copyName + QStringLiteral("\" (menu Base de données,"),
                              QStringLiteral("Récupérer une base de données existante).")}),
                   Icon::Information);
    return outcome;
}

} // namespace tivolan::maintenance
