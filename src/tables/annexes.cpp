/*
 * Edits the database's tables in a grid, one table at a time. Data passes from a TableModel, which
 * converts typed values and refuses bad ones, through a WithNewRow proxy that adds an empty last
 * row, to the grid. Edits wait in the model until submitPending writes them, for instance on a
 * change of row, before a deletion or on closing. chooseTable replaces the connection and the
 * model while proxy and grid stay. A record has the same row number in proxy and model, so the
 * methods use one number for both.
 */
#include "annexes.h"

#include "store/archive.h"

#include "common/paths.h"
#include "common/twips.h"
#include "store/connection.h"
#include "store/readers.h"
#include "store/schema.h"
#include "store/collation.h"
#include "store/typed_values.h"
#include "common/text.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace tivolan::tables {

// The grid's records: dates are shown and typed as in the record window
// (JJ/MM/AAAA) and stored as ISO text, prices are typed with a decimal comma;
// a value its field cannot hold is refused, with the same words as in the
// record window.
class TableModel : public QSqlTableModel {
public:
    TableModel(QObject *parent, const QSqlDatabase &db, const store::TableDef &def) : QSqlTableModel(parent, db), def_(def)
    {
    }

    // Nulls pass through unchanged, so an empty cell does not open as a 0. Dates get the same text
    // for display and editing; a real number gets its comma only in the editor, where 2.5 reads
    // "2,5".
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const QVariant v = QSqlTableModel::data(index, role);
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || v.isNull() || !known(index.column()))
            return v;
        switch (def_.fields[index.column()].type) {
        case store::FieldType::Date:
            return store::displayDate(v);
        case store::FieldType::Real:
            return role == Qt::EditRole ? QString::number(v.toDouble()).replace(QLatin1Char('.'), QLatin1Char(',')) : v;
        default:
            return v;
        }
    }

    // The value passed on is the converted one, not the typed text, so what waits in the model is
    // already in its stored form. A refusal leaves the cell as it was.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !known(index.column()))
            return QSqlTableModel::setData(index, value, role);
        const store::TypedValue v = check(index.column(), value);
        if (!v.refusal.isEmpty())
            return false;
        return QSqlTableModel::setData(index, v.value, role);
    }

    // Reads a value typed in a column; a refusal is kept for the message
    // shown once the cell's editor is closed.
    store::TypedValue check(int column, const QVariant &value)
    {
        const store::FieldDef &field = def_.fields[column];
        store::TypedValue v = store::typedValue(field, field.name, value.toString());
        if (!v.refusal.isEmpty())
            refusal = v.refusal;
        return v;
    }

    const store::TableDef &def() const { return def_; }

    // Text of the latest refusal. A later accepted value does not clear it; the closeEditor
    // handler in Annexes takes it and empties it.
    QString refusal;

private:
    bool known(int column) const { return column >= 0 && column < def_.fields.size(); }

    store::TableDef def_;
};

