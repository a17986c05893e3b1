#include "promotion_window.h"

#include "store/collation.h"
#include "store/connection.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tivolan::dashboard {

namespace {

constexpr int kClassColumn = 0, kNextColumn = 4;
constexpr int kIndexRole = Qt::UserRole;
const QString kTitle = QStringLiteral("Passage de fin d'année");
const QString kAllClasses = QStringLiteral("(toutes les classes)");

// The destination cell is edited in a list of the choices.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(std::function<QStringList()> choices, QObject *parent)
        : QStyledItemDelegate(parent), choices_(std::move(choices))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(choices_());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    std::function<QStringList()> choices_;
};

QString dayText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

} // namespace

PromotionWindow::PromotionWindow(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> release,
                                 QWidget *parent)
    : QDialog(parent), dialogs_(dialogs), clock_(clock), folder_(std::move(folder)), release_(std::move(release))
{
    setObjectName(QStringLiteral("passageannuel"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Vérifiez pour chaque élève la classe proposée pour l'an prochain "
                                            "(double-clic pour la changer; un élève maintenu garde sa classe).\n"
                                            "Rien n'est modifié avant \"Valider le passage\"; la base est d'abord "
                                            "sauvegardée dans le dossier Database."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *settings = new QGridLayout;
    auto *yearLabel = new QLabel(QStringLiteral("Année scolaire qui se &termine:"), this);
    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("anneepassage"));
    yearLabel->setBuddy(year_);
    auto *dateLabel = new QLabel(QStringLiteral("&Date de radiation des élèves qui partent:"), this);
    removedOn_ = new QDateEdit(this);
    removedOn_->setObjectName(QStringLiteral("dateradiation"));
    removedOn_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    removedOn_->setCalendarPopup(true);
    dateLabel->setBuddy(removedOn_);
    settings->addWidget(yearLabel, 0, 0);
    settings->addWidget(year_, 0, 1);
    settings->addWidget(dateLabel, 0, 2);
    settings->addWidget(removedOn_, 0, 3);
    auto *classLabel = new QLabel(QStringLiteral("&Classe montrée:"), this);
    classFilter_ = new QComboBox(this);
    classFilter_->setObjectName(QStringLiteral("classemontree"));
    classLabel->setBuddy(classFilter_);
    auto *wholeLabel = new QLabel(QStringLiteral("T&oute la classe vers:"), this);
    wholeClass_ = new QComboBox(this);
    wholeClass_->setObjectName(QStringLiteral("touteclasse"));
    wholeLabel->setBuddy(wholeClass_);
    auto *apply = new QPushButton(QStringLiteral("A&ppliquer à la classe"), this);
    apply->setObjectName(QStringLiteral("appliquerclasse"));
    settings->addWidget(classLabel, 1, 0);
    settings->addWidget(classFilter_, 1, 1);
    settings->addWidget(wholeLabel, 1, 2);
    settings->addWidget(wholeClass_, 1, 3);
    settings->addWidget(apply, 1, 4);
    // Long class names shorten the lists rather than widen the window past
    // a small screen; given room, the lists take it.
    for (QComboBox *list : {year_, classFilter_, wholeClass_}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
    }
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);
    layout->addLayout(settings);

    auto *tables = tables_ = new QHBoxLayout;
    pupils_ = new QTableWidget(0, 5, this);
    pupils_->setObjectName(QStringLiteral("elevespassage"));
    pupils_->setAccessibleName(QStringLiteral("Elèves et classe de l'an prochain"));
    pupils_->setHorizontalHeaderLabels({QStringLiteral("Classe cette année"), QStringLiteral("Nom"),
                                        QStringLiteral("Prénoms"), QStringLiteral("Né(e) le"),
                                        QStringLiteral("Classe l'an prochain")});
    pupils_->verticalHeader()->hide();
    pupils_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pupils_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed);
    pupils_->setItemDelegateForColumn(kNextColumn, new ChoiceDelegate([this] { return choices(); }, pupils_));
    tables->addWidget(pupils_, 3);
    numbers_ = new QTableWidget(0, 3, this);
    numbers_->setObjectName(QStringLiteral("classespassage"));
    numbers_->setAccessibleName(QStringLiteral("Classes et passages"));
    numbers_->setHorizontalHeaderLabels(
        {QStringLiteral("Classe"), QStringLiteral("Cette année"), QStringLiteral("L'an prochain")});
    numbers_->verticalHeader()->hide();
    numbers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    numbers_->setSelectionMode(QAbstractItemView::NoSelection);
    tables->addWidget(numbers_, 2);
    layout->addLayout(tables, 1);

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
    connect(apply, &QPushButton::clicked, this, [this] {
        if (classFilter_->currentIndex() > 0)
            applyToClass(classFilter_->currentText(), wholeClass_->currentText());
    });
    connect(classFilter_, &QComboBox::currentIndexChanged, this, &PromotionWindow::showClass);
    connect(year_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            setSchoolYear(year_->currentData().toInt());
    });
    connect(removedOn_, &QDateEdit::dateChanged, this, [this](const QDate &d) { plan_.removedOn = d; });
    connect(pupils_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!filling_ && item->column() == kNextColumn)
            pupilChanged(item->row());
    });
    resize(1100, 620);
}

