#pragma once
// A document laid out on pages: the printer's, the preview's and the PDF
// file's. Courier New 10 pt, three empty lines at the top of the text, the
// line breaks of the document window, no wrapping; a long text flows onto
// further pages, and a form feed (FF, 12) starts a new page, again with the
// three empty lines.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace tivolan::documents {

// The text cut at its form feeds, each part given the top margin and split
// into lines as printing does (document_text.h, printLines).
QList<QStringList> pageTexts(const QString &raw);

// The pages of paper: each part of `pageTexts` starts a page and flows onto
// as many as it needs, `linesPerPage` lines each (at least one).
QList<QStringList> paginate(const QString &raw, int linesPerPage);

struct PageOptions {
    // A footer on every page: the document's title and "page n / N".
    bool footer = false;
    QString title;
};

// The footer line of page n of N, `width` characters wide at most.
QString footerLine(const QString &title, int page, int pages, int width);

// Paints the document on the device, a page at a time; pages outside the
// device's page ranges (when it has some) are left out. False when the
// device cannot be painted on (a printer that does not start).
bool paintDocument(QPagedPaintDevice &device, const QString &raw, const PageOptions &options = {});

// The document as a PDF file: A4, fonts embedded, text selectable, `title`
// as the file's title.
QByteArray pdfBytes(const QString &raw, const QString &title);

} // namespace tivolan::documents