// Every record of the table, then an empty row: typing in it adds a record.
class WithNewRow : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    TableModel *records() const { return static_cast<TableModel *>(sourceModel()); }
    // With 3 records, rows 0 to 2 are the model's and row 3 is the empty one.
    bool isNewRow(int row) const { return sourceModel() && row == sourceModel()->rowCount(); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount() + 1;
    }
    bool hasChildren(const QModelIndex &parent = {}) const override { return rowCount(parent) > 0; }
    // The empty row has no source index to map, so its indexes are made here; the base class
    // handles the others.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (!parent.isValid() && isNewRow(row) && column >= 0 && column < columnCount())
            return createIndex(row, column);
        return QIdentityProxyModel::index(row, column, parent);
    }
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    // Goes through index() so that stepping from a record into the empty row, or back, gives a
    // valid index.
    QModelIndex sibling(int row, int column, const QModelIndex &) const override { return index(row, column); }
    // The view opens its editor on an index's buddy. The base class looks for it through the
    // source, where the empty row has nothing, so that row has to be its own buddy.
    QModelIndex buddy(const QModelIndex &index) const override
    {
        return index.isValid() && isNewRow(index.row()) ? index : QIdentityProxyModel::buddy(index);
    }
    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        if (proxy.isValid() && isNewRow(proxy.row()))
            return {};
        return QIdentityProxyModel::mapToSource(proxy);
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (index.isValid() && isNewRow(index.row()))
            return role == Qt::EditRole ? QVariant(QString()) : QVariant();
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (index.isValid() && isNewRow(index.row()))
            return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
        return QIdentityProxyModel::flags(index);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical && isNewRow(section))
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("*")) : QVariant();
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Typing in the empty row checks the value, inserts a record, then stores the value in it. The
    // check comes before the insertion so that a refused value does not leave a blank record
    // behind. An empty text adds nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || !isNewRow(index.row()))
            return QIdentityProxyModel::setData(index, value, role);
        if (role != Qt::EditRole || value.toString().isEmpty() || !records()->check(index.column(), value).refusal.isEmpty())
            return false;
        const int row = index.row();
        if (!records()->insertRow(row))
            return false;
        // The empty row has become the new record and another empty row
        // follows it: the grid's current cell and editor stay on the record.
        QModelIndexList from, to;
        // With 3 records, the insertion turns row 3 into the record and pushes the persistent
        // indexes held on the empty row to row 4. They are moved back to row 3, column by column,
        // or the editor would sit on the new empty row.
        const QModelIndexList held = persistentIndexList();
        for (const QModelIndex &p : held)
            if (p.row() == row + 1) {
                from << p;
                to << this->index(row, p.column());
            }
        changePersistentIndexList(from, to);
        return records()->setData(records()->index(row, index.column()), value, role);
    }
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
        {"diversA", "&Activité A", store::t::ActiviteA}, {"DiversB", "Activité &B", store::t::ActiviteB},
        {"classes", "&CLASSES", store::t::Classes},       {"schooltable", "EC&OLE", store::t::Ecole},
        {"pupils", "E&LEVES", store::t::Eleves},          {"etude", "&ETUDE", store::t::Etudesurv},
        {"nations", "&NATIONS", store::t::Nations},       {"cantine", "&TARIFS CANTINE", store::t::Resto},
        {"towns", "&VILLES", store::t::Villes},
    };
    return items;
}

} // namespace

// Builds the window without opening the database, which is left to showEvent or to an earlier
// chooseTable. The grid gets its proxy once and keeps it, so the selection model connected below
// stays the same when the table changes: only the proxy's source is swapped.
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

    // The grid fills the window, with its margin of 120 twips, and follows
    // it when the window is resized.
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(px(120), px(120), px(120), px(120));
    layout->setSpacing(px(60));
    grid_ = new QTableView(central);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setAccessibleName(QStringLiteral("Contenu de la table"));
    layout->addWidget(grid_, 1);
    rows_ = new WithNewRow(this);
    grid_->setModel(rows_);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Cells are selected one by one; a click on the row header still selects the whole row, which
    // is what eventFilter looks for before it deletes.
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setTextElideMode(Qt::ElideRight);

    // How to add and delete, said where the user sees it.
    auto *hint = new QLabel(QStringLiteral("Pour ajouter un enregistrement, tapez-le dans la dernière ligne (marquée *). "
                                           "Pour en supprimer un, cliquez sur la case grise à gauche de sa ligne, "
                                           "puis appuyez sur la touche Suppr."),
                            central);
    hint->setObjectName(QStringLiteral("modeemploi"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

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
    remove->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    connect(remove, &QAction::triggered, this, &Annexes::deleteRecord);
    addAction(remove);
    grid_->installEventFilter(this);

    // A value refused while a cell was edited is told once its editor is closed.
    connect(grid_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (!model_ || model_->refusal.isEmpty())
            return;
        // Emptied before the dialog opens, so that the same refusal is not told again if an editor
        // closes meanwhile.
        const QString refusal = std::exchange(model_->refusal, QString());
        dialogs_.inform(QStringLiteral("Erreur dans les données"), refusal, Icon::Critical);
    });
    // Leaving an edited row writes it. A successful write rereads the table, which clears the
    // grid's current cell, so the handler then goes back to the cell the user was heading for.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                // Only the row being left is written; entering a new, empty
                // row writes nothing.
                if (!model_ || submitting_ || !before.isValid() || now.row() == before.row() || !rowDirty(before.row()))
                    return;
                // Plain numbers are kept because the index itself does not survive the reread.
                const int row = now.row(), column = now.column();
                if (submitPending(row) && row >= 0 && row < rows_->rowCount())
                    grid_->setCurrentIndex(rows_->index(row, column));
            });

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

