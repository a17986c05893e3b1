#include "export.h"

#include "document_text.h"
#include "electoral_list.h"

#include "common/dialogs.h"
#include "common/safe_file.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tivolan::documents {

namespace {

QString dateText(const QDate &d) { return dayMonthYear(d); }

QString csvField(const QString &field)
{
    static const QString special = QStringLiteral(";\"\r\n");
    if (std::none_of(field.begin(), field.end(), [](QChar c) { return special.contains(c); }))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString numberText(int n) { return QString::number(n); }

const QString kNumber = QStringLiteral("N°");
const QString kRecord = QStringLiteral("N° de fiche");

// Number, surname, first names: the start of every pupil row.
QStringList lead(int n, const store::Pupil &p) { return {numberText(n), p.noms, p.prenoms}; }

DocumentRows standardRows(const QList<store::Pupil> &pupils, const PupilCodes &codes, bool withAddresses)
{
    DocumentRows out;
    out.header = {kNumber,
                  QStringLiteral("Nom"),
                  QStringLiteral("Prénoms"),
                  QStringLiteral("Né(e) le"),
                  QStringLiteral("Nationalité"),
                  QStringLiteral("Classe"),
                  QStringLiteral("Commune")};
    if (withAddresses)
        out.header << QStringLiteral("Adresse") << QStringLiteral("Code postal") << QStringLiteral("Ville");
    out.header << kRecord;
    out.rows.reserve(pupils.size());
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const store::Pupil &p = pupils[i];
        const store::TownNames town = codes.town(p.codePostal);
        QStringList row;
        row.reserve(out.header.size());
        row << numberText(int(i + 1)) << p.noms << p.prenoms << dateText(p.nele) << codes.sigleNation(p.nationalite) << codes.sigleClasse(p.classe) << town.sigleville;
        if (withAddresses)
            row << p.adresse << p.codePostal << town.nomtown;
        row << numberText(p.id);
        out.rows.append(std::move(row));
    }
    return out;
}

DocumentRows callRows(const QList<store::Pupil> &pupils)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Nom"), QStringLiteral("Prénoms"), kRecord};
    for (qsizetype i = 0; i < pupils.size(); ++i)
        out.rows.append(lead(int(i + 1), pupils[i]) << numberText(pupils[i].id));
    return out;
}

QString exportedText(const QString &what, const QString &path)
{
    return joinLines({what, QDir::toNativeSeparators(path), QString(),
                      QStringLiteral("Voulez-vous ouvrir le dossier DOCUMENTS ?")});
}

} // namespace

QByteArray csvBytes(const DocumentRows &rows)
{
    QString text;
    auto line = [&text](const QStringList &fields) {
        QStringList out;
        out.reserve(fields.size());
        for (const QString &f : fields)
            out.append(csvField(f));
        text += out.join(QLatin1Char(';')) + CRLF;
    };
    line(rows.header);
    for (const QStringList &r : rows.rows)
        line(r);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

std::optional<QString> freeExportName(const QString &programFolder, const QString &stem, const QString &extension,
                                      QString &error)
{
    const QDir root(programFolder);
    const QString folder = root.filePath(QStringLiteral("DOCUMENTS"));
    if (!QFileInfo(folder).isDir() && !root.mkpath(QStringLiteral("DOCUMENTS"))) {
        error = exportFailedText(folder, QStringLiteral("le dossier des documents n'a pas pu être créé"));
        return std::nullopt;
    }
    for (qint64 n = 1;; ++n) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension));
        if (!nameTaken(path))
            return path;
    }
}

QString documentTitle(const QString &raw)
{
    const QStringList lines = displayText(QString(raw).replace(QLatin1Char('\f'), QLatin1Char('\n'))).split(QLatin1Char('\n'));
    auto isUnderline = [](const QString &line) {
        const QString t = line.trimmed();
        return t.size() >= 3 && std::all_of(t.begin(), t.end(), [](QChar c) { return c == QLatin1Char('='); });
    };
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty() && !isUnderline(lines[i]) && isUnderline(lines[i + 1]))
            return lines[i].trimmed();
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

DocumentRows criterionRows(int seliste, const QList<store::Pupil> &pupils, const PupilCodes &codes)
{
    switch (layoutOf(seliste)) {
    case CriterionLayout::CallList:
        return callRows(pupils);
    case CriterionLayout::WithAddresses:
        return standardRows(pupils, codes, true);
    case CriterionLayout::Standard:
        break;
    }
    return standardRows(pupils, codes, false);
}

