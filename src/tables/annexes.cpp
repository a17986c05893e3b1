#include "annexes.h"

#include "common/paths.h"
#include "common/twips.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QSet>
#include <QTableView>

namespace tivolan::tables {

// The grid's model: dates are shown and typed as in the record window
// (JJ/MM/AAAA) and stored as ISO text; a date that cannot be read is refused.
class TableModel : public QSqlTableModel {
public:
    TableModel(QObject *parent, const QSqlDatabase &db, const store::TableDef &def) : QSqlTableModel(parent, db)
    {
        for (int i = 0; i < def.fields.size(); ++i)
            if (def.fields[i].type == store::FieldType::Date)
                dateColumns_.insert(i);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant v = QSqlTableModel::data(index, role);
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && dateColumns_.contains(index.column()) && !v.isNull())
            return store::displayDate(v);
        return v;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role == Qt::EditRole && dateColumns_.contains(index.column())) {
            const QString typed = value.toString().trimmed();
            if (typed.isEmpty())
                return QSqlTableModel::setData(index, QVariant(QMetaType::fromType<QString>()), role);
            const auto d = store::parseTypedDate(typed);
            if (!d) {
                refused = true;
                return false;
            }
            return QSqlTableModel::setData(index, d->toString(Qt::ISODate), role);
        }
        return QSqlTableModel::setData(index, value, role);
    }

    bool refused = false;

private:
    QSet<int> dateColumns_;
};

namespace {

struct TableItem {
    const char *name;
    const char *caption;
    QString table;
};

const QList<TableItem> &tableItems()
{
    static const QList<TableItem> items = {
        {"diversA", "&Activité A", store::t::ActiviteA}, {"DiversB", "&Activité B", store::t::ActiviteB},
        {"classes", "&CLASSES", store::t::Classes},       {"schooltable", "EC&OLE", store::t::Ecole},
        {"pupils", "E&LEVES", store::t::Eleves},          {"etude", "&ETUDE", store::t::Etudesurv},
        {"nations", "&NATIONS", store::t::Nations},       {"cantine", "&TARIFS CANTINE", store::t::Resto},
        {"towns", "&VILLES", store::t::Villes},
    };
    return items;
}

} // namespace

Annexes::Annexes(Dialogs &dialogs, QString folder, Hooks hooks, QWidget *parent)
    : QMainWindow(parent), dialogs_(dialogs), folder_(std::move(folder)), hooks_(std::move(hooks)),
      table_(store::t::Classes)
{
    setObjectName(QStringLiteral("Annexes"));
    setWindowTitle(QStringLiteral(" Fenêtre de gestion des tables de données secondaires"));
    resize(px(11580), px(7935));

    auto *central = new QWidget(this);
    central->setAutoFillBackground(true);
    QPalette orange = central->palette();
    orange.setColor(QPalette::Window, QColor(255, 128, 0));
    central->setPalette(orange);
    setCentralWidget(central);

    grid_ = new QTableView(central);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setGeometry(twipsRect(120, 120, 11295, 7695));
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Ajouter un enregistrement"), this, &Annexes::addRecord);
        menu.addAction(QStringLiteral("Supprimer l'enregistrement"), this, &Annexes::deleteRecord);
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    auto *add = new QAction(QStringLiteral("Ajouter un enregistrement"), this);
    add->setObjectName(QStringLiteral("ajouter"));
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(add, &QAction::triggered, this, &Annexes::addRecord);
    addAction(add);
    auto *remove = new QAction(QStringLiteral("Supprimer l'enregistrement"), this);
    remove->setObjectName(QStringLiteral("supprimer"));
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(remove, &QAction::triggered, this, &Annexes::deleteRecord);
    addAction(remove);

    QMenuBar *bar = menuBar();
    // Eleven items across the window's width.
    QFont menuFont = bar->font();
    menuFont.setPointSizeF(menuFont.pointSizeF() * 0.85);
    bar->setFont(menuFont);
    for (const auto &item : tableItems()) {
        QAction *a = bar->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QString::fromUtf8(item.name));
        const QString table = item.table;
        connect(a, &QAction::triggered, this, [this, table] { chooseTable(table); });
    }
    QAction *back = bar->addAction(QStringLiteral("&Retour au Tableau de Bord"));
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QAction::triggered, this, [this] {
        submitPending();
        if (hooks_.back)
            hooks_.back();
    });
    QAction *help = bar->addAction(QStringLiteral("?"));
    help->setObjectName(QStringLiteral("helpannexes"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setEnabled(bool(hooks_.help));
    connect(help, &QAction::triggered, this, [this] {
        if (hooks_.help)
            hooks_.help();
    });
}

Annexes::~Annexes() { releaseDatabase(); }

bool Annexes::chooseTable(const QString &table)
{
    submitPending();
    releaseDatabase();
    table_ = table;
    try {
        connection_ = std::make_unique<store::Connection>(databasePath(folder_));
        auto *model = new TableModel(this, connection_->db(), store::tableDef(table));
        model_ = model;
        // Edits are written when the user leaves the row (or the window).
        model_->setEditStrategy(QSqlTableModel::OnManualSubmit);
        model_->setTable(store::quoted(store::tableDef(table).name));
        model_->setSort(0, Qt::AscendingOrder);
        if (!model_->select())
            throw store::StoreError(store::StoreError::Failed, connection_->path(), model_->lastError().text());
        while (model_->canFetchMore())
            model_->fetchMore();
        // The headers read as the fields are named.
        const auto &fields = store::tableDef(table).fields;
        for (int i = 0; i < fields.size(); ++i)
            model_->setHeaderData(i, Qt::Horizontal, fields[i].name);
        grid_->setModel(model_);
        connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, model] {
            if (model->refused) {
                model->refused = false;
                dialogs_.inform(QStringLiteral("Erreur dans les données"),
                                QStringLiteral("Tapez la date sous la forme JJ/MM/AAAA (par exemple 03/05/2016)."),
                                Icon::Critical);
            }
        });
        connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &now, const QModelIndex &before) {
                    // Only the row being left is written; entering a new, empty
                    // row writes nothing.
                    if (!model_ || submitting_ || !before.isValid() || now.row() == before.row()
                        || !rowDirty(before.row()))
                        return;
                    const int row = now.row(), column = now.column();
                    if (submitPending(row) && row >= 0 && row < model_->rowCount())
                        grid_->setCurrentIndex(model_->index(row, column));
                });
        grid_->resizeColumnsToContents();
        grid_->scrollToTop();
        return true;
    } catch (const std::exception &) {
        releaseDatabase();
        dialogs_.inform(QStringLiteral("Erreur dans les données"), QStringLiteral("Problème dans la base de données..."),
                        Icon::Critical);
        return false;
    }
}

