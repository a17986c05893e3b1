/*
 * Describes the database tables as data and turns those descriptions into SQL. The nine-table list
 * is built on the first call of schema() and kept for the life of the program, so the references
 * handed out stay valid. The register of removed pupils is derived from the first of those tables,
 * so a field added there also appears in the register. createTableSql joins the definitions made
 * by columnSql, and both pass names through quoted.
 */
#include "schema.h"

#include <stdexcept>

namespace tivolan::store {

namespace {

FieldDef id(const char *name) { return {QString::fromUtf8(name), FieldType::Id, 0}; }
FieldDef text(const char *name, int size) { return {QString::fromUtf8(name), FieldType::Text, size}; }
FieldDef date(const char *name) { return {QString::fromUtf8(name), FieldType::Date, 0}; }

QList<TableDef> build()
{
    // Elèves has to stay first, because archiveTable and archiveFirstFieldCount take
    // schema().first() as the pupil table. The order of its fields matters too: pupilFromRecord
    // expects a row that holds them in this order.
    return {
        {t::Eleves,
         {id("ID"), text("Sexe", 1), text("NOMS", 30), text("Prénoms", 25), date("néle"),
          text("néà", 50), text("Adresse", 50), text("Père", 40), text("Mère", 40),
          date("inscritle"), text("téldom", 25), text("télpère", 25), text("télmère", 25),
          text("Tel4", 25), text("Photos", 25), text("Observations", 80),
          text("Informations", 80), text("Classe", 50), text("Nationalité", 40),
          text("CodePostal", 5), text("Tarifcantine", 40), text("Etudesurveillée", 40),
          text("ActivitéA", 40), text("ActivitéB", 40), text("email", 50),
          text("matricule", 25)}},
        {t::Classes, {id("Cla_Id"), text("Code_Classe", 1), text("Nom_Classe", 40), text("SIGLE_Classe", 4)}},
        {t::Nations, {id("Nat_Id"), text("Code_Nation", 1), text("Nationalité", 40), text("SIGLE_nation", 3)}},
        {t::Villes,
         {id("Vil_Id"), text("Code_Ville", 1), text("Code_Postal", 5), text("Nom_Ville", 40),
          text("SIGLE_ville", 10)}},
        {t::Resto,
         {id("Rest_Id"), text("Code_tarif", 1), text("Tarif_en_clair", 40),
          {QStringLiteral("Tarif_nb"), FieldType::Real, 0}}},
        {t::Ecole,
         {id("Eco_Id"), text("Nom_école", 50), text("adresse_école", 50), text("code_postal", 5),
          text("commune_école", 50), text("Tél_école", 20), text("FAX", 20), text("Email", 50),
          text("Sitecole", 80), {QStringLiteral("sexe_dir"), FieldType::Integer, 0},
          text("Nom_dirlo", 40), text("DiversA", 25), text("DiversB", 25)}},
        {t::Etudesurv, {id("EtuID"), text("Codetude", 1), text("inscrit", 25)}},
        {t::ActiviteA, {id("DivAID"), text("CodeactiviteA", 1), text("inscrit", 25)}},
        {t::ActiviteB, {id("DivBID"), text("CodeactiviteB", 1), text("inscrit", 25)}},
    };
}

} // namespace

const QList<TableDef> &schema()
{
    static const QList<TableDef> tables = build();
    return tables;
}

const TableDef &archiveTable()
{
    static const TableDef table = [] {
        TableDef def{t::Radies, {id("Rad_Id")}};
        for (FieldDef f : schema().first().fields) {
            // A table can have one primary key, and Rad_Id already is it. The pupil's ID therefore
            // becomes a plain integer, which may also repeat in the register. The loop works on a
            // copy, so the shared schema keeps its Id type.
            if (f.type == FieldType::Id)
                f.type = FieldType::Integer;
            def.fields << f;
        }
        def.fields << date("Radiéle") << text("Classequittée", 50);
        // Added later, in this order; older registers get them on opening.
        def.fields << text("Destination", 80) << text("Sigleclasse", 4) << text("Nomécole", 50)
                   << text("Directeur", 40) << FieldDef{QStringLiteral("Sexedir"), FieldType::Integer, 0}
                   << text("Corrections", 20000);
        return def;
    }();
    return table;
}

// Rad_Id, the fields of Elèves, then the removal date and the class left: 1 + 26 + 2 = 29 today.
// The six fields appended after those are not counted.
int archiveFirstFieldCount() { return 1 + int(schema().first().fields.size()) + 2; }

const TableDef &promotionsTable()
{
    static const TableDef table{t::Passages, {id("Pas_Id"), text("Annéescolaire", 9), date("Passéle")}};
    return table;
}

const QList<TableDef> &addedTables()
{
    static const QList<TableDef> tables{archiveTable(), promotionsTable()};
    return tables;
}

const TableDef &tableDef(const QString &name)
{
    for (const auto &t : schema())
        if (t.name == name)
            return t;
    // The register and the promotions are not in schema(), so the loop above cannot find them and
    // they are matched by name here.
    if (name == t::Radies)
        return archiveTable();
    if (name == t::Passages)
        return promotionsTable();
    throw std::out_of_range("unknown table");
}

QString quoted(const QString &identifier)
{
    QString s = identifier;
    // A double quote inside a quoted SQL identifier is written twice; left single, it would end
    // the name early.
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString columnSql(const FieldDef &f)
{
    const QString n = quoted(f.name);
    switch (f.type) {
    case FieldType::Id: return n + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    // Both %1 are filled by the first arg, so a size of 3 ends in length("SIGLE_nation") <= 3. A
    // NULL passes the check, since SQLite rejects a row only when the condition is false.
    case FieldType::Text: return QStringLiteral("%1 TEXT CHECK(length(%1) <= %2)").arg(n).arg(f.size);
    case FieldType::Date: return n + QStringLiteral(" TEXT");
    case FieldType::Real: return n + QStringLiteral(" REAL");
    case FieldType::Integer: return n + QStringLiteral(" INTEGER");
    }
    return n;
}

QString createTableSql(const TableDef &table)
{
    QStringList columns;
    for (const auto &f : table.fields)
        columns << columnSql(f);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), columns.join(QStringLiteral(", ")));
}

} // namespace tivolan::store
