#include "access_takeover.h"

#include "common/file_seam.h"
#include "common/paths.h"
#include "common/safe_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tivolan::formats {

namespace {

// The converted register waits under this name beside Mabase.mdb until it
// takes its place; it holds nothing of its own (the Access file is never
// changed), so one left by a run that was stopped is made again.
QString convertedName() { return QStringLiteral("Mabase (conversion).mdb"); }

QString databaseFolder(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.compare(QStringLiteral("Database"), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(name);
    return dir.absoluteFilePath(QStringLiteral("Database"));
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

void clearLeftover(const QString &path)
{
    if (nameTaken(path))
        if (FileFailure f = removeFile(path))
            throw AccessError(QStringLiteral("Le fichier « %1 », laissé par une conversion interrompue, "
                                             "ne peut pas être supprimé : %2.")
                                  .arg(QDir::toNativeSeparators(path), *f));
    if (nameTaken(workFileFor(path)))
        removeFile(workFileFor(path));
}

QStringList refusal(const QString &why)
{
    return {QStringLiteral("La conversion est impossible :"), why, QString(),
            QStringLiteral("Rien n'a été modifié.")};
}

AccessConversion fromReport(const AccessReport &report, const QString &newRegister)
{
    return {QStringLiteral("Registre %1 converti : %2").arg(accessKindName(report.kind), newRegister),
            accessReportLines(report), report.pupils()};
}

// Converts into the waiting name, then puts the result in the place of
// Mabase.mdb once `keep` has kept what must be kept. Returns the report.
AccessConversion convertInPlace(const QString &folder, const QString &access, AccessConverter &converter,
                                const AccessProgress &progress, const std::function<void()> &keep)
{
    const QString converted = inFolder(folder, convertedName());
    clearLeftover(converted);
    const AccessConversion result = converter.convert(access, converted, progress);
    if (!QFileInfo::exists(converted))
        throw AccessError(QStringLiteral("La conversion n'a pas produit de nouveau registre."));
    try {
        keep();
        if (FileFailure f = replaceFile(converted, databasePath(folder)))
            throw AccessError(QStringLiteral("Le nouveau registre n'a pas pu prendre la place de Mabase.mdb : %1.").arg(*f));
    } catch (...) {
        removeFile(converted);
        throw;
    }
    return result;
}

} // namespace

QString keptOriginalName(const QDate &today, int n)
{
    const QString day = today.toString(Qt::ISODate);
    return n <= 1 ? QStringLiteral("Mabase (Access, %1).mdb").arg(day) : QStringLiteral("Mabase (Access, %1) %2.mdb").arg(day).arg(n);
}

AccessConversion InProcessAccessConverter::convert(const QString &access, const QString &newRegister, const AccessProgress &progress)
{
    return fromReport(convertAccessRegister(access, newRegister, progress), newRegister);
}

ChildAccessConverter::ChildAccessConverter(QString program, std::chrono::milliseconds silence)
    : program_(std::move(program)), silence_(silence)
{
}

AccessConversion ChildAccessConverter::convert(const QString &access, const QString &newRegister, const AccessProgress &progress)
{
    QProcess child;
    child.setProgram(program_);
    child.setArguments({QStringLiteral("--convertir-access"), access, newRegister, QStringLiteral("--progression")});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Whatever the child leaves behind when it is stopped goes with it; a
    // file that was there before (the child refuses to write over it) stays.
    const bool workExisted = QFileInfo::exists(workFileFor(newRegister));
    const bool existed = QFileInfo::exists(newRegister);
    const auto stopped = [&](const QString &why) -> AccessConversion {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
        if (!workExisted)
            removeFile(workFileFor(newRegister));
        if (!existed && QFileInfo::exists(newRegister))
            removeFile(newRegister);
        if (why.isEmpty())
            throw AccessCancelled();
        throw AccessError(why);
    };
    child.start();
    if (!child.waitForStarted(10000))
        throw AccessError(QStringLiteral("Le programme de conversion n'a pas pu être lancé (%1).").arg(program_));

    QElapsedTimer quiet;
    quiet.start();
    QByteArray pending;
    QStringList lines;
    const auto readLines = [&]() -> bool {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("progression "))) {
                quiet.restart();
                const QStringList parts = line.split(QLatin1Char(' '));
                if (progress && !progress(parts.value(1).toLongLong(), parts.value(2).toLongLong()))
                    return false;
            } else {
                lines << line;
            }
        }
        return true;
    };
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(50);
        if (!readLines())
            return stopped({});
        // Keeps the windows answering (and Cancel heard) while the child works.
        if (progress && !progress(-1, -1))
            return stopped({});
        if (quiet.elapsed() > silence_.count())
            return stopped(QStringLiteral("La lecture du fichier ne progresse plus : il est sans doute endommagé. "
                                          "Elle a été arrêtée."));
    }
    child.waitForFinished(-1);
    pending += child.readAllStandardOutput();
    pending += '\n';
    readLines();
    if (child.exitStatus() == QProcess::CrashExit)
        return stopped(QStringLiteral("La lecture du fichier a échoué brutalement : il est sans doute endommagé."));
    if (child.exitCode() != 0) {
        const QStringList err = QString::fromUtf8(child.readAllStandardError()).split(QLatin1Char('\n'));
        QString why = QStringLiteral("La conversion a échoué.");
        // The command line's refusal: "Conversion impossible de « ANCIEN » : why".
        const QString prefix = QStringLiteral("Conversion impossible de « %1 » : ").arg(access);
        for (const QString &l : err)
            if (l.startsWith(prefix))
                why = l.mid(prefix.size());
        return stopped(why);
    }
    AccessConversion result;
    for (const QString &l : std::as_const(lines)) {
        if (l.isEmpty())
            continue;
        if (l.startsWith(QLatin1String("Registre "))) {
            result.heading = l;
            continue;
        }
        result.lines << l;
        if (l.startsWith(QStringLiteral("Elèves : ")))
            result.pupils = l.section(QLatin1Char(' '), -2, -2).toLongLong();
    }
    return result;
}

