// The columns of a pupils' or guardians' file: what each header means.
#include "pupil_import.h"

#include "common/paths.h"
#include "register_export.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace tivolan::formats {

namespace {

// `code` is what rememberMatching writes to disk and `label` the wording targetLabel returns, both
// UTF-8. Changing a code makes matchings already saved read back as Ignore for that column. A code
// must not hold a comma, because saved codes are split at commas.
struct TargetInfo {
    Target target;
    const char *code;
    const char *label;
};

// Built on first use and kept for the whole run, so the pointers infoOf hands out stay valid. The
// order of the rows is also the order in which targetsFor returns the targets.
const QList<TargetInfo> &targetTable()
{
    static const QList<TargetInfo> table = {
        {Target::Ignore, "ignorer", "(ne pas importer)"},
        {Target::Id, "ID", "N° de fiche (non importé : numéro donné à l'ajout)"},
        {Target::Sexe, "Sexe", "Sexe"},
        {Target::Noms, "NOMS", "NOM"},
        {Target::NomUsage, "nomUsage", "Nom d'usage (remplace le NOM s'il est rempli)"},
        {Target::Prenoms, "Prénoms", "Prénoms"},
        {Target::Nele, "néle", "Né(e) le"},
        {Target::NeA, "néà", "Né(e) à"},
        {Target::Adresse, "Adresse", "Adresse"},
        {Target::CodePostal, "CodePostal", "Code postal"},
        {Target::Commune, "commune", "Commune (du code postal)"},
        {Target::Pere, "Père", "Père"},
        {Target::Mere, "Mère", "Mère"},
        {Target::Inscritle, "inscritle", "Inscrit(e) le"},
        {Target::Teldom, "téldom", "Tél. domicile"},
        {Target::Telpere, "télpère", "Tél. père"},
        {Target::Telmere, "télmère", "Tél. mère"},
        {Target::Tel4, "Tel4", "Tél. urgence"},
        {Target::Photos, "Photos", "Photo"},
        {Target::Observations, "Observations", "Observations"},
        {Target::Informations, "Informations", "Informations"},
        {Target::Classe, "Classe", "Classe (nom ou sigle)"},
        {Target::Niveau, "niveau", "Niveau (sigle de la classe)"},
        {Target::Nationalite, "Nationalité", "Nationalité"},
        {Target::Tarifcantine, "Tarifcantine", "Tarif cantine"},
        {Target::Etudesurveillee, "Etudesurveillée", "Etude surveillée"},
        {Target::ActiviteA, "ActivitéA", "Activité A"},
        {Target::ActiviteB, "ActivitéB", "Activité B"},
        {Target::Email, "email", "Email"},
        {Target::Matricule, "matricule", "N° registre"},
        {Target::Ine, "INE", "INE (N° registre s'il n'est pas donné)"},
        {Target::Civilite, "civilité", "Civilité du responsable (M. / MME)"},
        {Target::NomUsageResponsable, "nomUsageResponsable", "Nom d'usage du responsable"},
        {Target::NomResponsable, "nomResponsable", "Nom du responsable"},
        {Target::PrenomResponsable, "prénomResponsable", "Prénom du responsable"},
        {Target::TelDomicileResponsable, "telDomicile", "Téléphone domicile (Tél. domicile)"},
        {Target::TelPortableResponsable, "telPortable", "Téléphone portable (Tél. père / mère)"},
        {Target::CourrielResponsable, "courriel", "Courriel (Email)"},
        {Target::EnfantNomUsage, "enfantNomUsage", "Nom d'usage de l'enfant"},
        {Target::EnfantNom, "enfantNom", "Nom de famille de l'enfant"},
        {Target::EnfantPrenom, "enfantPrénom", "Prénom de l'enfant"},
        {Target::EnfantClasse, "enfantClasse", "Classe de l'enfant (non importée)"},
    };
    return table;
}

// Gives null for a target without a row in the table; targetLabel and targetCode then return an
// empty string.
const TargetInfo *infoOf(Target t)
{
    for (const TargetInfo &i : targetTable())
        if (i.target == t)
            return &i;
    return nullptr;
}

// Headers of ONDE's pupils' extraction, of other spreadsheets, and the field
// names of the register.
const QHash<QString, Target> &pupilHeaders()
{
    static const QHash<QString, Target> headers = [] {
        QHash<QString, Target> h;
        // The first meaning given to a key wins, and later calls for it do nothing. The order of
        // the groups below is therefore their priority: ONDE, the program's export, the register's
        // field names, then the usual headers.
        auto add = [&h](const QString &header, Target t) {
            const QString k = headerKey(header);
            if (!h.contains(k))
                h.insert(k, t);
        };
        // ONDE
        add(QStringLiteral("Nom élève"), Target::Noms);
        add(QStringLiteral("Nom d'usage élève"), Target::NomUsage);
        add(QStringLiteral("Prénom élève"), Target::Prenoms);
        add(QStringLiteral("Date naissance"), Target::Nele);
        add(QStringLiteral("Sexe"), Target::Sexe);
        add(QStringLiteral("INE"), Target::Ine);
        add(QStringLiteral("Adresse1"), Target::Adresse);
        add(QStringLiteral("Cp1"), Target::CodePostal);
        add(QStringLiteral("Commune1"), Target::Commune);
        add(QStringLiteral("Niveau"), Target::Niveau);
        add(QStringLiteral("Libellé classe"), Target::Classe);
        // An unknown header would end up as Ignore anyway, but entering these here also keeps the
        // groups added later from giving the same key another meaning.
        for (const char *ignored : {"Pays1", "Adresse2", "Cp2", "Commune2", "Pays2", "Cycle", "Identifiant classe",
                                    "Attestation fournie", "Autorisation associations", "Autorisation photo",
                                    "Décision de passage"})
            add(QString::fromUtf8(ignored), Target::Ignore);
        // This program's own export.
        for (const RegisterColumn &c : registerColumns())
            add(c.header, c.target);
        // The register's field names.
        const QList<Target> byPosition = {Target::Id, Target::Sexe, Target::Noms, Target::Prenoms, Target::Nele,
                                          Target::NeA, Target::Adresse, Target::Pere, Target::Mere, Target::Inscritle,
                                          Target::Teldom, Target::Telpere, Target::Telmere, Target::Tel4,
                                          Target::Photos, Target::Observations, Target::Informations, Target::Classe,
                                          Target::Nationalite, Target::CodePostal, Target::Tarifcantine,
                                          Target::Etudesurveillee, Target::ActiviteA, Target::ActiviteB,
                                          Target::Email, Target::Matricule};
        // Field names and targets are paired by position alone: the third field of the table goes
        // to Noms, the fifth to Nele. `byPosition` must follow the schema's field order, as a
        // field inserted in the middle would shift the meaning of all those after it. The loop
        // stops at the shorter of the two lists.
        const store::TableDef &eleves = store::tableDef(store::t::Eleves);
        for (int i = 0; i < eleves.fields.size() && i < byPosition.size(); ++i)
            add(eleves.fields[i].name, byPosition[i]);
        // Usual headers of spreadsheets from town halls and other schools.
        add(QStringLiteral("Nom"), Target::Noms);
        add(QStringLiteral("Nom de famille"), Target::Noms);
        add(QStringLiteral("Nom d'usage"), Target::NomUsage);
        add(QStringLiteral("Prénom"), Target::Prenoms);
        add(QStringLiteral("Date de naissance"), Target::Nele);
        add(QStringLiteral("Né le"), Target::Nele);
        add(QStringLiteral("Lieu de naissance"), Target::NeA);
        add(QStringLiteral("Ville"), Target::Commune);
        add(QStringLiteral("CP"), Target::CodePostal);
        add(QStringLiteral("Courriel"), Target::Email);
        add(QStringLiteral("Mail"), Target::Email);
        add(QStringLiteral("E-mail"), Target::Email);
        add(QStringLiteral("Téléphone"), Target::Teldom);
        add(QStringLiteral("Date d'inscription"), Target::Inscritle);
        add(QStringLiteral("Matricule"), Target::Matricule);
        return h;
    }();
    return headers;
}

// Kept apart from the pupils' headers because the targets differ: "Courriel" here is the
// guardian's address, CourrielResponsable. Unlike in pupilHeaders, a key entered twice would take
// its last meaning.
const QHash<QString, Target> &guardianHeaders()
{
    static const QHash<QString, Target> headers = [] {
        QHash<QString, Target> h;
        auto add = [&h](const char *header, Target t) { h.insert(headerKey(QString::fromUtf8(header)), t); };
        add("Civilité Responsable", Target::Civilite);
        add("Nom usage responsable", Target::NomUsageResponsable);
        add("Nom responsable", Target::NomResponsable);
        add("Prénom responsable", Target::PrenomResponsable);
        add("Courriel", Target::CourrielResponsable);
        add("Téléphone domicile", Target::TelDomicileResponsable);
        add("Téléphone portable", Target::TelPortableResponsable);
        add("Nom d'usage enfant", Target::EnfantNomUsage);
        add("Nom de famille enfant", Target::EnfantNom);
        add("Prénom enfant", Target::EnfantPrenom);
        add("Classes enfants", Target::EnfantClasse);
        for (const char *ignored : {"Adresse responsable", "CP responsable", "Commune responsable", "Pays",
                                    "Téléphone travail"})
            add(ignored, Target::Ignore);
        return h;
    }();
    return headers;
}

QString rememberedPath(const QString &folder) { return inFolder(folder, QStringLiteral("Database/Correspondances.ini")); }

// The signature under which a matching is remembered: "Nom", "Prénom" gives "nom|prenom".
// headerKey keeps only letters and digits, so neither "|" nor a tab can come from a header and
// blur the saved line. Column order counts: the same headers in another order make another
// signature.
QString headerLine(const QStringList &header)
{
    QStringList keys;
    for (const QString &h : header)
        keys << headerKey(h);
    return keys.join(QLatin1Char('|'));
}

} // namespace

