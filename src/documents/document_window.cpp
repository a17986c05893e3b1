#include "document_window.h"

#include "document_text.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace tivolan::documents {

namespace {

QFont documentFont(qreal points, bool bold)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QAction *menuItem(QMenuBar *bar, const char *name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Draws the lines from the top of the page, starting a new page whenever
// the next line would not fit. Lines are neither wrapped nor numbered.
void printOn(QPrinter &printer, const QStringList &lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    painter.setFont(documentFont(10, false));
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageHeight = painter.device()->height();
    int y = metrics.ascent();
    for (const QString &line : lines) {
        if (y + metrics.descent() > pageHeight && y > metrics.ascent()) {
            if (!printer.newPage())
                break;
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    painter.end();
}

} // namespace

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
    central->setAutoFillBackground(true);
    QPalette blue = central->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 160));
    central->setPalette(blue);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    box_ = new QPlainTextEdit(central);
    box_->setObjectName(QStringLiteral("RichTextBox1"));
    box_->setFont(documentFont(9.75, true));
    box_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(box_);
    setCentralWidget(central);

    QMenuBar *bar = menuBar();
    editeur_ = menuItem(bar, "editeur", QStringLiteral("Edition/&Copier"));
    QAction *effacer = menuItem(bar, "effacer", QStringLiteral("E&ffacer le texte"));
    regfic_ = menuItem(bar, "regfic", QStringLiteral("&Enregistrer"));
    QAction *imprimer = menuItem(bar, "imprimer", QStringLiteral("&Imprimer"));
    QAction *backhome = menuItem(bar, "backhome", QStringLiteral("&Retour au Tableau de bord"));
    QAction *helpaide = menuItem(bar, "helpaide", QStringLiteral("?"));
    helpaide->setShortcut(QKeySequence(Qt::Key_F1));
    helpaide->setShortcutContext(Qt::WindowShortcut);
    addAction(helpaide);
    helpaide->setEnabled(bool(hooks_.help));

    connect(editeur_, &QAction::triggered, this, &DocumentWindow::copyText);
    connect(effacer, &QAction::triggered, this, &DocumentWindow::clearText);
    connect(regfic_, &QAction::triggered, this, &DocumentWindow::saveText);
    connect(imprimer, &QAction::triggered, this, &DocumentWindow::printText);
    connect(backhome, &QAction::triggered, this, &DocumentWindow::goBack);
    connect(helpaide, &QAction::triggered, this, [this] {
        if (hooks_.help)
            hooks_.help();
    });
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::setRaw(const QString &text)
{
    raw_ = text;
    box_->setPlainText(displayText(text)); // also marks the box as not edited
}

QString DocumentWindow::text() const
{
    if (!box_->document()->isModified())
        return raw_;
    return box_->toPlainText().replace(QLatin1Char('\n'), CRLF);
}

void DocumentWindow::ShowDocument(const QString &text)
{
    setRaw(text);
    editeur_->setEnabled(true);
    regfic_->setEnabled(true);
    show();
    raise();
    activateWindow();
}

void DocumentWindow::copyText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text());
    dialogs_.inform(kCopyTitle, copyMessage(), Icon::Information);
    editeur_->setEnabled(false);
}

void DocumentWindow::clearText() { setRaw(QString()); }

void DocumentWindow::saveText()
{
    QString error;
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
    if (saved != text())
        setRaw(saved);
    dialogs_.inform(kSavedTitle, savedMessage(*path), Icon::Information);
    regfic_->setEnabled(false);
}

void DocumentWindow::printText()
{
    // Each step that fails is skipped; the message follows in every case.
    std::unique_ptr<QPrinter> printer = hooks_.printer ? hooks_.printer() : defaultPrinter();
    if (printer) {
        printer->setCopyCount(1);
        printOn(*printer, printLines(text()));
    }
    dialogs_.inform(kPrintTitle, printMessage(), Icon::Information);
}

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
    goBack();
}

} // namespace tivolan::documents
