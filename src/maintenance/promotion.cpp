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

namespace tivolan::maintenance {

namespace {

// Level 0 to 7 (petite section to CM2) of a class name and the rest of the
// name, or level -1 when the name names none.
struct Level {
    int level = -1;
    QString rest;
};

Level levelOf(const QString &className)
{
    const QString folded = store::foldKey(className).simplified();
    static const QList<QPair<QRegularExpression, int>> forms = {
        {QRegularExpression(QStringLiteral("\\bpetite\\b|\\bps\\b")), 0},
        {QRegularExpression(QStringLiteral("\\bmoyenne\\b|\\bms\\b")), 1},
        {QRegularExpression(QStringLiteral("\\bgrande\\b|\\bgs\\b")), 2},
        {QRegularExpression(QStringLiteral("\\bcp\\b")), 3},
        {QRegularExpression(QStringLiteral("\\bce1\\b")), 4},
        {QRegularExpression(QStringLiteral("\\bce2\\b")), 5},
        {QRegularExpression(QStringLiteral("\\bcm1\\b")), 6},
        {QRegularExpression(QStringLiteral("\\bcm2\\b")), 7},
    };
    // CLIN and special classes keep their pupils, whatever else their name says.
    static const QRegularExpression stays(QStringLiteral("\\bclin\\b|\\bspecialisee?\\b|\\bulis\\b|\\bsegpa\\b"));
    if (stays.match(folded).hasMatch())
        return {};
    for (const auto &[form, level] : forms) {
        const auto m = form.match(folded);
        if (m.hasMatch())
            return {level, QString(folded).remove(m.capturedStart(), m.capturedLength()).simplified()};
    }
    return {};
}

QString schoolYear(const QDate &today)
{
    const int first = today.month() >= 8 ? today.year() : today.year() - 1;
    return QStringLiteral("%1-%2").arg(first).arg(first + 1);
}

} // namespace

QString proposedNextClass(const QString &className, const QStringList &classes)
{
    const Level here = levelOf(className);
    if (here.level < 0)
        return className;
    if (here.level == 7)
        return QString();
    QStringList candidates;
    for (const QString &c : classes)
        if (levelOf(c).level == here.level + 1)
            candidates << c;
    for (const QString &c : candidates)
        if (levelOf(c).rest == here.rest)
            return c;
    return candidates.isEmpty() ? className : candidates.first();
}

QList<ClassMove> promotionPlan(const QString &folder)
{
    const store::Connection c(databasePath(folder));
    QStringList names;
    for (const store::ClassRow &row : store::readClasses(c))
        if (!row.nom.isEmpty() && !names.contains(row.nom))
            names << row.nom;
    QList<ClassMove> plan;
    QHash<QString, int> index; // by collation key
    for (const QString &n : names) {
        if (index.contains(store::foldKey(n)))
            continue;
        index.insert(store::foldKey(n), int(plan.size()));
        plan << ClassMove{n, 0, QString()};
    }
    QSqlQuery q = c.exec(QStringLiteral("SELECT Classe, count(*) FROM %1 WHERE Classe IS NOT NULL AND Classe <> '' "
                                        "GROUP BY Classe COLLATE %2")
                             .arg(store::quoted(store::t::Eleves), store::kCollation));
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString key = store::foldKey(name);
        if (!index.contains(key)) {
            index.insert(key, int(plan.size()));
            plan << ClassMove{name, 0, QString()};
        }
        plan[index.value(key)].pupils += q.value(1).toInt();
    }
    for (ClassMove &m : plan)
        m.to = proposedNextClass(m.from, names);
    return plan;
}

QList<QPair<QString, int>> resultingNumbers(const QList<ClassMove> &plan)
{
    QList<QPair<QString, int>> out;
    for (const ClassMove &m : plan)
        out << qMakePair(m.from, 0);
    int leaving = 0;
    for (const ClassMove &m : plan) {
        if (m.to.isEmpty()) {
            leaving += m.pupils;
            continue;
        }
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &p) { return store::foldKey(p.first) == store::foldKey(m.to); });
        if (it == out.end())
            out << qMakePair(m.to, m.pupils);
        else
            it->second += m.pupils;
    }
    out << qMakePair(QString(), leaving);
    return out;
}