QString targetLabel(Target t)
{
    const TargetInfo *i = infoOf(t);
    return i ? QString::fromUtf8(i->label) : QString();
}

QString targetCode(Target t)
{
    const TargetInfo *i = infoOf(t);
    return i ? QString::fromUtf8(i->code) : QString();
}

// The comparison is exact, case and accents included. An unknown or empty code becomes Ignore, so
// a damaged entry leaves its column out instead of filling the wrong field.
Target targetFromCode(const QString &code)
{
    for (const TargetInfo &i : targetTable())
        if (QString::fromUtf8(i.code) == code)
            return i.target;
    return Target::Ignore;
}

QList<Target> targetsFor(FileKind kind)
{
    QList<Target> out;
    for (const TargetInfo &i : targetTable()) {
        // Relies on the order of the Target enum: the guardians' targets must be declared from
        // Civilite onwards and the pupils' before it. Ignore is offered for both kinds.
        const bool guardian = i.target >= Target::Civilite;
        if (i.target == Target::Ignore || guardian == (kind == FileKind::Guardians))
            out << i.target;
    }
    return out;
}

// Reduces a header to lower-case letters and digits, so that spelling variants meet: "Nom d'usage
// élève" gives "nomdusageeleve" and "E-mail" gives "email". The literal keys in matchHeaders are
// written in this form, and saved matchings hold it too, so a change here must be carried to both.
QString headerKey(const QString &header)
{
    // Plain ASCII needs no decomposition (most names, every line of a big file).
    bool ascii = true;
    for (const QChar c : header)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        QString key;
        key.reserve(header.size());
        for (const QChar c : header)
            if (c.isLetterOrNumber())
                key += c.toLower();
        return key;
    }
    // Decomposition splits "é" into "e" and a combining accent; the accent is not a letter and
    // drops out in the loop below.
    const QString d = header.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(d.size());
    for (const QChar c : d) {
        if (c.isLetterOrNumber() && c.category() != QChar::Mark_NonSpacing)
            key += c.toLower();
        else if (c == u'°')
            key += u'o';
    }
    // "N°" and "No" alike.
    return key;
}

