/*
 * Turns maps of field names and values into INSERT statements, and turns a pupil record into such
 * a map. Names reach the SQL text only after being found in the table's schema, while values
 * travel as bound parameters. The keys pupilValues writes have to match the schema's names
 * exactly, or insertRow throws.
 */
#include "writers.h"

#include "readers.h"
#include "schema.h"

#include <QSqlQuery>

namespace tivolan::store {

int insertRow(const Connection &c, const QString &table, const QVariantMap &values)
{
    const TableDef &def = tableDef(table);
    QStringList names, marks;
    QVariantList bound;
    // The map iterates in key order, and names, marks and bound grow together, so the nth
    // placeholder gets the nth value: two entries give "?, ?" and two bound values.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const FieldDef *field = nullptr;
        for (const auto &f : def.fields)
            if (f.name == it.key())
                field = &f;
        if (!field)
            throw StoreError(StoreError::Failed, c.path(), QStringLiteral("champ inconnu: ") + it.key());
        names << quoted(field->name);
        marks << QStringLiteral("?");
        bound << it.value();
    }
    // An empty map has no column list to write, so the row is asked for with DEFAULT VALUES
    // instead.
    QString sql = names.isEmpty()
                      ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(def.name))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(def.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery q = c.exec(sql, bound);
    return q.lastInsertId().toInt();
}

QVariantMap pupilValues(const Pupil &p)
{
    // A null string becomes a null variant that keeps the string type; an empty string that is not
    // null stays an empty text.
    auto text = [](const QString &s) { return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); };
    QVariantMap m;
    // Left out when 0, so that an insert leaves the identifier to the database instead of writing
    // 0.
    if (p.id != 0)
        m[QStringLiteral("ID")] = p.id;
    m[QStringLiteral("Sexe")] = text(p.sexe);
    m[QStringLiteral("NOMS")] = text(p.noms);
    m[QStringLiteral("Prénoms")] = text(p.prenoms);
    m[QStringLiteral("néle")] = dateToStored(p.nele);
    m[QStringLiteral("néà")] = text(p.neA);
    m[QStringLiteral("Adresse")] = text(p.adresse);
    m[QStringLiteral("Père")] = text(p.pere);
    m[QStringLiteral("Mère")] = text(p.mere);
    m[QStringLiteral("inscritle")] = dateToStored(p.inscritle);
    m[QStringLiteral("téldom")] = text(p.teldom);
    m[QStringLiteral("télpère")] = text(p.telpere);
    m[QStringLiteral("télmère")] = text(p.telmere);
    m[QStringLiteral("Tel4")] = text(p.tel4);
    m[QStringLiteral("Photos")] = text(p.photos);
    m[QStringLiteral("Observations")] = text(p.observations);
    m[QStringLiteral("Informations")] = text(p.informations);
    m[QStringLiteral("Classe")] = text(p.classe);
    m[QStringLiteral("Nationalité")] = text(p.nationalite);
    m[QStringLiteral("CodePostal")] = text(p.codePostal);
    m[QStringLiteral("Tarifcantine")] = text(p.tarifcantine);
    m[QStringLiteral("Etudesurveillée")] = text(p.etudesurveillee);
    m[QStringLiteral("ActivitéA")] = text(p.activiteA);
    m[QStringLiteral("ActivitéB")] = text(p.activiteB);
    m[QStringLiteral("email")] = text(p.email);
    m[QStringLiteral("matricule")] = text(p.matricule);
    return m;
}

} // namespace tivolan::store
