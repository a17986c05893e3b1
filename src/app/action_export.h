#pragma once
// `tivolan --exporter DOCUMENT FICHIER`: writes a document to a file, as the
// document window would, its format chosen by the file's extension (.pdf,
// .csv, .xlsx, .txt); `tivolan --exporter --liste` lists the documents.

#include "actions.h"

#include <QByteArray>
#include <QDate>

namespace tivolan::app {

int runExporter(const ActionRequest &request, const ActionOutput &output);

// The same, on a given day (tests).
int runExporterOn(const ActionRequest &request, const ActionOutput &output, const QDate &today);

// The lines of `--exporter --liste`: the name, a blank, the description.
QString exporterList();

} // namespace tivolan::app