TakeoverOutcome offerAccessConversionAtStartup(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                               AccessConverter &converter, const AccessProgress &progress)
{
    TakeoverOutcome outcome;
    const QString register_ = databasePath(folder);
    const AccessKind kind = accessKindOf(register_);
    if (kind == AccessKind::NotAccess)
        return outcome;
    const QString kept = keptOriginalName(clock.today());
    const Answer answer = dialogs.ask(
        kAccessTitle,
        joinLines({QStringLiteral("Le fichier Mabase.mdb de ce dossier est le registre de"),
                   QStringLiteral("l'ancien logiciel Windows (fichier %1).").arg(accessKindName(kind)), QString(),
                   QStringLiteral("TIVOLAN peut le convertir en un registre de ce programme,"),
                   QStringLiteral("sans rien perdre : l'original sera d'abord rangé, intact,"),
                   QStringLiteral("dans le dossier Database sous le nom:"), QStringLiteral("   ") + kept, QString(),
                   QStringLiteral("Voulez-vous le convertir maintenant ?")}),
        Buttons::YesNo, Icon::Question);
    if (answer != Answer::Yes)
        return outcome;

    try {
        const QString database = databaseFolder(folder);
        if (!QDir().mkpath(database))
            throw AccessError(QStringLiteral("Le dossier « %1 » ne peut pas être créé.").arg(QDir::toNativeSeparators(database)));
        const AccessConversion result = convertInPlace(folder, register_, converter, progress, [&] {
            // The original gets its second name before the new register takes
            // its place: at every moment there is a whole Mabase.mdb. A copy
            // already kept by a run that was stopped is used again.
            for (int n = 1;; ++n) {
                outcome.original = QDir(database).absoluteFilePath(keptOriginalName(clock.today(), n));
                if (!nameTaken(outcome.original)) {
                    if (FileFailure f = keepSafetyCopy(register_, outcome.original))
                        throw AccessError(QStringLiteral("L'original n'a pas pu être rangé dans Database : %1.").arg(*f));
                    break;
                }
                if (sameBytes(register_, outcome.original))
                    break;
            }
        });
        outcome.replaced = true;
        QStringList lines{QStringLiteral("Le registre de l'ancien logiciel a été converti :"),
                          QStringLiteral("%1 élève(s) repris.").arg(result.pupils), QString()};
        lines << result.lines << QString() << QStringLiteral("L'original est conservé, intact, sous le nom:")
              << QStringLiteral("   ") + QDir::toNativeSeparators(outcome.original);
        dialogs.inform(kAccessTitle, joinLines(lines));
    } catch (const AccessCancelled &) {
        dialogs.inform(kAccessTitle, joinLines({QStringLiteral("Conversion annulée."), QString(),
                                                QStringLiteral("Rien n'a été modifié.")}));
    } catch (const AccessError &e) {
        dialogs.inform(kAccessTitle, joinLines(refusal(e.message)), Icon::Critical);
    }
    return outcome;
}