DocumentRows registerRows(const QList<store::Pupil> &pupils, const PupilCodes &codes, bool withAddresses)
{
    return standardRows(pupils, codes, withAddresses);
}

DocumentRows canteenRows(const QList<store::Pupil> &pupils, const PupilCodes &codes, bool callListRows)
{
    if (callListRows)
        return callRows(pupils);
    DocumentRows out;
    out.header = {kNumber,
                  QStringLiteral("Nom"),
                  QStringLiteral("Prénoms"),
                  QStringLiteral("Né(e) le"),
                  QStringLiteral("Classe"),
                  QStringLiteral("Tarif des repas"),
                  kRecord};
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const store::Pupil &p = pupils[i];
        out.rows.append(lead(int(i + 1), p) << dateText(p.nele) << codes.sigleClasse(p.classe) << p.tarifcantine
                                            << numberText(p.id));
    }
    return out;
}

DocumentRows birthYearRows(const QList<store::Pupil> &pupils, const PupilCodes &codes)
{
    return standardRows(pupils, codes, false);
}

DocumentRows electoralRows(const QList<ElectoralFamily> &families, const QList<store::Pupil> &pupils)
{
    DocumentRows out;
    out.header = {QStringLiteral("Famille n°"), QStringLiteral("Père"),   QStringLiteral("Mère"),
                  QStringLiteral("Nom"),        QStringLiteral("Prénoms"), QStringLiteral("Classe"),
                  QStringLiteral("Adresse"),    QStringLiteral("Code postal"), QStringLiteral("Ville"),
                  kRecord};
    // The families were built from the pupils in this order, each child in turn.
    qsizetype next = 0;
    for (const ElectoralFamily &family : families) {
        for (const ElectoralChild &child : family.children) {
            if (next >= pupils.size())
                return out;
            const store::Pupil &p = pupils[next++];
            out.rows.append({numberText(family.number), p.pere, p.mere, p.noms, p.prenoms, child.sigleClasse, p.adresse,
                             family.codePostal, family.townName, numberText(p.id)});
        }
    }
    return out;
}

DocumentRows nationalityRows(const QList<store::NationRow> &rows)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Nationalité"), QStringLiteral("Sigle")};
    for (const store::NationRow &r : rows)
        out.rows.append({numberText(r.id), r.code, r.nationalite, r.sigle});
    return out;
}

DocumentRows tariffRows(const QList<store::TariffRow> &rows)
{
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Tarif des repas"), QStringLiteral("Tarif chiffré")};
    for (const store::TariffRow &r : rows)
        out.rows.append({numberText(r.id), r.code, r.tarif, tariffNumber(r.prix)});
    return out;
}

DocumentRows classRows(const QList<store::ClassRow> &rows)
{
    // As the listing prints them: the ids 1 to N first, then every other id.
    QList<store::ClassRow> ordered = rows;
    const int n = int(rows.size());
    std::stable_sort(ordered.begin(), ordered.end(), [n](const store::ClassRow &a, const store::ClassRow &b) {
        const bool aIn = a.id >= 1 && a.id <= n, bIn = b.id >= 1 && b.id <= n;
        return aIn != bIn ? aIn : a.id < b.id;
    });
    DocumentRows out;
    out.header = {kNumber, QStringLiteral("Code"), QStringLiteral("Nom de la classe"), QStringLiteral("Sigle")};
    for (const store::ClassRow &r : ordered)
        out.rows.append({numberText(r.id), r.code, r.nom, r.sigle});
    return out;
}

QString pdfDoneText(const QString &path)
{
    return exportedText(QStringLiteral("Le document a été exporté en PDF sous"), path);
}

QString csvDoneText(const QString &path)
{
    return exportedText(QStringLiteral("La liste a été exportée pour un tableur sous"), path);
}

QString exportFailedText(const QString &path, const QString &reason)
{
    return joinLines({QStringLiteral("Le fichier n'a pas pu être écrit:"), QDir::toNativeSeparators(path),
                      QStringLiteral("(") + reason + QStringLiteral(")"), QString(),
                      QStringLiteral("Le texte reste affiché; rien n'a été modifié.")});
}

QString noRowsText()
{
    return joinLines({QStringLiteral("Ce document n'est pas une liste tirée de la base"),
                      QStringLiteral("de données: il ne peut pas être exporté vers un tableur."), QString(),
                      QStringLiteral("Les listes d'élèves et les listes des tables"),
                      QStringLiteral("(classes, nationalités, tarifs) peuvent l'être.")});
}

} // namespace tivolan::documents
