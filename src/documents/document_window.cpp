/*
 * Shows a document in an editable box and carries out the menu's commands on it. The commands take
 * their content from text(), which gives the text as handed over until the user edits it, while
 * the list exports call the rows maker instead. ShowDocument clears the title and the rows, so a
 * producer must set those after it, not before. Messages and questions go through dialogs_, and
 * the hooks can replace the printer, the running of the preview and the opening of the folder. The
 * window is hidden rather than destroyed when the user leaves it.
 */
#include "document_window.h"

#include "document_pages.h"
#include "document_text.h"
#include "page_layout.h"
#include "print_to_file.h"
#include "spreadsheet.h"

#include "common/paths.h"
#include "store/readers.h"

#include "common/safe_file.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWindow>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace tivolan::documents {

namespace {

// The type hint and the fixed pitch steer Qt towards another fixed-width font where Courier New is
// missing, so that columns made with spaces stay aligned.
QFont documentFont(qreal points, bool bold)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The object name identifies the item independently of its French caption, which can then change
// without breaking a lookup by name. The bar owns the action.
QAction *menuItem(QMenuBar *bar, const char *name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The same for an entry of a drop-down menu, which then owns the action.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The name a print job carries in the printer's queue.
QString jobName(const QString &raw)
{
    const QString title = documentTitle(raw);
    return title.isEmpty() ? QStringLiteral("Document TIVOLAN") : title;
}

} // namespace

// The null result is a normal case that callers must handle: printText gives up with a message,
// while previewText falls back on a PDF printer.
std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

DocumentWindow::DocumentWindow(Dialogs &dialogs, QString programFolder, Hooks hooks, QWidget *parent)
    : QMainWindow(parent), dialogs_(dialogs), folder_(std::move(programFolder)), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("superdoc"));
    setWindowTitle(QStringLiteral("Fenêtre d'édition et d'impression des listes ou documents divers"));
    resize(724, 620);

    auto *central = new QWidget(this);
    // A child widget does not paint its own background by default; without this the blue set below
    // would not show in the 5-pixel margins around the box.
    central->setAutoFillBackground(true);
    QPalette blue = central->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 160));
    central->setPalette(blue);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    box_ = new QPlainTextEdit(central);
    box_->setObjectName(QStringLiteral("RichTextBox1"));
    box_->setAccessibleName(QStringLiteral("Texte du document"));
    box_->setFont(documentFont(9.75, true));
    // Lines are never folded at the window's edge, so the line breaks on screen are those of the
    // text itself.
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(box_);
    setCentralWidget(central);

    QMenuBar *bar = menuBar();
    editeur_ = menuItem(bar, "editeur", QStringLiteral("Edition/&Copier"));
    QAction *effacer = menuItem(bar, "effacer", QStringLiteral("E&ffacer le texte"));
    regfic_ = menuItem(bar, "regfic", QStringLiteral("&Enregistrer"));
    QAction *imprimer = menuItem(bar, "imprimer", QStringLiteral("&Imprimer"));
    QMenu *exports = bar->addMenu(QStringLiteral("&Aperçu et exports"));
    exports->setObjectName(QStringLiteral("exports"));
    QAction *apercu = menuItem(exports, "apercu", QStringLiteral("Aperçu avant &impression…"));
    QAction *exportPdfItem = menuItem(exports, "exportpdf", QStringLiteral("Exporter en &PDF"));
    exportCsv_ = menuItem(exports, "exportcsv", QStringLiteral("Exporter vers un &tableur (CSV)"));
    // Both list exports start disabled and follow rows_: setDocumentRowsMaker enables them,
    // ShowDocument and clearText disable them.
    exportCsv_->setEnabled(false);
    exportXlsx_ = menuItem(exports, "exportxlsx", QStringLiteral("Exporter vers un tableur (&XLSX)"));
    exportXlsx_->setEnabled(false);
    exports->addSeparator();
    QAction *openFolder = menuItem(exports, "ouvrirdocuments", QStringLiteral("Ouvrir le dossier &DOCUMENTS"));
    QAction *backhome = menuItem(bar, "backhome", QStringLiteral("&Retour au Tableau de bord"));
    QAction *helpaide = menuItem(bar, "helpaide", QStringLiteral("?"));
    helpaide->setShortcut(QKeySequence(Qt::Key_F1));
    helpaide->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window as well ties F1 to the window itself and not just to its
    // menu bar.
    addAction(helpaide);
    // A disabled action ignores its shortcut too, so without a help hook F1 does nothing.
    helpaide->setEnabled(bool(hooks_.help));

    connect(editeur_, &QAction::triggered, this, &DocumentWindow::copyText);
    connect(effacer, &QAction::triggered, this, &DocumentWindow::clearText);
    connect(regfic_, &QAction::triggered, this, &DocumentWindow::saveText);
    connect(imprimer, &QAction::triggered, this, &DocumentWindow::printText);
    connect(backhome, &QAction::triggered, this, &DocumentWindow::goBack);
    connect(apercu, &QAction::triggered, this, &DocumentWindow::previewText);
    connect(exportPdfItem, &QAction::triggered, this, &DocumentWindow::exportPdf);
    connect(exportCsv_, &QAction::triggered, this, &DocumentWindow::exportCsv);
    connect(exportXlsx_, &QAction::triggered, this, &DocumentWindow::exportXlsx);
    connect(openFolder, &QAction::triggered, this, &DocumentWindow::openDocumentsFolder);
    connect(helpaide, &QAction::triggered, this, [this] {
        if (hooks_.help)
            hooks_.help();
    });
}