QStringList PromotionWindow::choices() const
{
    return QStringList(plan_.classes) << maintenance::kNoClass << kLeavesSchool;
}

QString PromotionWindow::shownDestination(const maintenance::PromotionPupil &p) const
{
    return p.leaves ? kLeavesSchool : p.to.trimmed().isEmpty() ? maintenance::kNoClass : p.to;
}

bool PromotionWindow::load()
{
    try {
        plan_ = maintenance::promotionPlan(folder_, clock_.today());
    } catch (const store::StoreError &e) {
        dialogs_.inform(kTitle, store::describe(e), Icon::Critical);
        return false;
    }
    filling_ = true;
    year_->clear();
    for (int y = plan_.firstYear - 2; y <= plan_.firstYear + 1; ++y)
        year_->addItem(maintenance::schoolYearText(y), y);
    year_->setCurrentIndex(2);
    removedOn_->setDate(plan_.removedOn);
    classFilter_->clear();
    classFilter_->addItem(kAllClasses);
    classFilter_->addItems(plan_.classes);
    classFilter_->addItem(maintenance::kNoClass);
    wholeClass_->clear();
    wholeClass_->addItems(choices());
    filling_ = false;
    fillPupils();
    fitToContents();
    return true;
}

namespace {

// The width a table needs to show all its columns whole, at their contents' width.
int wholeWidth(const QTableWidget *t)
{
    int width = 2 * t->frameWidth() + t->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < t->columnCount(); ++c)
        width += std::max(static_cast<const QAbstractItemView *>(t)->sizeHintForColumn(c), t->horizontalHeader()->sectionSizeHint(c));
    return width;
}

} // namespace

void PromotionWindow::fitToContents()
{
    // Each table gets the room its columns need; the window asks for the
    // sum, within the screen (a table too wide for it scrolls).
    const int pupils = wholeWidth(pupils_), numbers = wholeWidth(numbers_);
    tables_->setStretch(0, pupils);
    tables_->setStretch(1, numbers);
    const QMargins m = layout()->contentsMargins();
    wanted_ = pupils + numbers + tables_->spacing() + m.left() + m.right() + 2;
    QSize size = sizeHint();
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(size);
}

QSize PromotionWindow::sizeHint() const
{
    return QDialog::sizeHint().expandedTo(QSize(std::max(1100, wanted_), 620));
}

void PromotionWindow::fillPupils()
{
    filling_ = true;
    pupils_->setRowCount(0);
    pupils_->setRowCount(int(plan_.pupils.size()));
    for (int row = 0; row < plan_.pupils.size(); ++row) {
        const auto &p = plan_.pupils[row];
        const QStringList cells{p.from.trimmed().isEmpty() ? maintenance::kNoClass : p.from, p.noms, p.prenoms,
                                dayText(p.nele), shownDestination(p)};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            item->setData(kIndexRole, row);
            if (col != kNextColumn)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            pupils_->setItem(row, col, item);
        }
    }
    pupils_->resizeColumnsToContents();
    pupils_->horizontalHeader()->setStretchLastSection(true);
    filling_ = false;
    showClass();
    updateNumbers();
}

