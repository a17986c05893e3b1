#include "promotion_window.h"

#include "store/connection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tivolan::dashboard {

namespace {
constexpr int kNextColumn = 2, kNumbersColumn = 3;
const QString kTitle = QStringLiteral("Passage de fin d'année");
} // namespace

PromotionWindow::PromotionWindow(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> release,
                                 QWidget *parent)
    : QDialog(parent), dialogs_(dialogs), clock_(clock), folder_(std::move(folder)), release_(std::move(release))
{
    setObjectName(QStringLiteral("passageannuel"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Choisissez pour chaque classe la classe de ses élèves l'an prochain.\n"
                                            "Rien n'est modifié avant \"Valider le passage\"; la base est d'abord "
                                            "sauvegardée dans le dossier Database."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("classespassage"));
    table_->setAccessibleName(QStringLiteral("Classes et passages"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Classe cette année"), QStringLiteral("Élèves"),
                                       QStringLiteral("Classe l'an prochain"), QStringLiteral("Élèves l'an prochain")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(table_, 1);
    leaving_ = new QLabel(this);
    leaving_->setObjectName(QStringLiteral("partants"));
    layout->addWidget(leaving_);
    auto *buttons = new QHBoxLayout;
    confirm_ = new QPushButton(QStringLiteral("&Valider le passage"), this);
    confirm_->setObjectName(QStringLiteral("validerpassage"));
    auto *cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    cancel->setObjectName(QStringLiteral("annulerpassage"));
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(confirm_, &QPushButton::clicked, this, &PromotionWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 480);
}

bool PromotionWindow::load()
{
    try {
        plan_ = maintenance::promotionPlan(folder_);
    } catch (const store::StoreError &e) {
        dialogs_.inform(kTitle, store::describe(e), Icon::Critical);
        return false;
    }
    table_->setRowCount(0);
    table_->setRowCount(int(plan_.size()));
    QStringList choices;
    for (const auto &m : plan_)
        choices << m.from;
    for (int row = 0; row < plan_.size(); ++row) {
        const auto &m = plan_[row];
        table_->setItem(row, 0, new QTableWidgetItem(m.from));
        auto *count = new QTableWidgetItem(QString::number(m.pupils));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 1, count);
        auto *next = new QComboBox(table_);
        next->setObjectName(QStringLiteral("vers%1").arg(row));
        next->addItems(choices);
        next->addItem(kLeavesSchool);
        next->setCurrentIndex(m.to.isEmpty() ? int(choices.size()) : int(choices.indexOf(m.to)));
        connect(next, &QComboBox::currentIndexChanged, this, &PromotionWindow::updateNumbers);
        table_->setCellWidget(row, kNextColumn, next);
        auto *result = new QTableWidgetItem;
        result->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, kNumbersColumn, result);
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    updateNumbers();
    return true;
}

QList<maintenance::ClassMove> PromotionWindow::plan() const
{
    QList<maintenance::ClassMove> out = plan_;
    for (int row = 0; row < out.size(); ++row) {
        const auto *next = qobject_cast<QComboBox *>(table_->cellWidget(row, kNextColumn));
        out[row].to = next->currentIndex() >= out.size() ? QString() : next->currentText();
    }
    return out;
}

void PromotionWindow::updateNumbers()
{
    const auto numbers = maintenance::resultingNumbers(plan());
    for (int row = 0; row < plan_.size(); ++row)
        table_->item(row, kNumbersColumn)->setText(QString::number(numbers[row].second));
    leaving_->setText(QStringLiteral("Quittent l'école: %1 élève(s) (gardés dans le registre des élèves radiés)")
                          .arg(numbers.last().second));
}

void PromotionWindow::confirm()
{
    if (release_)
        release_();
    outcome_ = maintenance::runPromotion(dialogs_, clock_, folder_, plan());
    if (outcome_.done)
        accept();
}

} // namespace tivolan::dashboard
