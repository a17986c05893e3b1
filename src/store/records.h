#pragma once
// Plain records read from the database. A missing (NULL) text reads as an
// empty text unless the field says otherwise; a missing date is an invalid QDate.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tivolan::store {

struct Pupil {
    int id = 0;
    QString sexe, noms, prenoms;
    QDate nele;
    QString neA, adresse, pere, mere;
    QDate inscritle;
    QString teldom, telpere, telmere, tel4, photos, observations, informations;
    QString classe, nationalite, codePostal, tarifcantine, etudesurveillee, activiteA, activiteB;
    QString email, matricule;

    bool isBoy() const { return sexe == QLatin1String("1"); }
};

} // namespace tivolan::store

// Moved as plain bytes when a list of pupils grows.
Q_DECLARE_TYPEINFO(tivolan::store::Pupil, Q_RELOCATABLE_TYPE);

namespace tivolan::store {

// The school's own record; every field but the identifier may be missing.
struct School {
    int id = 0;
    std::optional<QString> nom, adresse, codePostal, commune, tel, fax, email, site;
    std::optional<int> sexeDir;
    std::optional<QString> nomDirlo, diversA, diversB;
};

// The name the school gave activity A or B, or "Activité A" / "Activité B"
// when it gave none (or there is no school record).
inline QString activityName(const std::optional<School> &school, bool activityA)
{
    const std::optional<QString> &name = !school ? std::nullopt : activityA ? school->diversA : school->diversB;
    if (!name || name->trimmed().isEmpty())
        return activityA ? QStringLiteral("Activité A") : QStringLiteral("Activité B");
    return *name;
}

struct ClassRow { int id = 0; QString code, nom, sigle; };
struct NationRow { int id = 0; QString code, nationalite, sigle; };
struct TownRow { int id = 0; QString code, codePostal, nomVille, sigle; };
struct TariffRow { int id = 0; QString code, tarif; std::optional<double> prix; };
struct ChoiceRow { int id = 0; QString code, inscrit; };

} // namespace tivolan::store
