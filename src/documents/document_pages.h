#pragma once
// A document on pages: the printer's, the preview's and the PDF file's, all
// in the one layout of page_layout.h. The line breaks are the document
// window's; a form feed (FF, 12) starts a new page, with three empty lines
// at its top as at the top of the text.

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

// The foot line of page n of N, `width` characters wide at most: the title
// on the left, "page n / N" on the right.
QString footerLine(const QString &title, int page, int pages, int width);

// Paints the document on the device in its page layout (page_layout.h).
// False when the device cannot be painted on (a printer that does not start).
bool paintDocument(QPagedPaintDevice &device, const QString &raw, const QString &title = QString());

// What a PDF file says of itself.
struct PdfInfo {
    QString title;  // the document's title
    QString author; // the school's name
};

// The document as a PDF file: fonts embedded, text selectable, the title and
// the author given, TIVOLAN and its version as its creator.
QByteArray pdfBytes(const QString &raw, const PdfInfo &info);

// The PDF with an author in its information dictionary (Qt writes none).
QByteArray withPdfAuthor(const QByteArray &pdf, const QString &author);

} // namespace tivolan::documents