// Members are destroyed before the base class deletes the window's children. Without this call the
// connection would go first, and the model, a child of the window, would outlive it.
Annexes::~Annexes() { releaseDatabase(); }

QSqlTableModel *Annexes::model() const { return model_; }

// Writes and closes the current table, then opens the new one on a fresh connection. A failure on
// the way, the select included, leaves neither model nor connection; table_ still names the table
// asked for, so the next showEvent tries it again.
bool Annexes::chooseTable(const QString &table)
{
    // Comes before releaseDatabase, which drops refused edits in silence, so that the user hears
    // of them.
    submitPending();
    releaseDatabase();
    // Set only after the old edits are dealt with, since reportRefusal takes the table's name from
    // it.
    table_ = table;
    try {
        connection_ = std::make_unique<store::Connection>(databasePath(folder_));
        const store::TableDef &def = store::tableDef(table);
        model_ = new TableModel(this, connection_->db(), def);
        // Edits are written when the user leaves the row (or the window).
        model_->setEditStrategy(QSqlTableModel::OnManualSubmit);
        model_->setTable(store::quoted(def.name));
        model_->setSort(0, Qt::AscendingOrder);
        if (!model_->select())
            throw store::StoreError(store::StoreError::Failed, connection_->path(), model_->lastError().text());
        // The model may load its rows in batches, and rowCount() counts only those loaded. Without
        // the loop the empty row could come after the first batch instead of the last record.
        while (model_->canFetchMore())
            model_->fetchMore();
        // The headers read as the fields are named.
        for (int i = 0; i < def.fields.size(); ++i)
            model_->setHeaderData(i, Qt::Horizontal, def.fields[i].name);
        rows_->setSourceModel(model_);
        grid_->resizeColumnsToContents();
        // A long text does not make its column wider than half the grid.
        for (int c = 0; c < rows_->columnCount(); ++c)
            grid_->setColumnWidth(c, std::min(grid_->columnWidth(c), px(5400)));
        grid_->scrollToTop();
        return true;
    } catch (const std::exception &) {
        releaseDatabase();
        dialogs_.inform(QStringLiteral("Erreur dans les données"), QStringLiteral("Problème dans la base de données..."),
                        Icon::Critical);
        return false;
    }
}

// The proxy's empty row lies one past the model's last row, so the range test answers false for
// it, as for the -1 of an invalid index.
bool Annexes::rowDirty(int row) const
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return false;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (model_->isDirty(model_->index(row, c)))
            return true;
    return false;
}

// Sends the edits of all rows, not just the current one. True also covers having no model, no
// change, or another call already writing; false means that the database refused and reportRefusal
// has reverted the edits.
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
    // Dropping empty rows may have left nothing to write, which counts as success.
    const bool written = !model_->isDirty() || model_->submitAll();
    if (!written)
        reportRefusal();
    // Cleared after reportRefusal, since its revert can also move the current row.
    submitting_ = false;
    return written;
}

// Expects a model. revertAll gives up every pending change, not only the refused row; otherwise
// the next write would send the same refused values again.
void Annexes::reportRefusal()
{
    dialogs_.inform(QStringLiteral("Erreur dans les données"),
                    joinLines({QStringLiteral("La ligne n'a pas pu être enregistrée dans la table ") + table_
                                   + QStringLiteral(":"),
                               QStringLiteral("la base de données l'a refusée."), QString(),
                               QStringLiteral("La ligne reprend ses valeurs précédentes.")}),
                    Icon::Critical);
    model_->revertAll();
}

