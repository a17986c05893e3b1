/*
 * Builds a dialog that edits one removed pupil's record and turns the entries into a list of field
 * changes, without writing to the database itself. The constructor fills a combo box and a set of
 * line edits, and fields_ pairs each line edit with its field name. Saving goes through check(),
 * which closes the dialog only when changes() can read the dates. The caller then calls changes()
 * again on the accepted dialog and stores the result.
 */
#include "removed_correction.h"

#include "store/schema.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivolan::dashboard {

namespace {

// An invalid date gives an empty string, so a date the record lacks opens as a blank entry.
QString day(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// These names must stay equal to those in the constructor's rows: changes() uses them to pick the
// entries it parses as dates.
bool isDateField(const QString &name) { return name == QLatin1String("néle") || name == QLatin1String("inscritle"); }

} // namespace

RemovedCorrection::RemovedCorrection(const store::RemovedPupil &removed, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("corrigerradie"));
    setWindowTitle(QStringLiteral("Correction de la fiche d'un(e) élève radié(e)"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Complétez ou corrigez la fiche; chaque changement est noté dans la fiche "
                                            "(date, ancienne et nouvelle valeur)."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    sexe_ = new QComboBox(this);
    sexe_->setObjectName(QStringLiteral("Sexe"));
    sexe_->addItem(QStringLiteral("Garçon"), QStringLiteral("1"));
    sexe_->addItem(QStringLiteral("Fille"), QStringLiteral("2"));
    sexe_->setCurrentIndex(removed.pupil.sexe == QLatin1String("2") ? 1 : 0);
    form->addRow(QStringLiteral("&Sexe:"), sexe_);
    const store::Pupil &p = removed.pupil;
    // Each name serves as the widget's object name, as the key to the column's size and as the
    // field name in changes(). The class row shows classLeft and falls back on the pupil's own
    // class when that is empty.
    const QList<std::tuple<QString, QString, QString>> rows = {
        {QStringLiteral("NOMS"), QStringLiteral("&Nom:"), p.noms},
        {QStringLiteral("Prénoms"), QStringLiteral("&Prénoms:"), p.prenoms},
        {QStringLiteral("néle"), QStringLiteral("Né(e) &le (JJ/MM/AAAA):"), day(p.nele)},
        {QStringLiteral("néà"), QStringLiteral("Né(e) &à:"), p.neA},
        {QStringLiteral("inscritle"), QStringLiteral("&Inscrit(e) le (JJ/MM/AAAA):"), day(p.inscritle)},
        {QStringLiteral("Classe"), QStringLiteral("&Classe quittée:"), removed.classLeft.isEmpty() ? p.classe : removed.classLeft},
        {QStringLiteral("Destination"), QStringLiteral("&Destination:"), removed.destination},
    };
    for (const auto &[name, label, value] : rows) {
        auto *edit = new QLineEdit(value, this);
        edit->setObjectName(name);
        // Only text columns take a length limit, read from the archive table's definition; the
        // other entries keep QLineEdit's default.
        for (const store::FieldDef &f : store::archiveTable().fields)
            if (f.name == name && f.type == store::FieldType::Text)
                edit->setMaxLength(f.size);
        form->addRow(label, edit);
        fields_ << qMakePair(name, edit);
    }
    layout->addLayout(form);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("erreurcorrection"));
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(error_);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Enregistrer"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("enregistrer"));
    buttons->addButton(QStringLiteral("A&nnuler"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RemovedCorrection::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, sizeHint().height());
}

// Searches the line edits alone. Sexe is a combo box kept outside fields_, so asking for it gives
// nullptr, as an unknown name does.
QLineEdit *RemovedCorrection::field(const QString &name) const
{
    for (const auto &[n, edit] : fields_)
        if (n == name)
            return edit;
    return nullptr;
}

std::optional<QList<store::FieldChange>> RemovedCorrection::changes(QString &error) const
{
    // The combo box contributes its item data, "1" or "2", not the label shown. The list carries
    // an entry for every field, edited or not.
    QList<store::FieldChange> out{{QStringLiteral("Sexe"), sexe_->currentData()}};
    for (const auto &[name, edit] : fields_) {
        const QString text = edit->text().trimmed();
        // An emptied date skips the parsing and goes out through the last branch as an empty
        // string, so clearing a date is not an error.
        if (isDateField(name) && !text.isEmpty()) {
            const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
            if (!d.isValid()) {
                error = QStringLiteral("La date \"") + text + QStringLiteral("\" n'est pas au format JJ/MM/AAAA.");
                return std::nullopt;
            }
            out << store::FieldChange{name, d};
        } else if (name == QLatin1String("Classe")) {
            // One entry feeds two columns, so the pupil's class and the class left stay equal
            // after a correction.
            out << store::FieldChange{QStringLiteral("Classe"), text} << store::FieldChange{QStringLiteral("Classequittée"), text};
        } else {
            out << store::FieldChange{name, text};
        }
    }
    return out;
}

void RemovedCorrection::check()
{
    QString error;
    // Only the success of the reading matters here; the list itself is dropped and built again by
    // the caller.
    if (!changes(error)) {
        error_->setText(error);
        return;
    }
    accept();
}

} // namespace tivolan::dashboard