void PromotionWindow::showClass()
{
    const int chosen = classFilter_->currentIndex();
    const QString key = store::foldKey(classFilter_->currentText());
    for (int row = 0; row < pupils_->rowCount(); ++row) {
        const auto &p = plan_.pupils[pupils_->item(row, kClassColumn)->data(kIndexRole).toInt()];
        const bool shown = chosen <= 0
                           || (classFilter_->currentText() == maintenance::kNoClass ? p.from.trimmed().isEmpty()
                                                                                    : store::foldKey(p.from) == key);
        pupils_->setRowHidden(row, !shown);
    }
}

void PromotionWindow::pupilChanged(int row)
{
    auto &p = plan_.pupils[pupils_->item(row, kClassColumn)->data(kIndexRole).toInt()];
    const QString text = pupils_->item(row, kNextColumn)->text();
    p.leaves = text == kLeavesSchool;
    p.to = p.leaves ? QString() : text == maintenance::kNoClass ? QString() : text;
    updateNumbers();
}

bool PromotionWindow::setDestination(int pupilId, const QString &choice)
{
    if (!choices().contains(choice))
        return false;
    for (int row = 0; row < pupils_->rowCount(); ++row)
        if (plan_.pupils[pupils_->item(row, kClassColumn)->data(kIndexRole).toInt()].id == pupilId) {
            pupils_->item(row, kNextColumn)->setText(choice); // through itemChanged
            return true;
        }
    return false;
}

void PromotionWindow::applyToClass(const QString &className, const QString &choice)
{
    if (!choices().contains(choice))
        return;
    const bool none = className == maintenance::kNoClass;
    for (int row = 0; row < pupils_->rowCount(); ++row) {
        const auto &p = plan_.pupils[pupils_->item(row, kClassColumn)->data(kIndexRole).toInt()];
        if (none ? p.from.trimmed().isEmpty() : store::foldKey(p.from) == store::foldKey(className))
            pupils_->item(row, kNextColumn)->setText(choice);
    }
}

void PromotionWindow::setSchoolYear(int firstYear)
{
    plan_.firstYear = firstYear;
    plan_.removedOn = maintenance::endOfSchoolYear(firstYear);
    maintenance::proposeAll(plan_);
    filling_ = true;
    const int at = year_->findData(firstYear);
    if (at >= 0)
        year_->setCurrentIndex(at);
    removedOn_->setDate(plan_.removedOn);
    filling_ = false;
    fillPupils();
}

void PromotionWindow::updateNumbers()
{
    const auto numbers = maintenance::resultingNumbers(plan_);
    QHash<QString, int> today;
    int without = 0;
    for (const auto &p : plan_.pupils) {
        if (p.from.trimmed().isEmpty())
            ++without;
        else
            ++today[store::foldKey(p.from)];
    }
    numbers_->setRowCount(0);
    numbers_->setRowCount(int(numbers.size()) - 1);
    for (int row = 0; row + 1 < numbers.size(); ++row) {
        const QString &name = numbers[row].first;
        const int now = name == maintenance::kNoClass ? without : today.value(store::foldKey(name));
        numbers_->setItem(row, 0, new QTableWidgetItem(name));
        for (const auto &[col, n] : {std::pair{1, now}, std::pair{2, numbers[row].second}}) {
            auto *item = new QTableWidgetItem(QString::number(n));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            numbers_->setItem(row, col, item);
        }
    }
    numbers_->resizeColumnsToContents();
    leaving_->setText(QStringLiteral("Quittent l'école: %1 élève(s) (gardés dans le registre des élèves radiés)")
                          .arg(numbers.last().second));
}

void PromotionWindow::confirm()
{
    // A cell being edited counts.
    if (QWidget *editor = pupils_->focusWidget(); editor && editor != pupils_)
        pupils_->setFocus();
    if (release_)
        release_();
    outcome_ = maintenance::runPromotion(dialogs_, clock_, folder_, plan_);
    if (outcome_.done)
        accept();
}

} // namespace tivolan::dashboard