Matching matchHeaders(const QStringList &header)
{
    Matching m;
    QSet<QString> keys;
    for (const QString &h : header)
        keys.insert(headerKey(h));
    // A guardian's column alone is not enough, the child's first name must be there too: a file
    // with "Nom responsable" but no "Prénom enfant" is treated as a pupils' file.
    const bool guardians = (keys.contains(QStringLiteral("civiliteresponsable")) || keys.contains(QStringLiteral("nomresponsable")))
                           && (keys.contains(QStringLiteral("prenomenfant")));
    m.kind = guardians ? FileKind::Guardians : FileKind::Pupils;
    const QHash<QString, Target> &known = guardians ? guardianHeaders() : pupilHeaders();
    // One target per header, in the file's order, so that `columns` can be indexed like the
    // header. Unknown headers become Ignore, and two headers may share a target.
    for (const QString &h : header)
        m.columns << known.value(headerKey(h), Target::Ignore);
    if (guardians) {
        m.source = Source::OndeGuardians;
    } else if (keys.contains(QStringLiteral("nomeleve")) && keys.contains(QStringLiteral("prenomeleve"))) {
        m.source = Source::OndePupils;
    } else {
        // The export's own headers, or the register's field names.
        const bool exported = keys.contains(headerKey(QStringLiteral("N° de fiche"))) && keys.contains(QStringLiteral("nom"))
                              && keys.contains(QStringLiteral("prenoms"));
        const bool fields = keys.contains(QStringLiteral("noms")) && keys.contains(QStringLiteral("prenoms"))
                            && keys.contains(QStringLiteral("nele"));
        // Three keys are asked for, as one common name proves little: a sheet with just "Nom" and
        // "Prénom" gives "nom" and "prenom", matches neither set and is Other.
        m.source = exported || fields ? Source::Register : Source::Other;
    }
    return m;
}

