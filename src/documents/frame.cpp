#include "frame.h"

#include "common/dialogs.h"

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
    f.entete = QLatin1Char(' ') + nom + Blanks(49 - nom.size()) + anneeScolaire + LF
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

QString RowLead(int n)
{
    const QString number = RowNumber(n);
    return Blanks(4 - (number.size() - 3)) + number + QStringLiteral("- ");
}


QString BirthDateColumn(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("????????  ");
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString StandardCodes(const QString &sigleNation, const QString &sigleClasse, const QString &sigleVille)
{
    return Blanks(3) + sigleNation + QLatin1Char(' ') + sigleClasse + Blanks(5 - sigleClasse.size()) + sigleVille;
}

QString StandardPupilRow(int rowNumber, const store::Pupil &pupil, const QString &tail)
{
    return RowLead(rowNumber) + Column(pupil.noms, 14, 15) + Column(pupil.prenoms, 14, 16)
           + BirthDateColumn(pupil.nele) + tail + LF;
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