DocumentWindow::~DocumentWindow() = default;

// Keeps two forms in step: raw_ with the original line ends and the box with "\n" alone. Every
// programmed change of the text goes through here, otherwise text() could return an old raw_.
void DocumentWindow::setRaw(const QString &text)
{
    raw_ = text;
    box_->setPlainText(displayText(text)); // also marks the box as not edited
}

// For "A\rB" handed over, an untouched box gives back "A\rB"; once the user types C at the end,
// the result is "A\r\nBC". The original line ends are lost only through an edit.
QString DocumentWindow::text() const
{
    if (!box_->document()->isModified())
        return raw_;
    return box_->toPlainText().replace(QLatin1Char('\n'), CRLF);
}

// Replaces the whole previous document, then shows the window and waits briefly until it is really
// on screen.
void DocumentWindow::ShowDocument(const QString &text)
{
    setRaw(text);
    // Rows and title belong to the previous document; kept, they would be exported or printed with
    // the new text.
    rows_ = {};
    title_.clear();
    exportCsv_->setEnabled(false);
    exportXlsx_->setEnabled(false);
    // copyText and saveText each disable their own item after a success; a new document makes both
    // available again.
    editeur_->setEnabled(true);
    regfic_->setEnabled(true);
    show();
    raise();
    activateWindow();
    // While a modal window is active, this one cannot take the keyboard. The flag leaves that to
    // event(), once the modal window is gone.
    activateWhenUnblocked_ = QApplication::activeModalWidget() != nullptr;
    // The window is drawn before the command goes on and hides its progress
    // window, so that no empty screen shows between the two. Only the window
    // system's events are handled meanwhile, never the user's.
    QDeadlineTimer deadline(1000);
    // The wait lasts about one second at most, so a window system that never reports the window as
    // exposed cannot hold up the producer for good.
    while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        // processEvents returns at once when nothing is pending; the pause keeps the loop from
        // using the processor to the full.
        if (!(windowHandle() && windowHandle()->isExposed()))
            QThread::msleep(5);
    }
    if (windowHandle() && windowHandle()->isExposed()) {
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10); // sends the drawing to the window system
    }
}

// Qt sends WindowUnblocked when the modal window that blocked this one goes away. The flag is
// lowered first so that one ShowDocument leads to one activation at most, and a window hidden in
// the meantime is left alone. The event still goes on to the base class.
bool DocumentWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowUnblocked && activateWhenUnblocked_) {
        activateWhenUnblocked_ = false;
        if (isVisible()) {
            raise();
            activateWindow();
        }
    }
    return QMainWindow::event(event);
}

void DocumentWindow::copyText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text());
    dialogs_.inform(kCopyTitle, copyMessage(), Icon::Information);
    // Copying is offered once per document: the item stays disabled until the next ShowDocument.
    editeur_->setEnabled(false);
}

// Wraps fixed rows in a maker holding its own copy, so both ways of giving rows end in rows_. An
// empty list becomes an empty maker, which disables the exports.
void DocumentWindow::setDocumentRows(const DocumentRows &rows)
{
    setDocumentRowsMaker(rows.isEmpty() ? RowsMaker() : RowsMaker([rows] { return rows; }));
}

// The maker is stored, not run, so the rows are built only if the user exports them. Whatever it
// captures must stay valid until then. Enabled items mean that a maker exists, not that it will
// give rows; exportRows checks that.
void DocumentWindow::setDocumentRowsMaker(const RowsMaker &make)
{
    rows_ = make;
    exportCsv_->setEnabled(bool(rows_));
    exportXlsx_->setEnabled(bool(rows_));
}