// Checks the least an import needs. For pupils, either name column will do; for guardians, the
// civility, then the child's first name with one of the two surnames. Only the first lack found is
// reported, and `missing` is emptied when there is none.
bool matchingUsable(const Matching &m, QString *missing)
{
    auto has = [&m](Target t) { return m.columns.contains(t); };
    QString why;
    if (m.kind == FileKind::Pupils) {
        if (!has(Target::Noms) && !has(Target::NomUsage))
            why = QStringLiteral("aucune colonne ne donne le NOM des élèves");
    } else if (!has(Target::Civilite)) {
        why = QStringLiteral("aucune colonne ne donne la civilité des responsables");
    } else if ((!has(Target::EnfantNom) && !has(Target::EnfantNomUsage)) || !has(Target::EnfantPrenom)) {
        why = QStringLiteral("aucune colonne ne donne le nom et le prénom des enfants");
    }
    if (missing)
        *missing = why;
    return why.isEmpty();
}

// Each saved line holds the header's signature, a tab, then the target codes separated by commas,
// for example "nom|prenom", a tab, "NOMS,Prénoms". An unreadable file or an unknown header gives
// nullopt.
std::optional<QList<Target>> rememberedMatching(const QString &programFolder, const QStringList &header)
{
    QFile f(rememberedPath(programFolder));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString wanted = headerLine(header);
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0 || line.left(tab) != wanted)
            continue;
        const QStringList codes = line.mid(tab + 1).split(QLatin1Char(','));
        // A count that differs from the header's would put targets on the wrong columns, so the
        // entry is refused whole.
        if (codes.size() != header.size())
            return std::nullopt;
        QList<Target> columns;
        for (const QString &code : codes)
            columns << targetFromCode(code);
        return columns;
    }
    return std::nullopt;
}

// Rewrites the whole file: the lines of other headers are kept, the one for this header is
// dropped, and the new one goes last. A header thus has a single entry, the latest choice.
FileFailure rememberMatching(const QString &programFolder, const QStringList &header, const QList<Target> &columns)
{
    const QString path = rememberedPath(programFolder);
    QStringList lines;
    const QString wanted = headerLine(header);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            // The tab belongs to the comparison: without it, saving "nom|prenom" would also remove
            // the entry for "nom|prenom|sexe".
            if (!line.isEmpty() && !line.startsWith(wanted + QLatin1Char('\t')))
                lines << line;
        }
        // Closed before the same path is written below, since Windows may refuse to replace a file
        // that is still open.
        f.close();
    }
    QStringList codes;
    for (Target t : columns)
        codes << targetCode(t);
    lines << wanted + QLatin1Char('\t') + codes.join(QLatin1Char(','));
    // The folder may not exist yet the first time a matching is saved; mkpath does nothing when it
    // is already there.
    QDir(programFolder).mkpath(QStringLiteral("Database"));
    return writeFileSafely(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace tivolan::formats