// Edits still pending are written, or dropped without a message if refused. The proxy lets go of
// the model before it is deleted, and the connection goes last because the model reads through it.
// A second call finds nothing to do, as when the window is closed and then destroyed.
void Annexes::releaseDatabase()
{
    if (model_) {
        if (model_->isDirty() && !model_->submitAll())
            model_->revertAll();
        rows_->setSourceModel(nullptr);
        delete model_;
        model_ = nullptr;
    }
    connection_.reset();
}

// Only puts the editor on the empty row; the record comes into being when WithNewRow::setData gets
// a value. The position is worked out after the write, which may have changed the row count, and
// starts at column 1, past the identifier.
void Annexes::addRecord()
{
    if (!model_ || !submitPending())
        return;
    // The empty last row takes the new record.
    const QModelIndex at = rows_->index(rows_->rowCount() - 1, 1);
    grid_->setCurrentIndex(at);
    grid_->edit(at);
}

namespace {

// The reference tables whose values the pupils' records hold, and where.
struct Usage {
    QString table, column, pupilField;
};
const QList<Usage> &usages()
{
    // Each table is listed once, so deletionQuestion can stop at its first match.
    static const QList<Usage> list = {
        {store::t::Classes, QStringLiteral("Nom_Classe"), QStringLiteral("Classe")},
        {store::t::Nations, QStringLiteral("Nationalité"), QStringLiteral("Nationalité")},
        {store::t::Villes, QStringLiteral("Code_Postal"), QStringLiteral("CodePostal")},
        {store::t::Resto, QStringLiteral("Tarif_en_clair"), QStringLiteral("Tarifcantine")},
        {store::t::Etudesurv, QStringLiteral("inscrit"), QStringLiteral("Etudesurveillée")},
        {store::t::ActiviteA, QStringLiteral("inscrit"), QStringLiteral("ActivitéA")},
        {store::t::ActiviteB, QStringLiteral("inscrit"), QStringLiteral("ActivitéB")},
    };
    return list;
}

} // namespace

// Adds to the question a count of the pupils whose field equals the record's value. The count only
// informs and does not block the deletion. A table without a usage, an empty value or a failed
// count leaves just the question.
QString Annexes::deletionQuestion(int row) const
{
    const QString id = model_->data(model_->index(row, 0)).toString();
    QStringList lines{QStringLiteral("Voulez-vous supprimer l'enregistrement n°") + QLatin1Char(' ') + id,
                      QStringLiteral("de la table ") + table_ + QStringLiteral(" ?")};
    for (const Usage &u : usages()) {
        if (u.table != table_)
            continue;
        const QString value = model_->record(row).value(u.column).toString();
        if (value.isEmpty())
            break;
        int pupils = 0;
        try {
            // Field names cannot be bound, so they go into the text quoted; the value is bound.
            // The named collation decides which spellings count as equal, in place of the column's
            // own.
            QSqlQuery q = connection_->exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? COLLATE %3")
                                                .arg(store::quoted(store::t::Eleves), store::quoted(u.pupilField),
                                                     store::kCollation),
                                            {value});
            if (q.next())
                pupils = q.value(0).toInt();
        } catch (const store::StoreError &) {
            break;
        }
        lines << QString();
        // 0 gives a single line; 1 gives the singular warning and 2 or more the plural one, both
        // followed by the line saying that the pupils' records keep the value.
        if (pupils == 0)
            lines << QStringLiteral("Aucun élève n'a la valeur \"") + value + QStringLiteral("\".");
        else
            lines << (pupils == 1 ? QStringLiteral("Attention: 1 élève a encore la valeur \"") + value + QStringLiteral("\";")
                                  : QStringLiteral("Attention:") + PlainNumber(pupils)
                                        + QStringLiteral(" élèves ont encore la valeur \"") + value + QStringLiteral("\";"))
                  << QStringLiteral("leurs fiches la garderont, mais elle ne sera plus dans la table.");
        break;
    }
    return joinLines(lines);
}

