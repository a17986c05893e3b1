#include "removed_register.h"

#include "lines.h"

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

constexpr int kIdRole = Qt::UserRole;
constexpr int kSurnameRole = Qt::UserRole + 1;
constexpr int kFirstNamesRole = Qt::UserRole + 2;

QString shown(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

} // namespace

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

    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("listeradies"));
    table_->setAccessibleName(QStringLiteral("Elèves radiés"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénoms"), QStringLiteral("Né(e) le"),
                                       QStringLiteral("Classe quittée"), QStringLiteral("Radié(e) le")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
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
    reenrol_ = new QPushButton(QStringLiteral("Réi&nscrire l'élève"), this);
    reenrol_->setObjectName(QStringLiteral("reinscrire"));
    auto *close = new QPushButton(QStringLiteral("&Fermer"), this);
    close->setObjectName(QStringLiteral("fermer"));
    buttons->addWidget(print_);
    buttons->addWidget(reenrol_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(search_, &QLineEdit::textChanged, this, &RemovedRegister::filter);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RemovedRegister::updateButtons);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { printAgain(); });
    connect(print_, &QPushButton::clicked, this, &RemovedRegister::printAgain);
    connect(reenrol_, &QPushButton::clicked, this, &RemovedRegister::reenrol);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 520);
    updateButtons();
}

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
    table_->setRowCount(0);
    table_->setRowCount(int(removed.size()));
    for (int row = 0; row < removed.size(); ++row) {
        const store::RemovedPupil &r = removed[row];
        const QStringList cells{r.pupil.noms, r.pupil.prenoms, shown(r.pupil.nele), r.classLeft, shown(r.removedOn)};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            item->setData(kIdRole, r.archiveId);
            item->setData(kSurnameRole, r.pupil.noms);
            item->setData(kFirstNamesRole, r.pupil.prenoms);
            table_->setItem(row, col, item);
        }
    }
    table_->resizeColumnsToContents();
    count_->setText(failure.isEmpty() ? QStringLiteral("%1 élève(s) radié(s) dans le registre").arg(removed.size())
                                      : QString(failure).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
    filter(search_->text());
    updateButtons();
}

int RemovedRegister::chosenId() const
{
    const QList<QTableWidgetItem *> chosen = table_->selectedItems();
    if (chosen.isEmpty() || table_->isRowHidden(chosen.first()->row()))
        return 0;
    return chosen.first()->data(kIdRole).toInt();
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
        if (documents::runReenrolment(ctx, id))
            reload();
    }
}

void RemovedRegister::filter(const QString &typed)
{
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem *item = table_->item(row, 0);
        table_->setRowHidden(row, !matchesPupil(typed, item->data(kSurnameRole).toString(),
                                                item->data(kFirstNamesRole).toString()));
    }
    updateButtons();
}

void RemovedRegister::updateButtons()
{
    const bool chosen = chosenId() != 0;
    print_->setEnabled(chosen);
    reenrol_->setEnabled(chosen);
}

} // namespace tivolan::dashboard