void DocumentWindow::setDocumentTitle(const QString &title) { title_ = title; }

// The box counts as unedited afterwards, so text() returns the empty raw_, and the title falls
// back on the one derived from the text.
void DocumentWindow::clearText()
{
    setRaw(QString());
    title_.clear();
    // The rows went with the text they stood behind.
    rows_ = {};
    exportCsv_->setEnabled(false);
    exportXlsx_->setEnabled(false);
}

// The order matters: file name, clipboard, file, and only then the box. Each failure returns
// before the later steps.
void DocumentWindow::saveText()
{
    QString error;
    // Done first, so that a failure here leaves the user's clipboard as it was.
    const std::optional<QString> path = chooseDocumentFile(folder_, error);
    if (!path) {
        dialogs_.inform(kSaveFailedTitle, error, Icon::Critical);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text());
    const QMimeData *data = clipboard->mimeData();
    if (!data || !data->hasText()) {
        dialogs_.inform(kSaveFailedTitle, clipboardFailureMessage(), Icon::Critical);
        return;
    }
    // The file holds what the clipboard gives back; the box only takes it
    // once the file is written, so a failed save leaves the box as it was.
    const QString saved = clipboard->text();
    if (!writeDocumentFile(*path, saved, error)) {
        dialogs_.inform(kSaveFailedTitle, error, Icon::Critical);
        return;
    }
    // When the clipboard gave back the same text, the box is left alone and keeps its cursor and
    // undo history; otherwise it is reloaded to match the file.
    if (saved != text())
        setRaw(saved);
    dialogs_.inform(kSavedTitle, savedMessage(*path), Icon::Information);
    // Reached only after a successful write; after a failure the item stays enabled and the user
    // can try again.
    regfic_->setEnabled(false);
}

QString DocumentWindow::documentTitleText() const
{
    return title_.isEmpty() ? jobName(text()) : title_;
}

// Opens the database for this one read and closes it on leaving the try block. A runtime_error, a
// missing school and a null name all give an empty string, so an export does not fail for want of
// an author.
QString DocumentWindow::schoolName() const
{
    try {
        const store::Connection conn(databasePath(folder_));
        if (const std::optional<store::School> school = store::readSchool(conn))
            return school->nom.value_or(QString()).trimmed();
    } catch (const std::runtime_error &) {
    }
    return QString();
}

void DocumentWindow::printText()
{
    // A printer hook takes precedence, and a null result from it counts as no printer: the
    // system's default is not tried after it.
    std::unique_ptr<QPrinter> printer = hooks_.printer ? hooks_.printer() : defaultPrinter();
    if (!printer) {
        // Nothing was printed: saying the text went to the printer would be false.
        dialogs_.inform(kNoPrinterTitle, noPrinterMessage(), Icon::Critical);
        return;
    }
    const QString raw = text();
    printer->setCopyCount(1);
    printer->setDocName(documentTitleText());
    // Two checks are needed: painting may fail to start, or may run to its end and leave the
    // printer in an error state. Either one prevents the success message.
    if (!paintDocument(*printer, raw, documentTitleText()) || printer->printerState() == QPrinter::Error) {
        dialogs_.inform(kPrintFailedTitle, printFailedMessage(), Icon::Critical);
        return;
    }
    dialogs_.inform(kPrintTitle, printMessage(), Icon::Information);
}

// Builds the layout once and lets the dialog ask for painting as often as it needs. The dialog and
// its painting callback use local objects of this method, so a runPreview hook must be finished
// with the dialog when it returns.
void DocumentWindow::previewText()
{
    const QString raw = text();
    const QString title = documentTitleText();
    const PageLayout layout = PageLayout::forText(raw, title);
    std::unique_ptr<QPrinter> printer = hooks_.printer ? hooks_.printer() : defaultPrinter();
    if (!printer) {
        // No printer: the pages are shown all the same.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // PDF output needs no installed printer, so the dialog has a device to measure and paint
        // its pages on.
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    printer->setDocName(title);
    // Set before the dialog is built, so that the preview starts with the paper and orientation of
    // the layout.
    printer->setPageLayout(layout.pageLayout());

    // The dialog does not own the printer. Being declared after it, the dialog is destroyed first.
    QPrintPreviewDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("apercuimpression"));
    dialog.setWindowTitle(QStringLiteral("Aperçu avant impression - ") + title);
    // Room for a whole page and for every tool.
    if (const QScreen *screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // On a free area of 1920 by 1040 this gives 1150 by 936; on one 1200 wide, the width is
        // 1080.
        dialog.resize(std::min(1150, room.width() * 9 / 10), room.height() * 9 / 10);
    }
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&layout](QPrinter *p) { layout.paint(*p); });
    // "Print to file" in the printing dialog proposes a file of DOCUMENTS.
    PrintToFileDefault printToFile([this]() -> QString {
        QString error;
        // Without a free name the proposal is an empty string, and the error text is dropped
        // rather than shown over the preview.
        return freeExportName(folder_, QStringLiteral("Document"), QStringLiteral("pdf"), error).value_or(QString());
    });
    if (hooks_.runPreview)
        hooks_.runPreview(dialog);
    else
        dialog.exec();
}

