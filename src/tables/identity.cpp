/*
 * Asks for the school's ten identification fields one after another and stores them in the Ecole
 * table. The record with the lowest identifier supplies the proposed answers and is then updated;
 * if the table is empty, default texts are proposed and a record is inserted. Reading and writing
 * each open their own connection, so none is held here while the user types, and nothing is
 * written before the last question is answered.
 */
#include "identity.h"

#include "common/paths.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/writers.h"

#include <QSqlQuery>

namespace tivolan::tables {

namespace {

// field has to be the exact column name in Ecole: it reads the stored value, keys the answer and
// goes into the SQL. kept cuts the answer to that many characters.
struct Question {
    const char *field;
    int kept;            // characters stored
    const char *absent;  // proposed when the field holds nothing
    const char *prompt;
    const char *title;
};

// In the order they are asked.
const Question kQuestions[] = {
    {"Nom_école", 32, "ECOLE NON IDENTIFIEE", "Définissez le nom de l'école (32 caractères maximum)",
     "Définition du NOM OFFICIEL de l'école"},
    {"adresse_école", 32, "Numéro et RUE", "Définissez l'adresse de l'école (n° et rue)",
     "Définition de l'adresse de l'école"},
    {"code_postal", 5, "12345", "Entrez le code postal (5 chiffres sans espace)", "Définition du code postal de l'école"},
    {"commune_école", 22, "Commune", "Entrez le nom de la commune (22 caractères maximum)",
     "Définition de la commune de l'école (Ville par défaut)"},
    {"Tél_école", 20, "01 23 45 67 89", "Entrez le numéro de téléphone de l'école",
     "Numéro de téléphone de la ligne de l'école"},
    {"sexe_dir", 1, "1", "Directeur = 1 - Directrice = 2 (1 seul chiffre)",
     "Direction de l'école: directeur ou directrice ?"},
    {"Nom_dirlo", 22, "Paul LEBRUN", "Entrez le Prénom et le NOM ( 22 caractères maximum)",
     "NOM du directeur ou de la directrice"},
    {"FAX", 20, "n° télécopie Fax", "Entrez le numéro de télécopie ou Fax de l'école",
     "Numéro de télécopie ou Fax de l'école"},
    {"Email", 32, "Email non défini", "Entrez l'adresse électronique de l'école (Em@il)",
     "Em@il (adresse électronique) de l'école"},
    {"Sitecole", 40, "Site web non défini", "Entrez l'URL du site web de l'école",
     "URL du site web de l'école: http://www..."},
};

const QString kSexeDir = QStringLiteral("sexe_dir");

} // namespace

// False means that the database could not be read or written. Cancelling a question does not stop
// the series: it counts as accepting the proposed text.
bool identifySchool(Dialogs &dialogs, const QString &folder)
{
    QVariantMap stored;
    // 0 stands for no record found and later selects the INSERT instead of the UPDATE.
    int schoolId = 0;
    try {
        store::Connection conn(databasePath(folder));
        QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM Ecole ORDER BY Eco_Id LIMIT 1"));
        if (q.next()) {
            schoolId = q.value(0).toInt();
            for (const auto &question : kQuestions) {
                const QString field = QString::fromUtf8(question.field);
                stored[field] = q.value(field);
            }
        }
    } catch (const store::StoreError &) {
        return false; // no database: nothing to identify
    }

    QVariantMap answers;
    for (const auto &question : kQuestions) {
        const QString field = QString::fromUtf8(question.field);
        const QVariant current = stored.value(field);
        // Only a null or missing field gets the default text; an empty text that was stored is
        // proposed as it is.
        const QString proposed = current.isNull() ? QString::fromUtf8(question.absent) : current.toString();
        const auto typed = dialogs.input(QString::fromUtf8(question.title), QString::fromUtf8(question.prompt), proposed);
        QString answer = typed && !typed->isEmpty() ? *typed : proposed;
        answer = answer.left(question.kept);
        // With 2 stored, "1er" has been cut to "1" and gives 1, while "Mme" has become "M" and
        // falls back to 2. The empty test has to come before answer[0] is read.
        if (field == kSexeDir) {
            // One digit; anything else keeps what was proposed rather than
            // losing the other nine answers.
            if (answer.isEmpty() || !answer[0].isDigit())
                answer = proposed.left(1);
            answers[field] = answer.toInt();
        } else {
            answers[field] = answer;
        }
    }

    try {
        store::Connection conn(databasePath(folder));
        if (schoolId == 0) {
            // A new database has no school record yet: this one is the first.
            store::insertRow(conn, store::t::Ecole, answers);
        } else {
            QStringList sets;
            QVariantList values;
            for (auto it = answers.begin(); it != answers.end(); ++it) {
                sets << store::quoted(it.key()) + QStringLiteral(" = ?");
                values << it.value();
            }
            // Goes last because its placeholder, in the WHERE clause, follows the ten of the SET
            // clause, which the loop keeps in step with their values.
            values << schoolId;
            conn.exec(QStringLiteral("UPDATE Ecole SET %1 WHERE Eco_Id = ?").arg(sets.join(QStringLiteral(", "))), values);
        }
    } catch (const store::StoreError &) {
        return false;
    }
    return true;
}

} // namespace tivolan::tables
