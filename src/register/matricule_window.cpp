/*
 * Shows the register in a table filtered by school year and passes the chosen year on when the
 * document is asked for. The constructor only builds the widgets; reload() must be called to fill
 * the year list and the rows. After that, a change of year runs readRows, which queries the
 * database, replaces the model's entries and updates the count. The context function is called
 * again for each operation, so none of them works from a stored folder.
 */
#include "matricule_window.h"

#include "common/paths.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tivolan::reg {

// Read-only table over a list of entries, one row each. The eleven columns are set in three places
// that must stay in step: columnCount, the names in headerData and the cases in data.
class MatriculeModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setEntries(QList<MatriculeEntry> entries)
    {
        // The reset pair tells attached views to drop their indexes; without it they could ask
        // data() for rows that are gone.
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }
    // A valid parent is a cell, and cells of a flat table have no children, hence 0.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 11; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList names{QStringLiteral("N°"),          QStringLiteral("Nom"),
                                       QStringLiteral("Prénoms"),     QStringLiteral("Né(e) le"),
                                       QStringLiteral("à"),           QStringLiteral("Parents"),
                                       QStringLiteral("Adresse"),     QStringLiteral("Admis(e) le"),
                                       QStringLiteral("Classe"),      QStringLiteral("Radié(e) le"),
                                       QStringLiteral("Destination")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < names.size())
            return names[section];
        return QAbstractTableModel::headerData(section, o, role);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const MatriculeEntry &e = entries_[index.row()];
        const auto day = [](const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
        switch (index.column()) {
        case 0: return e.number;
        case 1: return e.noms;
        case 2: return e.prenoms;
        case 3: return day(e.nele);
        case 4: return e.neA;
        case 5: {
            QStringList parents{e.pere, e.mere};
            // A null QString equals an empty one, so blank parents are dropped and a single parent
            // shows without a slash.
            parents.removeAll(QString());
            return parents.join(QStringLiteral(" / "));
        }
        case 6: return QStringList{e.adresse, e.codePostal, e.town}.join(QLatin1Char(' ')).simplified();
        case 7: return day(e.admitted);
        case 8: return e.classe;
        case 9: return day(e.removedOn);
        case 10: return e.destination;
        default: return {};
        }
    }

private:
    QList<MatriculeEntry> entries_;
};

MatriculeWindow::MatriculeWindow(std::function<documents::CommandContext()> context, QWidget *parent)
    : QWidget(parent, Qt::Window), context_(std::move(context))
{
    setObjectName(QStringLiteral("registrematricule"));
    setWindowTitle(kMatriculeTitle);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *yearLabel = new QLabel(QStringLiteral("&Année scolaire:"), this);
    year_ = new QComboBox(this);
    year_->setObjectName(QStringLiteral("anneematricule"));
    yearLabel->setBuddy(year_);
    top->addWidget(yearLabel);
    top->addWidget(year_);
    top->addStretch(1);
    layout->addLayout(top);
    model_ = new MatriculeModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("listematricule"));
    table_->setAccessibleName(QStringLiteral("Registre matricule des élèves"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("nombrematricule"));
    layout->addWidget(count_);
    auto *buttons = new QHBoxLayout;
    auto *document = new QPushButton(QStringLiteral("&Document (imprimer, PDF, tableur)"), this);
    document->setObjectName(QStringLiteral("documentmatricule"));
    auto *close = new QPushButton(QStringLiteral("&Fermer"), this);
    close->setObjectName(QStringLiteral("fermer"));
    buttons->addWidget(document);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(document, &QPushButton::clicked, this, &MatriculeWindow::showDocument);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The box is still empty here, and reload() blocks this signal while filling it, so building
    // the window reads nothing.
    connect(year_, &QComboBox::currentIndexChanged, this, &MatriculeWindow::readRows);
    resize(1100, 600);
}

MatriculeWindow::~MatriculeWindow() = default;

std::optional<int> MatriculeWindow::chosenYear() const
{
    // The entry for every year carries no data, and an empty box has none either; both give
    // nullopt.
    const QVariant v = year_->currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

void MatriculeWindow::chooseYear(std::optional<int> firstYear)
{
    // findData gives -1 for a year not offered, which falls back to index 0, every year. The rows
    // are read again only if the index really changes.
    const int at = firstYear ? year_->findData(*firstYear) : 0;
    year_->setCurrentIndex(std::max(0, at));
}

void MatriculeWindow::reload()
{
    const auto ctx = context_();
    // Must be taken before clear() empties the box, so that the choice can be restored below if it
    // is still offered.
    const std::optional<int> was = year_->count() ? chosenYear() : std::nullopt;
    QList<int> years;
    // On a store error no year is offered; readRows then opens the database itself and shows its
    // own failure in the label.
    try {
        const store::Connection c(databasePath(ctx.folder));
        years = matriculeYears(c, ctx.clock.today());
    } catch (const store::StoreError &) {
    }
    // Without the blocker, clearing and refilling the box would start readRows on half-built
    // lists; one explicit call follows instead.
    const QSignalBlocker quiet(year_);
    year_->clear();
    year_->addItem(QStringLiteral("Toutes les années"));
    for (const int y : years)
        year_->addItem(QStringLiteral("%1 - %2").arg(y).arg(y + 1), y);
    const int at = was ? year_->findData(*was) : 0;
    year_->setCurrentIndex(std::max(0, at));
    readRows();
}

// On failure the entries stay empty, so the table is emptied too and the label shows the message
// in place of the counts.
void MatriculeWindow::readRows()
{
    const auto ctx = context_();
    QString failure;
    QList<MatriculeEntry> entries;
    try {
        const store::Connection c(databasePath(ctx.folder));
        entries = readMatricule(c, chosenYear());
    } catch (const store::StoreError &e) {
        failure = e.kind == store::StoreError::Missing ? QStringLiteral("Aucune base de données en service.")
                                                       : store::describe(e).replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    }
    int removed = 0;
    for (const auto &e : entries)
        removed += e.removed ? 1 : 0;
    // Taken before the list is moved into the model.
    const int n = int(entries.size());
    model_->setEntries(std::move(entries));
    table_->resizeColumnsToContents();
    count_->setText(failure.isEmpty() ? QStringLiteral("%1 élève(s) au registre: %2 présent(s), %3 radié(s)")
                                            .arg(n)
                                            .arg(n - removed)
                                            .arg(removed)
                                      : failure);
}

void MatriculeWindow::showDocument()
{
    // runMatricule queries the database again, so the document can differ from the rows on screen
    // if the data has changed since.
    auto ctx = context_();
    runMatricule(ctx, chosenYear());
}

} // namespace tivolan::reg
