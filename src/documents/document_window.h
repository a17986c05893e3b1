#pragma once
// The document window `superdoc`: shows the text a producer hands over and
// lets the user copy, clear, save, print it and go back to the dashboard;
// beside those, a menu to preview the pages, export the text as a PDF file
// and a list's rows as a CSV file into DOCUMENTS, and open that folder.
// Created once, then only shown and hidden.

#include "common/dialogs.h"
#include "sink.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QPlainTextEdit;
class QPrinter;

namespace tivolan::documents {

class DocumentWindow : public QMainWindow, public DocumentSink {
    Q_OBJECT
public:
    // Gives the printer a print job goes to; nothing when there is none.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

    struct Hooks {
        std::function<void()> showDashboard; // "Retour au Tableau de bord"
        std::function<void()> help;          // "?" and F1; the item is disabled without it
        PrinterFactory printer;              // empty: the system's default printer
        // Runs the print preview dialog; empty: shown modally.
        std::function<void(QDialog &preview)> runPreview;
        // Opens a folder in the desktop's file manager (false when it could
        // not); empty: the desktop's own.
        std::function<bool(const QString &folder)> openFolder;
    };

    DocumentWindow(Dialogs &dialogs, QString programFolder, Hooks hooks = {}, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    void ShowDocument(const QString &text) override;
    void setDocumentRows(const DocumentRows &rows) override;
    void setDocumentRowsMaker(const RowsMaker &make) override;
    void setDocumentTitle(const QString &title) override;

    // The text the menu items act on. As long as the user has not edited the
    // box, it is the text exactly as handed over (its CR and LF untouched);
    // once the user has edited it, it is the box's own text, each line ended
    // by CR LF as a text box gives it.
    QString text() const;

    void copyText();
    void clearText();
    void saveText();
    void printText();
    void goBack();

    // The menu "Aperçu et exports".
    void previewText();
    void exportPdf();
    void exportCsv();
    void exportXlsx();
    void openDocumentsFolder();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setRaw(const QString &text);
    void exportRows(bool xlsx);
    // The title given with the document, else its title line.
    QString documentTitleText() const;
    // The school's name, the author of a PDF; empty when it cannot be read.
    QString schoolName() const;

    Dialogs &dialogs_;
    // Shown while a modal window (the progress window) had the keyboard:
    // the window takes it when that one goes.
    bool activateWhenUnblocked_ = false;
    QString folder_;
    Hooks hooks_;
    QString raw_;
    QString title_;
    RowsMaker rows_; // none: the text has no rows behind it
    QPlainTextEdit *box_ = nullptr;
    QAction *editeur_ = nullptr;
    QAction *regfic_ = nullptr;
    QAction *exportCsv_ = nullptr;
    QAction *exportXlsx_ = nullptr;
};

// The system's default printer, or nothing when none is installed.
std::unique_ptr<QPrinter> defaultPrinter();

} // namespace tivolan::documents