TakeoverOutcome convertAccessIntoRegister(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                          const QString &access, AccessConverter &converter, const AccessProgress &progress)
{
    TakeoverOutcome outcome;
    const QString register_ = databasePath(folder);
    const bool inService = QFileInfo::exists(register_);
    const QString copyName = QStringLiteral("Mabase avant conversion (%1).mdb").arg(clock.today().toString(Qt::ISODate));
    QStringList question{QStringLiteral("Le registre de l'ancien logiciel Windows:"),
                         QStringLiteral("   ") + QDir::toNativeSeparators(access),
                         QStringLiteral("va être converti et devenir la base de données en service."), QString()};
    if (inService)
        question << QStringLiteral("La base en service sera d'abord copiée dans le dossier")
                 << QStringLiteral("Database sous le nom:") << QStringLiteral("   ") + copyName << QString();
    question << QStringLiteral("Voulez-vous continuer ?");
    if (dialogs.ask(kAccessTitle, joinLines(question), Buttons::YesNo, Icon::Question) != Answer::Yes)
        return outcome;

    try {
        if (QFileInfo(access).absoluteFilePath() == QFileInfo(register_).absoluteFilePath())
            throw AccessError(QStringLiteral("Ce fichier est la base en service elle-même."));
        const QString database = databaseFolder(folder);
        if (inService && !QDir().mkpath(database))
            throw AccessError(QStringLiteral("Le dossier « %1 » ne peut pas être créé.").arg(QDir::toNativeSeparators(database)));
        const AccessConversion result = convertInPlace(folder, access, converter, progress, [&] {
            if (!inService)
                return;
            for (int n = 1;; ++n) {
                outcome.original = QDir(database).absoluteFilePath(
                    n == 1 ? copyName : QStringLiteral("Mabase avant conversion (%1) %2.mdb").arg(clock.today().toString(Qt::ISODate)).arg(n));
                if (!nameTaken(outcome.original))
                    break;
            }
            if (FileFailure f = keepSafetyCopy(register_, outcome.original))
                throw AccessError(QStringLiteral("La base en service n'a pas pu être copiée dans Database : %1.").arg(*f));
        });
        outcome.replaced = true;
        QStringList lines{QStringLiteral("Le registre de l'ancien logiciel a été converti :"),
                          QStringLiteral("%1 élève(s) repris.").arg(result.pupils), QString()};
        lines << result.lines;
        if (inService)
            lines << QString() << QStringLiteral("L'ancienne base en service est conservée sous le nom:")
                  << QStringLiteral("   ") + QDir::toNativeSeparators(outcome.original);
        dialogs.inform(kAccessTitle, joinLines(lines));
    } catch (const AccessCancelled &) {
        dialogs.inform(kAccessTitle, joinLines({QStringLiteral("Conversion annulée."), QString(),
                                                QStringLiteral("Rien n'a été modifié.")}));
    } catch (const AccessError &e) {
        dialogs.inform(kAccessTitle, joinLines(refusal(e.message)), Icon::Critical);
    }
    return outcome;
}

} // namespace tivolan::formats
