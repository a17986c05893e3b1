#pragma once
// The note-entry dialog "Agenda - Dates importantes".

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tivolan::agenda {

class EditionDialog : public QDialog {
    Q_OBJECT
public:
    // dateText: "Lundi 17 Septembre 2007"; note: the note before editing.
    EditionDialog(const QString &dateText, const QString &note, QWidget *parent = nullptr);

    QString text() const;

private:
    QLabel *date_ = nullptr;
    QLineEdit *edit_ = nullptr;
};

// Shows the dialog modally over the agenda window; the typed text on OK,
// nothing on Annuler (or Escape).
std::optional<QString> RunEditionDialog(QWidget *agenda, const QString &dateText,
                                        const QString &note);

} // namespace tivolan::agenda
