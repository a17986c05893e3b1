#pragma once
// Every document the program makes, by a stable French name, for the
// command line (`tivolan --exporter DOCUMENT FICHIER`): each runs the very
// command the menus run, with answers given instead of asked, and gives the
// text the document window would show, with the rows behind it for a list.
//
// A document about one pupil has a name ending in ":ID" (the pupil's record
// number), one about a class ":CLASSE" (the class's sigle or name), one of
// a reference entry ":CODE" (the entry's code), one of a birth year
// ":ANNEE". To add a document, add one line to the table in
// document_catalog.cpp.

#include "sink.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tivolan::documents {

// What a document is asked for with.
struct CatalogRequest {
    QString folder;        // the program folder, holding Mabase.mdb
    QString argument;      // what follows ":" in the name; empty without
    QDate today;
    QString anneeScolaire; // "Année scolaire 2026 - 2027"
};

// A document made: its text, its title, the rows behind it (none for a
// document that is not a list).
struct CatalogDocument {
    QString text;
    QString title;
    RowsMaker rows;
};

// Runs the command. Nothing, with `error` set (French), when no document was made.
using CatalogProducer = std::function<std::optional<CatalogDocument>(const CatalogRequest &, QString &error)>;

struct CatalogEntry {
    QString name;        // "registre", "classe:CLASSE", "certificat-scolarite:ID"
    QString description; // French, one line
    CatalogProducer produce;

    // The name without its ":..." part.
    QString stem() const { return name.section(QLatin1Char(':'), 0, 0); }
    bool takesArgument() const { return name.contains(QLatin1Char(':')); }
};

const QList<CatalogEntry> &documentCatalog();

// Adds a document made outside this library (the legal register's) to the
// end of the list; a name already listed is left as it is.
void addCatalogEntry(const CatalogEntry &entry);

// The entry a name given on the command line designates ("classe:CP" gives
// the entry "classe:CLASSE" and the argument "CP"); nothing when none.
const CatalogEntry *findCatalogEntry(const QString &given, QString &argument);

// Runs a command of the menus with a sink that keeps what it hands over and
// dialogs that answer: Yes to a confirmation, No to the removal question,
// `input` to an input box. The messages it shows become `error`.
std::optional<CatalogDocument> runHeadless(const CatalogRequest &request, const QString &input,
                                           const std::function<bool(CommandContext &)> &command, QString &error);

} // namespace tivolan::documents