void DocumentWindow::exportPdf()
{
    const QString raw = text();
    // Trimming removes line ends and form feeds as well as spaces, so a text of blank pages counts
    // as nothing to export.
    if (displayText(raw).trimmed().isEmpty()) {
        dialogs_.inform(kPdfTitle, nothingToExportText(), Icon::Information);
        return;
    }
    QString error;
    const std::optional<QString> path = freeExportName(folder_, QStringLiteral("Document"), QStringLiteral("pdf"), error);
    if (!path) {
        dialogs_.inform(kExportFailedTitle, error, Icon::Critical);
        return;
    }
    // The PDF is built in memory and then written in one go; a failure carries its own detail into
    // the message.
    if (const FileFailure failure = writeFileSafely(*path, pdfBytes(raw, {documentTitleText(), schoolName()}))) {
        dialogs_.inform(kExportFailedTitle, exportFailedText(*path, *failure), Icon::Critical);
        return;
    }
    if (dialogs_.ask(kPdfTitle, pdfDoneText(*path), Buttons::YesNo, Icon::Information) == Answer::Yes)
        openDocumentsFolder();
}

void DocumentWindow::exportCsv() { exportRows(false); }

void DocumentWindow::exportXlsx() { exportRows(true); }

// Common path of both list exports. The tests run from cheap to costly: is there a maker, does the
// user accept the edited text, does the maker give any rows. A file name is sought only after
// that.
void DocumentWindow::exportRows(bool xlsx)
{
    const QString title = xlsx ? kXlsxTitle : kCsvTitle;
    if (!rows_) {
        dialogs_.inform(title, noRowsText(), Icon::Information);
        return;
    }
    // The rows come from the producer and not from the box, so the user's edits would be missing
    // from the file. Any answer but Yes stops the export.
    if (box_->document()->isModified()
        && dialogs_.ask(title, editedRowsText(), Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    const DocumentRows rows = rows_();
    if (rows.isEmpty()) {
        dialogs_.inform(title, noRowsText(), Icon::Information);
        return;
    }
    QString error;
    const std::optional<QString> path =
        freeExportName(folder_, QStringLiteral("Liste"), xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"), error);
    if (!path) {
        dialogs_.inform(kExportFailedTitle, error, Icon::Critical);
        return;
    }
    // The XLSX writer also receives the title; the CSV file is made from the rows alone.
    const FileFailure failure = xlsx ? writeRowsXlsx(*path, documentTitleText(), rows) : writeFileSafely(*path, csvBytes(rows));
    if (failure) {
        dialogs_.inform(kExportFailedTitle, exportFailedText(*path, *failure), Icon::Critical);
        return;
    }
    if (dialogs_.ask(title, csvDoneText(*path), Buttons::YesNo, Icon::Information) == Answer::Yes)
        openDocumentsFolder();
}

void DocumentWindow::openDocumentsFolder()
{
    const QString folder = QDir(folder_).filePath(QStringLiteral("DOCUMENTS"));
    // The folder may not exist before the first save or export, and opening a missing folder would
    // fail.
    QDir(folder_).mkpath(QStringLiteral("DOCUMENTS"));
    const bool opened = hooks_.openFolder ? hooks_.openFolder(folder)
                                          : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!opened)
        dialogs_.inform(kOpenFolderTitle, openFolderFailedMessage(folder), Icon::Critical);
}

// Only hides the window: text, title and rows stay in place until they are replaced or cleared.
void DocumentWindow::goBack()
{
    hide();
    if (hooks_.showDashboard)
        hooks_.showDashboard();
}

void DocumentWindow::closeEvent(QCloseEvent *event)
{
    // The window lives as long as the program: closing it is going back.
    event->ignore();
    // hide() sends no close event, so this does not call closeEvent again.
    goBack();
}

} // namespace tivolan::documents
