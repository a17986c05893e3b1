#include "lines.h"

#include <QRegularExpression>
#include <algorithm>

namespace tivolan::dashboard {

namespace {

QList<ListLine> framed(const QString &heading, int rule, QList<ListLine> rows)
{
    rows.prepend({QString(rule, QLatin1Char('-')), std::nullopt});
    rows.prepend({heading, std::nullopt});
    return rows;
}

} // namespace

QString criteriaPrefix(int id, const QString &code)
{
    QString s = QString::number(id);
    if (s.size() == 1)
        s += QLatin1Char(' ');
    return s + QStringLiteral("- ") + code;
}

QList<ListLine> listeclasses(const QList<store::ClassRow> &rows)
{
    QList<ListLine> out;
    for (const auto &r : rows)
        out.append({criteriaPrefix(r.id, r.code) + QStringLiteral(" - ") + Column(r.nom, 30, 31) + r.sigle, r.id, r.nom});
    return framed(QStringLiteral("n° Code        NOM DE LA CLASSE        Sigle"), 45, out);
}

QList<ListLine> listenations(const QList<store::NationRow> &rows)
{
    QList<ListLine> out;
    for (const auto &r : rows)
        out.append({criteriaPrefix(r.id, r.code) + QStringLiteral(" - ") + Column(r.nationalite, 22, 23) + r.sigle, r.id,
                    r.nationalite});
    return framed(QStringLiteral("n° Code NATIONALITE           SIGLE"), 44, out);
}

QList<ListLine> listetarifs(const QList<store::TariffRow> &rows)
{
    QList<ListLine> out;
    for (const auto &r : rows)
        out.append({criteriaPrefix(r.id, r.code) + QStringLiteral(" - ") + Column(r.tarif, 22, 23) + tariffNumber(r.prix), r.id,
                    r.tarif});
    return framed(QStringLiteral("n° Code TARIF DES REPAS        Tarif chiffré"), 44, out);
}

QList<ListLine> listevilles(const QList<store::TownRow> &rows)
{
    QList<ListLine> out;
    for (const auto &r : rows)
        out.append({criteriaPrefix(r.id, r.code) + QLatin1Char(' ') + r.codePostal + QLatin1Char(' ')
                        + Column(r.nomVille, 20, 21) + r.sigle,
                    r.id, r.nomVille});
    return framed(QStringLiteral("n° Code CP  NOM DE LA COMMUNE    Sigle"), 44, out);
}

QList<ListLine> Listetude(const QList<store::ChoiceRow> &rows)
{
    QList<ListLine> out;
    for (const auto &r : rows)
        out.append({criteriaPrefix(r.id, r.code) + QStringLiteral(" - ") + r.inscrit.left(30), r.id, r.inscrit});
    return framed(QStringLiteral("n° Code        Nature de la sélection"), 37, out);
}

QList<ListLine> noTownLines()
{
    return {{QStringLiteral("Pas de ville créée"), std::nullopt},
            {QStringLiteral("ou base de données vide, inexistante"), std::nullopt},
            {QString(), std::nullopt}};
}

QString pupilLine(int n, const store::Pupil &p, int numberWidth)
{
    // Written in place: the number, blanks up to its width, "- ", the
    // surname and the first names each cut to 15 characters in 16 columns,
    // then the birth date.
    char16_t digits[12];
    int count = 0;
    for (unsigned v = unsigned(std::max(n, 0)); count == 0 || v > 0; v /= 10)
        digits[count++] = char16_t(u'0' + v % 10);
    const QStringView noms = QStringView(p.noms).left(15), prenoms = QStringView(p.prenoms).left(15);
    const int lead = std::max(count, numberWidth);
    const DayMonthYear date(p.nele);
    QString s(lead + 2 + 32 + date.view().size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (int i = count - 1; i >= 0; --i)
        *out++ = QChar(digits[i]);
    out = std::fill_n(out, lead - count, QLatin1Char(' '));
    *out++ = QLatin1Char('-');
    *out++ = QLatin1Char(' ');
    for (const QStringView column : {noms, prenoms}) {
        out = std::copy(column.begin(), column.end(), out);
        out = std::fill_n(out, 16 - column.size(), QLatin1Char(' '));
    }
    std::copy(date.view().begin(), date.view().end(), out);
    return s;
}

QList<ListLine> listeleves(const store::PupilRows &pupils)
{
    QList<ListLine> out;
    out.reserve(pupils.size());
    const int width = std::max<int>(3, QString::number(pupils.size()).size());
    store::Pupil p; // one record, filled again for each pupil
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        pupils.fill(i, p);
        out.append({pupilLine(int(i + 1), p, width), p.id, p.noms, p.prenoms});
    }
    return out;
}

QString searchFold(const QString &text)
{
    const QString decomposed = text.trimmed().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

namespace {

const QRegularExpression &searchSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[\\s'’-]+"));
    return separators;
}

} // namespace

QStringList nameSearchWords(const QString &name)
{
    const QString folded = searchFold(name);
    QStringList words = folded.split(searchSeparators(), Qt::SkipEmptyParts);
    // N'DIAYE is also found as NDIAYE, SAINT-JEAN as SAINTJEAN.
    words << QString(folded).remove(searchSeparators());
    return words;
}

QStringList typedSearchWords(const QString &typed)
{
    // Each word typed keeps its apostrophes and hyphens: "N'DIAYE" finds
    // NDIAYE as N'DIAYE, and "SAINT-J" SAINT-JEAN as SAINTJEAN.
    QStringList words;
    for (const QString &w : searchFold(typed).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (!QString(w).remove(searchSeparators()).isEmpty())
            words << w;
    return words;
}

QString typeAheadFold(const QString &text) { return searchFold(text).remove(QRegularExpression(QStringLiteral("['’]"))); }

bool matchesWords(const QStringList &wanted, const QStringList &surnameWords, const QStringList &firstNameWords)
{
    const auto found = [&](const QString &w) {
        const auto begins = [&](const QString &word) { return word.startsWith(w); };
        return std::any_of(surnameWords.begin(), surnameWords.end(), begins)
               || std::any_of(firstNameWords.begin(), firstNameWords.end(), begins);
    };
    for (const QString &w : wanted) {
        // The word as typed without its separators, or each of its parts.
        const QString joined = QString(w).remove(searchSeparators());
        if (found(joined))
            continue;
        const QStringList parts = w.split(searchSeparators(), Qt::SkipEmptyParts);
        if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), found))
            return false;
    }
    return true;
}

bool matchesPupil(const QString &typed, const QString &noms, const QString &prenoms)
{
    return matchesWords(typedSearchWords(typed), nameSearchWords(noms), nameSearchWords(prenoms));
}

} // namespace tivolan::dashboard
