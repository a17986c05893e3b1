#include "collation.h"

#include "statement.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <QLocale>
#include <QSqlDatabase>
#include <QVariant>
#include <sqlite3.h>

namespace tivolan::store {

namespace {

QStringView withoutTrailingBlanks(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.first(n);
}

const QCollator &collator()
{
    thread_local QCollator c = [] {
        QCollator x{QLocale(QLocale::French, QLocale::France)};
        x.setCaseSensitivity(Qt::CaseInsensitive);
        x.setNumericMode(false);
        return x;
    }();
    return c;
}

// Apostrophes, hyphens and blanks: a directory sets N'DIAYE beside NDIAYE and
// SAINT-JEAN beside SAINTJEAN, whatever punctuation the name carries.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\'':
    case u'-':
    case 0x00A0: // no-break space
    case 0x2010: // hyphen
    case 0x2011: // no-break hyphen
    case 0x2019: // typographic apostrophe
        return true;
    default:
        return false;
    }
}

// The text without its separators; the view itself when it has none.
QStringView withoutSeparators(QStringView s, QString &buffer)
{
    qsizetype i = 0;
    while (i < s.size() && !isSeparator(s[i]))
        ++i;
    if (i == s.size())
        return s;
    buffer.clear();
    buffer.reserve(s.size());
    buffer.append(s.first(i));
    for (; i < s.size(); ++i)
        if (!isSeparator(s[i]))
            buffer.append(s[i]);
    return buffer;
}

// Two texts whose letters are the same: the whole texts, punctuation
// included (case and accents weigh as the collator weighs them), then the
// folded texts, so that equality means exactly equal keys.
int compareWhole(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    if (const int c = collator().compare(a, b))
        return c;
    const QString ka = a.toString().toCaseFolded(), kb = b.toString().toCaseFolded();
    return ka == kb ? 0 : ka < kb ? -1 : 1;
}

// What the collator sees of a text's letters, kept so that sorting compares
// bytes instead of running the collator on every comparison.
struct OrderKey {
    QCollatorSortKey letters; // without separators
    QStringView text;         // without trailing blanks
    OrderKey(QStringView t, QString &buffer) : letters(collator().sortKey(withoutSeparators(t, buffer).toString())), text(t) {}
    int compare(const OrderKey &o) const
    {
        if (const int c = letters.compare(o.letters))
            return c;
        return compareWhole(text, o.text);
    }
};

// Plain ASCII letters and digits order as the collator orders them once
// case is ignored: digits first, then a to z, a prefix before the longer
// text. Any other character is left to the collator.
template<typename Char> bool isPlainAscii(Char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
template<typename Char> bool isAsciiSeparator(Char c) { return c == ' ' || c == '\'' || c == '-'; }

// The order of two texts (UTF-8 bytes, or UTF-16) without decoding them or
// asking the collator when their letters differ within a plain ASCII
// beginning (letters, digits and separators), or when both are made of such
// characters only and their letters differ; nothing when the collator must
// decide.
template<typename Char> std::optional<int> asciiCompare(const Char *a, qsizetype na, const Char *b, qsizetype nb)
{
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    qsizetype i = 0, j = 0;
    for (;;) {
        while (i < na && isAsciiSeparator(a[i]))
            ++i;
        while (j < nb && isAsciiSeparator(b[j]))
            ++j;
        if (i == na || j == nb)
            break;
        if (!isPlainAscii(a[i]) || !isPlainAscii(b[j]))
            return std::nullopt;
        const Char ca = a[i] >= 'A' && a[i] <= 'Z' ? Char(a[i] | 0x20) : a[i];
        const Char cb = b[j] >= 'A' && b[j] <= 'Z' ? Char(b[j] | 0x20) : b[j];
        // The first letters that differ decide, whatever follows them: the
        // collator weighs letters before accents, case and punctuation.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    const bool restA = i < na, restB = j < nb;
    // Every character is checked, so that none is left to surprise the order.
    for (; i < na; ++i)
        if (!isPlainAscii(a[i]) && !isAsciiSeparator(a[i]))
            return std::nullopt;
    for (; j < nb; ++j)
        if (!isPlainAscii(b[j]) && !isAsciiSeparator(b[j]))
            return std::nullopt;
    if (restA != restB)
        return restA ? 1 : -1; // the shorter text, letters alone, comes first
    if (na == nb && std::equal(a, a + na, b))
        return 0;
    return std::nullopt; // same letters: separators and case decide
}

// The letter a character is ranked by before its accents and case, as the
// collator ranks it (digits before letters); 0 for a character the collator
// alone can place (ligatures, letters of other alphabets, punctuation,
// combining accents...).
char plainLetter(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))
        return char(c);
    if (c >= u'A' && c <= u'Z')
        return char(c | 0x20);
    if (c < 0xC0 || c > 0xFF)
        return 0;
    // From U+00C0 to U+00FF; 0 for Æ Ð × Ø Þ ß æ ð ÷ ø þ.
    static constexpr char kLatin1[] = "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0\0"
                                      "aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";
    static_assert(sizeof(kLatin1) == 0x40 + 1);
    return kLatin1[c - 0xC0];
}

// Appends the text's plain letters, separators left out; false when one of
// its characters has none.
bool appendPlainLetters(QStringView text, std::string &out)
{
    for (const QChar c : text) {
        if (isSeparator(c))
            continue;
        const char letter = plainLetter(c.unicode());
        if (!letter)
            return false;
        out.push_back(letter);
    }
    return true;
}

