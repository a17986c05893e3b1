/*
 * Shows a small modal window in which the note of one day is typed, and hands the text back.
 * RunEditionDialog builds the dialog, places it over the agenda and blocks in exec(); the
 * constructor wires OK to accept and Annuler to reject, and that result decides between the
 * field's text and nothing. The field limits typing to NoteLength characters that Windows-1252 can
 * hold, so both limits apply before OK is pressed.
 */
#include "agenda/editiondialog.h"

#include "agenda/notes.h"
#include "common/cp1252.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QPushButton>
#include <QStyle>

namespace tivolan::agenda {

namespace {

class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Text passes when it survives the trip to Windows-1252 and back. "é" returns unchanged;
        // "Ω" returns as "?", differs and is refused, while a typed "?" is accepted.
        return decodeCp1252(encodeCp1252(input)) == input ? Acceptable : Invalid;
    }
};

QFont sansSerif(bool bold)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    // Sized in pixels like the fixed positions below: at 96 dots per inch, 9.75 points are 9.75 *
    // 96 / 72 = 13 pixels.
    f.setPixelSize(13); // 9.75 points
    f.setBold(bold);
    return f;
}

} // namespace

EditionDialog::EditionDialog(const QString &dateText, const QString &note, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Edition"));
    setWindowTitle(QStringLiteral("Agenda - Dates importantes"));
    setModal(true);

    auto *label1 = new QLabel(QStringLiteral("Edition d'un message pour le :"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(sansSerif(false));
    label1->move(8, 10);
    label1->adjustSize();

    date_ = new QLabel(dateText, this);
    date_->setObjectName(QStringLiteral("Label2"));
    date_->setFont(sansSerif(true));
    date_->setGeometry(8, 31, 228, 18);

    auto *label3 = new QLabel(QStringLiteral("(30 caractères max.)"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->move(8, 53);
    label3->adjustSize();

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Text1"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(11); // 8.25 points
    edit_->setFont(mono);
    edit_->setMaxLength(NoteLength);
    // The note file holds Windows-1252 text: a character it lacks is
    // refused as it is typed rather than saved as "?".
    edit_->setValidator(new Cp1252Validator(edit_));
    edit_->setGeometry(8, 80, 219, 22);
    edit_->setText(note);
    // With everything selected, the first key replaces the old note, even one that already fills
    // all 30 characters and would leave no room for typing.
    edit_->selectAll();

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(239, 2, 65, 48);
    auto *picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    picture->setGeometry(16, 8, 32, 32);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(239, 55, 65, 23);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(239, 81, 65, 23);
    // OK stays the default button while Annuler has the focus.
    cancel->setAutoDefault(false);
    // Escape rejects the dialog, as the cancel button does.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(312, 110);
    edit_->setFocus();
}

QString EditionDialog::text() const
{
    return edit_->text();
}

std::optional<QString> RunEditionDialog(QWidget *agenda, const QString &dateText, const QString &note)
{
    EditionDialog dialog(dateText, note, agenda);
    if (agenda) {
        // Centred across the agenda, a third of the way down.
        const QPoint origin = agenda->frameGeometry().topLeft();
        // setFixedSize in the constructor makes the size known before the dialog is shown. An 800
        // x 600 agenda at (100, 100) puts the 312 x 110 dialog at (344, 263).
        dialog.move(origin.x() + (agenda->width() - dialog.width()) / 2,
                    origin.y() + (agenda->height() - dialog.height()) / 3);
    }
    // Nothing means cancelled. An empty string is a different answer: OK was pressed on an emptied
    // field.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace tivolan::agenda