bool Annexes::rowDirty(int row) const
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return false;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (model_->isDirty(model_->index(row, c)))
            return true;
    return false;
}

bool Annexes::submitPending(int keepRow)
{
    if (!model_ || submitting_ || !model_->isDirty())
        return true;
    // Writing moves the grid's current row, which would ask for a write again.
    submitting_ = true;
    // A row added (it has no identifier yet) and left empty is dropped rather
    // than written blank.
    for (int r = model_->rowCount() - 1; r >= 0; --r) {
        const QSqlRecord record = model_->record(r);
        if (!record.isNull(0) || r == keepRow)
            continue;
        bool empty = true;
        for (int c = 1; c < record.count() && empty; ++c)
            empty = record.isNull(c);
        if (empty)
            model_->revertRow(r);
    }
    const bool written = !model_->isDirty() || model_->submitAll();
    if (!written)
        reportRefusal();
    submitting_ = false;
    return written;
}

void Annexes::reportRefusal()
{
    dialogs_.inform(QStringLiteral("Erreur dans les données"),
                    joinLines({QStringLiteral("La valeur saisie n'a pas pu être enregistrée:"),
                               QStringLiteral("elle est trop longue pour ce champ ou ne convient pas"),
                               QStringLiteral("à son type (texte, nombre, date AAAA-MM-JJ)..."), QString(),
                               QStringLiteral("La ligne reprend sa valeur précédente.")}),
                    Icon::Critical);
    model_->revertAll();
}

void Annexes::releaseDatabase()
{
    if (model_) {
        if (model_->isDirty() && !model_->submitAll())
            model_->revertAll();
        grid_->setModel(nullptr);
        delete model_;
        model_ = nullptr;
    }
    connection_.reset();
}

void Annexes::addRecord()
{
    if (!model_)
        return;
    if (!submitPending())
        return;
    const int row = model_->rowCount();
    model_->insertRow(row);
    grid_->setCurrentIndex(model_->index(row, 1));
    grid_->edit(model_->index(row, 1));
}

void Annexes::deleteRecord()
{
    if (!model_)
        return;
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return;
    const QString id = model_->data(model_->index(current.row(), 0)).toString();
    if (dialogs_.ask(QStringLiteral("Suppression d'un enregistrement"),
                     joinLines({QStringLiteral("Voulez-vous supprimer l'enregistrement n°") + QLatin1Char(' ') + id,
                                QStringLiteral("de la table ") + table_ + QStringLiteral(" ?")}),
                     Buttons::YesNo, Icon::Question)
        != Answer::Yes)
        return;
    model_->removeRow(current.row());
    if (!model_->submitAll())
        reportRefusal();
    model_->select();
}

void Annexes::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!connection_)
        chooseTable(table_);
}

void Annexes::closeEvent(QCloseEvent *event)
{
    // Closing writes what was typed and lets go of the file.
    submitPending();
    releaseDatabase();
    event->accept();
}

} // namespace tivolan::tables
