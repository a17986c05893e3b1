#include "frame.h"

#include "common/dialogs.h"

#include <algorithm>

namespace tivolan::documents {

namespace {

QString orEmpty(const std::optional<QString> &v) { return v.value_or(QString()); }

// Line 4 of the header: the telephone, then the school's e-mail when there
// is one and a telephone of at least 2 characters to place it after.
QString phoneLine(const store::School &s)
{
    const QString tel = orEmpty(s.tel);
    QString line = QStringLiteral(" Tél: ") + tel;
    if (!s.email || tel.size() < 2)
        return line;
    const QString &email = *s.email;
    // An address of up to 32 characters keeps its label in column 51, like
    // every short address; longer ones are pushed left so that the line ends
    // in column 77. The 32-character address goes with the short ones: the
    // label stays where the reader expects it.
    if (email.size() <= 32)
        line += Blanks(44 - tel.size()) + QStringLiteral("Email: ") + email;
    else
        line += Blanks(65 - tel.size() - email.size()) + QStringLiteral("Email:") + email;
    return line;
}

} // namespace


SchoolFrame entetecole(const std::optional<store::School> &school, const QString &anneeScolaire)
{
    SchoolFrame f;
    if (!school)
        return f;
    const store::School &s = *school;
    const QString nom = orEmpty(s.nom);
    // The school year starts in column 51; a name too long for that keeps
    // one blank before it, never glued to its last word.
    f.entete = QLatin1Char(' ') + nom + Blanks(std::max<qsizetype>(1, 49 - nom.size())) + anneeScolaire + LF
               + QLatin1Char(' ') + orEmpty(s.adresse) + LF
               + QLatin1Char(' ') + orEmpty(s.codePostal) + QStringLiteral(" - ") + orEmpty(s.commune) + LF
               + phoneLine(s) + CRLF + CRLF + CRLF;
    f.numfax = orEmpty(s.fax);
    f.nomsite = orEmpty(s.site);
    // Any other value of sexe_dir gives the name without a title.
    QString title;
    if (s.sexeDir == 1)
        title = QStringLiteral("Le directeur: ");
    else if (s.sexeDir == 2)
        title = QStringLiteral("La directrice: ");
    f.leboss = title + orEmpty(s.nomDirlo);
    return f;
}

QString RowNumber(int n) { return QString::number(n).rightJustified(3, QLatin1Char(' ')); }

namespace {

void appendBlanks(QString &out, qsizetype n)
{
    if (n > 0)
        out.resize(out.size() + n, QLatin1Char(' '));
}

} // namespace

void appendRowLead(QString &out, int n)
{
    char16_t digits[16];
    int length = 0;
    for (qint64 v = qAbs(qint64(n)); length == 0 || v > 0; v /= 10)
        digits[length++] = char16_t(u'0' + v % 10);
    if (n < 0)
        digits[length++] = u'-';
    const int width = std::max(length, 3);
    appendBlanks(out, 4 - (width - 3) + (width - length));
    while (length > 0)
        out.append(QChar(digits[--length]));
    out.append(QLatin1String("- "));
}

QString RowLead(int n)
{
    QString s;
    appendRowLead(s, n);
    return s;
}

void appendColumn(QString &out, const QString &text, int keep, int width)
{
    const qsizetype kept = std::min<qsizetype>(text.size(), keep);
    out.append(QStringView(text).first(kept));
    appendBlanks(out, width - kept);
}

void appendBirthDate(QString &out, const QDate &date)
{
    if (!date.isValid())
        out.append(QLatin1String("????????  "));
    else
        appendDayMonthYear(out, date);
}

QString BirthDateColumn(const QDate &date)
{
    QString s;
    appendBirthDate(s, date);
    return s;
}

void appendStandardCodes(QString &out, const QString &sigleNation, const QString &sigleClasse, const QString &sigleVille)
{
    appendBlanks(out, 3);
    out.append(sigleNation);
    out.append(QLatin1Char(' '));
    out.append(sigleClasse);
    appendBlanks(out, 5 - sigleClasse.size());
    out.append(sigleVille);
}

QString StandardCodes(const QString &sigleNation, const QString &sigleClasse, const QString &sigleVille)
{
    QString s;
    appendStandardCodes(s, sigleNation, sigleClasse, sigleVille);
    return s;
}

void appendStandardRowStart(QString &out, int rowNumber, const store::Pupil &pupil)
{
    appendRowLead(out, rowNumber);
    appendColumn(out, pupil.noms, 14, 15);
    appendColumn(out, pupil.prenoms, 14, 16);
    appendBirthDate(out, pupil.nele);
}

void appendAddressLine(QString &out, QLatin1String label, const QString &adresse, const QString &codePostal,
                       const QString &town)
{
    out += label;
    out += adresse;
    out += QLatin1String(" - ");
    out += codePostal;
    out += QLatin1String(" - ");
    out += town;
    out += LF;
}

QString StandardPupilRow(int rowNumber, const store::Pupil &pupil, const QString &tail)
{
    QString s;
    appendStandardRowStart(s, rowNumber, pupil);
    return s + tail + LF;
}

QString TotalsLines(int girls, int boys)
{
    return QStringLiteral("  Filles:  ") + PlainNumber(girls) + LF + QStringLiteral("  Garçons: ") + PlainNumber(boys)
           + LF + CR;
}

QString DateLine(const QDate &today, const QString &leboss)
{
    return QStringLiteral("  Liste établie le ") + today.toString(QStringLiteral("dd/MM/yyyy")) + Blanks(20) + leboss
           + LF + CR;
}

QString ContactLines(const QString &numfax, const QString &nomsite)
{
    return QStringLiteral(" Fax-télécopie: ") + numfax + LF + QStringLiteral(" Site de l'école: ") + nomsite;
}

} // namespace tivolan::documents