QString promotionCopyName(const QDate &today)
{
    return QStringLiteral("Avant passage %1.mdb").arg(schoolYear(today));
}

PromotionOutcome runPromotion(Dialogs &dialogs, const Clock &clock, const QString &folder, const QList<ClassMove> &plan)
{
    PromotionOutcome outcome;
    const QString title = QStringLiteral("Passage de fin d'année");
    const QDate today = clock.today();
    int moving = 0, leaving = 0;
    for (const ClassMove &m : plan) {
        if (m.to.isEmpty())
            leaving += m.pupils;
        else if (m.to != m.from)
            moving += m.pupils;
    }
    // A copy left by an earlier promotion of the same year is never
    // overwritten: it may be the only state before the first one.
    QString copyName = promotionCopyName(today);
    for (int n = 2; QFileInfo::exists(inFolder(folder, QStringLiteral("Database/") + copyName)); ++n)
        copyName = promotionCopyName(today).chopped(4) + QStringLiteral(" (%1).mdb").arg(n);
    if (dialogs.ask(title,
                    joinLines({QStringLiteral("Confirmez-vous le passage de fin d'année ?"), QString(),
                               PlainNumber(moving).trimmed() + QStringLiteral(" élève(s) changeront de classe,"),
                               PlainNumber(leaving).trimmed() + QStringLiteral(" élève(s) quitteront l'école."), QString(),
                               QStringLiteral("La base de données sera d'abord sauvegardée sous"),
                               QStringLiteral("Database/") + copyName}),
                    Buttons::YesNo, Icon::Question)
        != Answer::Yes)
        return outcome;

    const QString copy = inFolder(folder, QStringLiteral("Database/") + copyName);
    QDir(folder).mkpath(QStringLiteral("Database"));
    if (const FileFailure failure = store::copyDatabaseFile(databasePath(folder), copy)) {
        dialogs.inform(title,
                       joinLines({QStringLiteral("La copie de sauvegarde n'a pas pu être faite:"), QStringLiteral("   ") + copy,
                                  QStringLiteral("Cause: ") + *failure + QLatin1Char('.'), QString(),
                                  QStringLiteral("Aucun élève n'a changé de classe.")}),
                       Icon::Critical);
        return outcome;
    }
    outcome.copy = copy;
    try {
        store::Connection c(databasePath(folder));
        c.transaction([&] {
            // Every pupil is read in his class before any is moved: a class
            // going to a class that moves on itself does not move twice.
            QList<QPair<QList<int>, const ClassMove *>> groups;
            for (const ClassMove &m : plan) {
                QList<int> ids;
                QSqlQuery q = c.exec(QStringLiteral("SELECT ID FROM %1 WHERE Classe = ? COLLATE %2")
                                         .arg(store::quoted(store::t::Eleves), store::kCollation),
                                     {m.from});
                while (q.next())
                    ids << q.value(0).toInt();
                groups << qMakePair(ids, &m);
            }
            for (const auto &[ids, m] : groups) {
                for (int id : ids) {
                    if (m->to.isEmpty()) {
                        if (!store::archivePupilRow(c, id, today))
                            throw store::StoreError(store::StoreError::Failed, c.path(), QStringLiteral("radiation"));
                        ++outcome.left;
                    } else if (m->to != m->from) {
                        c.exec(QStringLiteral("UPDATE %1 SET Classe = ? WHERE ID = ?").arg(store::quoted(store::t::Eleves)),
                               {m->to, id});
                        ++outcome.moved;
                    }
                }
            }
        });
    } catch (const store::StoreError &e) {
        dialogs.inform(title,
                       joinLines({store::describe(e), QString(), QStringLiteral("Aucun élève n'a changé de classe.")}),
                       Icon::Critical);
        outcome.moved = outcome.left = 0;
        return outcome;
    }
    outcome.done = true;
    dialogs.inform(title,
                   joinLines({QStringLiteral("Le passage de fin d'année est fait:"), QString(),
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
