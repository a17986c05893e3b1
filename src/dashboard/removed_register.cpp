/*
 * Shows the removed pupils in a searchable table and runs the commands that act on the chosen
 * lines. reload() fills the table from the database and hides the archive key and the names in
 * each cell; filter() hides the rows that do not match the search, and chosenIds() reads the keys
 * back from the rows that are both selected and visible. The commands start from those keys and
 * fetch a fresh context when they run. Those that alter the register call reload() afterwards,
 * which filters again and resets the buttons.
 */
#include "removed_register.h"

#include "lines.h"
#include "removed_correction.h"

#include "common/text.h"
#include "documents/removal_certificates.h"
#include "register/keeping.h"

#include "common/paths.h"
#include "documents/pupil_documents.h"
#include "store/archive.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tivolan::dashboard {

namespace {

// Data stored on the cells beside their text: the archive key for the commands, and the two names
// for the search, so neither depends on what a column displays.
constexpr int kIdRole = Qt::UserRole;
constexpr int kSurnameRole = Qt::UserRole + 1;
constexpr int kFirstNamesRole = Qt::UserRole + 2;

QString shown(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

} // namespace

// Qt::Window makes this a window of its own even when it has a parent. The constructor reads
// nothing from the database: the table stays empty until reload() is called.
RemovedRegister::RemovedRegister(std::function<documents::CommandContext()> context, QWidget *parent)
    : QWidget(parent, Qt::Window), context_(std::move(context))
{
    setObjectName(QStringLiteral("registreradies"));
    setWindowTitle(documents::kRemovedRegisterTitle);
    auto *layout = new QVBoxLayout(this);

    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("&Rechercher (nom, prénom):"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("rechercheradies"));
    search_->setClearButtonEnabled(true);
    searchLabel->setBuddy(search_);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    layout->addLayout(searchRow);

    table_ = new QTableWidget(0, 6, this);
    table_->setObjectName(QStringLiteral("listeradies"));
    table_->setAccessibleName(QStringLiteral("Elèves radiés"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénoms"), QStringLiteral("Né(e) le"),
                                       QStringLiteral("Classe quittée"), QStringLiteral("Radié(e) le"),
                                       QStringLiteral("Destination")});
    // Whole rows are selected, which is why chosenIds() can test the first cell alone.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("nombreradies"));
    layout->addWidget(count_);

    auto *buttons = new QHBoxLayout;
    print_ = new QPushButton(QStringLiteral("&Imprimer à nouveau le certificat de radiation"), this);
    print_->setObjectName(QStringLiteral("reimprimer"));
    printChosen_ = new QPushButton(QStringLiteral("Certificats de la &sélection"), this);
    printChosen_->setObjectName(QStringLiteral("certificatsselection"));
    reenrol_ = new QPushButton(QStringLiteral("Réi&nscrire l'élève"), this);
    reenrol_->setObjectName(QStringLiteral("reinscrire"));
    correct_ = new QPushButton(QStringLiteral("&Corriger la fiche radiée"), this);
    correct_->setObjectName(QStringLiteral("corrigerfiche"));
    auto *lighten = new QPushButton(QStringLiteral("A&lléger les fiches anciennes"), this);
    lighten->setObjectName(QStringLiteral("alleger"));
    purge_ = new QPushButton(QStringLiteral("&Effacer la fiche"), this);
    purge_->setObjectName(QStringLiteral("effacerfiche"));
    auto *close = new QPushButton(QStringLiteral("&Fermer"), this);
    close->setObjectName(QStringLiteral("fermer"));
    auto *more = new QHBoxLayout;
    buttons->addWidget(print_);
    buttons->addWidget(printChosen_);
    buttons->addWidget(reenrol_);
    buttons->addStretch(1);
    more->addWidget(correct_);
    more->addWidget(lighten);
    more->addWidget(purge_);
    more->addStretch(1);
    more->addWidget(close);
    layout->addLayout(buttons);
    layout->addLayout(more);

    connect(search_, &QLineEdit::textChanged, this, &RemovedRegister::filter);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RemovedRegister::updateButtons);
    // A double click does not pass through the print button, so its enabled state does not apply
    // here; printAgain() checks for itself that a line is chosen.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { printAgain(); });
    connect(print_, &QPushButton::clicked, this, &RemovedRegister::printAgain);
    connect(reenrol_, &QPushButton::clicked, this, &RemovedRegister::reenrol);
    connect(printChosen_, &QPushButton::clicked, this, &RemovedRegister::printChosen);
    connect(correct_, &QPushButton::clicked, this, &RemovedRegister::correct);
    connect(lighten, &QPushButton::clicked, this, &RemovedRegister::lighten);
    connect(purge_, &QPushButton::clicked, this, &RemovedRegister::purge);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 520);
    // Nothing is selected yet, so this greys out the buttons that need a chosen line.
    updateButtons();
}