// Deletes the record of the current cell, whether or not its whole row is selected. Three cases
// turn off early: the empty row, which has no record; a record without an identifier, which exists
// only in the model; and a pupil, who goes through removePupil.
void Annexes::deleteRecord()
{
    if (!model_)
        return;
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || rows_->isNewRow(current.row()))
        return;
    const int row = current.row();
    if (model_->record(row).isNull(0)) {
        // A record being typed and not yet written: it is simply dropped.
        model_->revertRow(row);
        return;
    }
    if (table_ == store::t::Eleves) {
        removePupil(row);
        return;
    }
    if (dialogs_.ask(QStringLiteral("Suppression d'un enregistrement"), deletionQuestion(row), Buttons::YesNo,
                     Icon::Question)
        != Answer::Yes)
        return;
    // Pending edits are written first, so that a refused deletion, which reverts everything
    // pending, does not cost the user any typed value. If the edits are refused, nothing is
    // deleted.
    if (!submitPending(row))
        return;
    // With manual submit this only marks the row; submitAll sends the DELETE.
    model_->removeRow(row);
    if (!model_->submitAll())
        reportRefusal();
    model_->select();
    while (model_->canFetchMore())
        model_->fetchMore();
}

// Archives the pupil instead of removing the row from the model. Without the today hook there is
// no removal date to give, so the user is only pointed to the other menu. The table is reread even
// when archiving fails.
void Annexes::removePupil(int row)
{
    const QString title = QStringLiteral("Radiation d'un(e) élève");
    const QSqlRecord record = model_->record(row);
    // Taken before submitPending can reread the model, so that archivePupil gets the pupil the
    // user confirmed, whatever the row holds by then.
    const int id = record.value(0).toInt();
    const QString who = record.value(QStringLiteral("Prénoms")).toString() + QLatin1Char(' ')
                        + record.value(QStringLiteral("NOMS")).toString();
    if (!hooks_.today) {
        dialogs_.inform(title,
                        joinLines({QStringLiteral("Un(e) élève ne se supprime pas ici:"),
                                   QStringLiteral("utilisez la radiation (menu ELEVES du tableau de bord),"),
                                   QStringLiteral("qui garde sa fiche dans le registre des élèves radiés.")}),
                        Icon::Information);
        return;
    }
    if (dialogs_.ask(title,
                     joinLines({QStringLiteral("Voulez-vous radier l'élève n°") + PlainNumber(id), who.trimmed() + QStringLiteral(" ?"),
                                QString(), QStringLiteral("Sa fiche ne sera pas perdue: elle sera gardée dans"),
                                QStringLiteral("le registre des élèves radiés (menu ELEVES),"),
                                QStringLiteral("d'où l'élève peut être réinscrit(e).")}),
                     Buttons::YesNo, Icon::Question)
        != Answer::Yes)
        return;
    // archivePupil is given the connection and an identifier, so it cannot see edits still waiting
    // in the model.
    if (!submitPending(row))
        return;
    try {
        if (!store::archivePupil(*connection_, id, hooks_.today()))
            dialogs_.inform(title, QStringLiteral("Cet(te) élève ne figure plus dans la base de données..."),
                            Icon::Critical);
    } catch (const store::StoreError &e) {
        dialogs_.inform(title, store::describe(e), Icon::Critical);
    }
    model_->select();
    while (model_->canFetchMore())
        model_->fetchMore();
}

// Returning true keeps the key from the grid. The modifiers have to be empty, so Ctrl+Delete stays
// with its own shortcut, which does not need a selected row.
bool Annexes::eventFilter(QObject *watched, QEvent *event)
{
    // Suppr on a whole row chosen by its record selector deletes that record.
    if (watched == grid_ && event->type() == QEvent::KeyPress && model_) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = grid_->currentIndex();
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && current.isValid()
            && grid_->selectionModel()->isRowSelected(current.row())) {
            deleteRecord();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Opens the table on the first showing, and again after releaseDatabase or a failed opening. While
// a connection is held, showing the window again leaves the model and its edits alone.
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
    // Accepted whatever submitPending returned: refused edits have been reported and reverted by
    // then.
    event->accept();
}

} // namespace tivolan::tables