// The answers already given by the collator, by the two texts' bytes. A
// selection compares one value with every row, and the rows hold few
// distinct classes, towns or tariffs: each pair is decoded and compared
// once. Forgotten past a bound, so that a long sort cannot make it grow.
class Answers {
public:
    std::optional<int> find(std::string_view a, std::string_view b) const
    {
        const auto outer = answers_.find(a);
        if (outer == answers_.end())
            return std::nullopt;
        const auto inner = outer->second.find(b);
        if (inner == outer->second.end())
            return std::nullopt;
        return inner->second;
    }
    void keep(std::string_view a, std::string_view b, int answer)
    {
        if (++count_ > kBound) {
            answers_.clear();
            count_ = 1;
        }
        auto outer = answers_.find(a);
        if (outer == answers_.end())
            outer = answers_.emplace(std::string(a), Inner()).first;
        outer->second.emplace(std::string(b), answer);
    }

private:
    static constexpr int kBound = 65536;
    using Inner = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;
    std::unordered_map<std::string, Inner, TextHash, std::equal_to<>> answers_;
    int count_ = 0;
};

int compareUtf8(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    if (const auto c = asciiCompare(static_cast<const uchar *>(a), lengthA, static_cast<const uchar *>(b), lengthB))
        return *c;
    const std::string_view va(static_cast<const char *>(a), size_t(lengthA));
    const std::string_view vb(static_cast<const char *>(b), size_t(lengthB));
    if (va == vb)
        return 0;
    thread_local Answers answers;
    if (const auto c = answers.find(va, vb))
        return *c;
    const int c = frenchCompare(QString::fromUtf8(va.data(), lengthA), QString::fromUtf8(vb.data(), lengthB));
    answers.keep(va, vb, c);
    return c;
}

} // namespace

QString foldKey(const QString &text)
{
    return withoutTrailingBlanks(text).toString().toCaseFolded();
}

// The letters alone first, then the whole texts.
int frenchCompare(const QString &a, const QString &b)
{
    const QStringView va = withoutTrailingBlanks(a);
    const QStringView vb = withoutTrailingBlanks(b);
    if (va == vb)
        return 0;
    QString bufferA, bufferB;
    if (const int c = collator().compare(withoutSeparators(va, bufferA), withoutSeparators(vb, bufferB)))
        return c;
    return compareWhole(va, vb);
}

QHash<QString, int> frenchRanks(const QList<QString> &texts)
{
    QList<QString> distinct;
    QHash<QString, int> ranks;
    ranks.reserve(texts.size());
    for (const QString &t : texts)
        if (!ranks.contains(t)) {
            ranks.insert(t, 0);
            distinct.append(t);
        }
    const QList<int> order = frenchRankList(distinct);
    for (qsizetype i = 0; i < distinct.size(); ++i)
        ranks[distinct[i]] = order[i];
    return ranks;
}

QList<int> frenchRankList(const QList<QString> &texts)
{
    // Most pairs are told apart by their first differing letter once accents
    // and case are set aside: each text's plain letters are written once, and
    // the collator is asked only for the pairs whose plain letters are equal,
    // or that hold a character it alone can place.
    const qsizetype n = texts.size();
    std::vector<QStringView> trimmed(static_cast<size_t>(n));
    std::string plain;                           // every text's plain letters, one after the other
    std::vector<qsizetype> start(size_t(n) + 1); // where each text's plain letters begin
    std::vector<bool> simple(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        trimmed[size_t(i)] = withoutTrailingBlanks(texts[i]);
        start[size_t(i)] = qsizetype(plain.size());
        simple[size_t(i)] = appendPlainLetters(trimmed[size_t(i)], plain);
        if (!simple[size_t(i)])
            plain.resize(size_t(start[size_t(i)]));
    }
    start[size_t(n)] = qsizetype(plain.size());
    const auto plainOf = [&](int i) {
        return std::string_view(plain).substr(size_t(start[size_t(i)]), size_t(start[size_t(i) + 1] - start[size_t(i)]));
    };
    std::vector<std::optional<OrderKey>> keys(static_cast<size_t>(n));
    QString buffer, other;
    const auto keyOf = [&](int i) -> const OrderKey & {
        auto &k = keys[size_t(i)];
        if (!k)
            k.emplace(trimmed[size_t(i)], buffer);
        return *k;
    };
    const auto compare = [&](int x, int y) {
        if (simple[size_t(x)] && simple[size_t(y)]) {
            if (const int c = plainOf(x).compare(plainOf(y)))
                return c < 0 ? -1 : 1;
            // Same plain letters: accents, then case, then punctuation.
            const QStringView a = trimmed[size_t(x)], b = trimmed[size_t(y)];
            // Texts that differ by case alone are equal for the collator
            // and once folded (their characters fold one for one).
            if (a.compare(b, Qt::CaseInsensitive) == 0)
                return 0;
            if (const int c = collator().compare(withoutSeparators(a, buffer), withoutSeparators(b, other)))
                return c;
            return compareWhole(a, b);
        }
        return keyOf(x).compare(keyOf(y));
    };
    std::vector<int> sorted(static_cast<size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    // A merge sort: whatever the texts, it never reads outside the list.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) { return compare(x, y) < 0; });
    QList<int> ranks(n, 0);
    int rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0)
            ++rank;
        ranks[sorted[i]] = rank;
    }
    return ranks;
}

bool registerCollation(QSqlDatabase &db)
{
    sqlite3 *native = nativeHandle(db);
    if (!native)
        return false;
    const QByteArray name = kCollation.toUtf8();
    return sqlite3_create_collation_v2(native, name.constData(), SQLITE_UTF8, nullptr,
                                       &compareUtf8, nullptr) == SQLITE_OK;
}

} // namespace tivolan::store