// Replaces the whole table, and with it the selection. A failed read does not leave old lines on
// screen: the list stays empty and the count label carries the error instead.
void RemovedRegister::reload()
{
    const auto ctx = context_();
    QList<store::RemovedPupil> removed;
    QString failure;
    try {
        const store::Connection conn(databasePath(ctx.folder));
        removed = store::readRemovedPupils(conn);
    } catch (const store::StoreError &e) {
        failure = e.kind == store::StoreError::Missing ? QStringLiteral("Aucune base de données en service.")
                                                       : store::describe(e);
    }
    // Going through zero rows discards the old items before the new rows are made.
    table_->setRowCount(0);
    table_->setRowCount(int(removed.size()));
    for (int row = 0; row < removed.size(); ++row) {
        const store::RemovedPupil &r = removed[row];
        const QStringList cells{r.pupil.noms,         r.pupil.prenoms, shown(r.pupil.nele),
                                r.classLeft,          shown(r.removedOn), r.destination};
        // Every cell gets the key and the names, and every row gets an item in column 0; filter()
        // and chosenIds() use that item without testing for null.
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            item->setData(kIdRole, r.archiveId);
            item->setData(kSurnameRole, r.pupil.noms);
            item->setData(kFirstNamesRole, r.pupil.prenoms);
            table_->setItem(row, col, item);
        }
    }
    table_->resizeColumnsToContents();
    // The count is that of the whole register, so it does not shrink when a search hides rows.
    // Line breaks in an error become blanks to keep the label on one line.
    count_->setText(failure.isEmpty() ? QStringLiteral("%1 élève(s) radié(s) dans le registre").arg(removed.size())
                                      : QString(failure).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
    // New rows start out visible, so the text still in the search box has to be applied again.
    filter(search_->text());
    updateButtons();
}

// With several lines chosen this is the topmost one. Zero stands for no choice, and the callers
// test for it before doing anything.
int RemovedRegister::chosenId() const
{
    const QList<int> ids = chosenIds();
    return ids.isEmpty() ? 0 : ids.first();
}

QList<int> RemovedRegister::chosenIds() const
{
    QList<int> ids;
    // A row hidden by the search can still be selected in the table. Leaving it out keeps a
    // command from acting on a pupil the user no longer sees.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!table_->isRowHidden(row) && table_->item(row, 0)->isSelected())
            ids << table_->item(row, 0)->data(kIdRole).toInt();
    return ids;
}

void RemovedRegister::printAgain()
{
    if (const int id = chosenId()) {
        auto ctx = context_();
        documents::runRemovalCertificateAgain(ctx, id);
    }
}

void RemovedRegister::reenrol()
{
    if (const int id = chosenId()) {
        auto ctx = context_();
        // The table is read again only when the re-enrolment reports success.
        if (documents::runReenrolment(ctx, id))
            reload();
    }
}

void RemovedRegister::printChosen()
{
    const QList<int> ids = chosenIds();
    if (ids.isEmpty())
        return;
    auto ctx = context_();
    documents::runRemovalCertificates(ctx, ids);
}

// Reads the record, lets the user edit it, then writes the changes with today's date. Leaving the
// window without saving returns early, with no reload; a store error is reported and the reload
// still follows.
void RemovedRegister::correct()
{
    const int id = chosenId();
    if (!id)
        return;
    auto ctx = context_();
    const QString title = QStringLiteral("Correction de la fiche d'un(e) élève radié(e)");
    try {
        // The inner block ends the connection before the window opens, so this method holds none
        // while the user types. A second one is opened for the writing.
        std::optional<store::RemovedPupil> removed;
        {
            const store::Connection conn(databasePath(ctx.folder));
            removed = store::readRemovedPupil(conn, id);
        }
        if (!removed)
            return;
        RemovedCorrection window(*removed, this);
        if (window.exec() != QDialog::Accepted)
            return;
        QString error;
        // check() has already read these entries once, so a result is expected; the test below
        // guards the dereference of changes.
        const auto changes = window.changes(error);
        if (!changes)
            return;
        const store::Connection conn(databasePath(ctx.folder));
        // An empty result means the pupil is no longer in the register, for instance because the
        // record went away while the window was open. Otherwise it is the number of fields
        // corrected, which goes into the message.
        const std::optional<int> n = store::correctRemovedPupil(conn, id, *changes, ctx.clock.today());
        ctx.dialogs.inform(title,
                           n ? PlainNumber(*n).trimmed() + QStringLiteral(" champ(s) corrigé(s); la correction est notée dans la fiche.")
                             : QStringLiteral("Cet(te) élève ne figure plus dans le registre des élèves radiés..."),
                           n ? Icon::Information : Icon::Critical);
    } catch (const store::StoreError &e) {
        ctx.dialogs.inform(title, store::describe(e), Icon::Critical);
    }
    reload();
}

// Works on the register as a whole, whatever line is chosen, and reloads only when the returned
// number is above zero.
void RemovedRegister::lighten()
{
    auto ctx = context_();
    if (reg::runLightening(ctx.dialogs, ctx.clock, ctx.folder) > 0)
        reload();
}

void RemovedRegister::purge()
{
    const int id = chosenId();
    if (!id)
        return;
    // Only the key and the surroundings are handed over; the table changes when runPurge returns
    // true, not before.
    auto ctx = context_();
    if (reg::runPurge(ctx.dialogs, ctx.clock, ctx.folder, id))
        reload();
}

// Rows are hidden, not removed, so clearing the search brings them all back without reading the
// database.
void RemovedRegister::filter(const QString &typed)
{
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem *item = table_->item(row, 0);
        table_->setRowHidden(row, !matchesPupil(typed, item->data(kSurnameRole).toString(),
                                                item->data(kFirstNamesRole).toString()));
    }
    // Hiding or showing rows changes what chosenIds() returns without any selection signal, so the
    // buttons must be refreshed here.
    updateButtons();
}

// Commands on a single record need exactly one visible chosen line; the grouped certificates need
// at least one. With three lines chosen, only printChosen_ is enabled among these buttons.
void RemovedRegister::updateButtons()
{
    const QList<int> ids = chosenIds();
    const bool one = ids.size() == 1;
    print_->setEnabled(one);
    printChosen_->setEnabled(!ids.isEmpty());
    reenrol_->setEnabled(one);
    correct_->setEnabled(one);
    purge_->setEnabled(one);
}

} // namespace tivolan::dashboard
