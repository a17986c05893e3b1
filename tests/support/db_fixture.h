/*
 * Builds a real database in a temporary folder that goes away with the fixture. A test calls
 * create(), fills tables through the add methods, then calls close() so that the code under test
 * can open the same file itself. Every add method turns its arguments into a map of column names
 * and values and ends in row(), which writes through the fixture's own connection. Filling
 * therefore works only between create() and close().
 */
#pragma once
// A temporary program folder with a small database built in a few lines.

#include "qt_printers.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace tivolan::testing {

class DbFixture {
public:
    DbFixture() = default;

    QString folder() const { return dir_.path(); }
    // Tests that check the stored result open a second connection on this same path.
    QString dbPath() const { return QDir(dir_.path()).filePath(QStringLiteral("Mabase.mdb")); }
    QString path(const QString &relative) const { return QDir(dir_.path()).filePath(relative); }

    // Creates an empty database and keeps a connection to fill it.
    DbFixture &create()
    {
        store::Connection::create(dbPath());
        // The file has to exist before this connection opens it; row() and conn() depend on it.
        conn_ = std::make_unique<store::Connection>(dbPath());
        return *this;
    }
    // Releases the fixture's own connection (the code under test opens its own).
    void close() { conn_.reset(); }
    // Dereferences the pointer unchecked, so it must not be called before create() or after
    // close().
    const store::Connection &conn() const { return *conn_; }

    int row(const QString &table, const QVariantMap &values) { return store::insertRow(*conn_, table, values); }

    int addClass(const QString &code, const QString &nom, const QString &sigle)
    {
        return row(store::t::Classes, {{"Code_Classe", code}, {"Nom_Classe", nom}, {"SIGLE_Classe", sigle}});
    }
    int addNation(const QString &code, const QString &nom, const QString &sigle)
    {
        return row(store::t::Nations, {{"Code_Nation", code}, {"Nationalité", nom}, {"SIGLE_nation", sigle}});
    }
    int addTown(const QString &code, const QString &cp, const QString &nom, const QString &sigle)
    {
        return row(store::t::Villes, {{"Code_Ville", code}, {"Code_Postal", cp}, {"Nom_Ville", nom}, {"SIGLE_ville", sigle}});
    }
    int addTariff(const QString &code, const QString &text, const QVariant &price)
    {
        return row(store::t::Resto, {{"Code_tarif", code}, {"Tarif_en_clair", text}, {"Tarif_nb", price}});
    }
    int addChoice(const QString &table, const QString &code, const QString &text)
    {
        // Column names come from the schema, so one method serves several tables. Field 0 is
        // skipped, and the table needs at least three fields: the code goes into field 1 and the
        // text into field 2.
        const auto &def = store::tableDef(table);
        return row(table, {{def.fields[1].name, code}, {def.fields[2].name, text}});
    }
    int addPupil(const store::Pupil &p) { return row(store::t::Eleves, store::pupilValues(p)); }

    // A pupil with the fields lists use most; the rest stay empty.
    int addPupil(const QString &noms, const QString &prenoms, const QString &sexe, const QDate &nele,
                 const QString &classe, const QString &nationalite = {}, const QString &cp = {})
    {
        store::Pupil p;
        p.noms = noms;
        p.prenoms = prenoms;
        p.sexe = sexe;
        p.nele = nele;
        p.classe = classe;
        p.nationalite = nationalite;
        p.codePostal = cp;
        return addPupil(p);
    }

    // A complete school record.
    int addSchool(const QVariantMap &overrides = {})
    {
        QVariantMap v{{"Nom_école", "Ecole Jules Ferry"},
                      {"adresse_école", "12 rue des Ecoles"},
                      {"code_postal", "69100"},
                      {"commune_école", "VILLEURBANNE"},
                      {"Tél_école", "04 78 00 00 00"},
                      {"FAX", "04 78 00 00 01"},
                      {"Email", "ecole@exemple.fr"},
                      {"Sitecole", "www.ecole-exemple.fr"},
                      {"sexe_dir", 2},
                      {"Nom_dirlo", "Mme MARTIN"},
                      {"DiversA", "Natation"},
                      {"DiversB", "Chorale"}};
        // An override replaces the default of the same column or adds a new one. For example
        // {"sexe_dir", 1} turns the 2 above into 1 and leaves the other columns alone.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            v[it.key()] = it.value();
        return row(store::t::Ecole, v);
    }

private:
    // Declared before conn_ so that it is destroyed after it: the connection closes before the
    // folder is deleted.
    QTemporaryDir dir_;
    std::unique_ptr<store::Connection> conn_;
};

} // namespace tivolan::testing
