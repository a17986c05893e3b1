/*
 * Brings pupils from a spreadsheet or text file into the register, and writes the whole register
 * out as files. importPupils() asks for the file, has load() read it and match its headers, and
 * only then runs the two-page window. Going to the second page rebuilds the plan from the columns
 * as chosen and the register as it stands; no pupil is written until confirm() passes a copy of
 * that plan to writeImport(). exportRegister() needs no window: it reads the rows once and saves
 * them in two formats.
 */
#include "import_window.h"

#include "common/paths.h"
#include "common/safe_file.h"
#include "documents/export.h"
#include "formats/register_export.h"
#include "store/connection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tivolan::dashboard {

using namespace tivolan::formats;

namespace {

constexpr int kFieldColumn = 2;
const QString kCreateClass = QStringLiteral("(créer cette classe)");

QTableWidget *makeTable(const QString &name, const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Appends at the end, so rows stay in the order of the list they come from, which confirm() relies
// on for the classes. Fewer cells than columns is allowed: the rest stay empty, as for the combo
// box column of the classes.
void addRow(QTableWidget *t, const QStringList &cells)
{
    const int row = t->rowCount();
    t->insertRow(row);
    for (int i = 0; i < cells.size(); ++i)
        t->setItem(row, i, new QTableWidgetItem(cells[i]));
}

QString sourceText(Source s)
{
    switch (s) {
    case Source::OndePupils:
        return QStringLiteral("Extraction ONDE des élèves : les colonnes sont reconnues.");
    case Source::OndeGuardians:
        return QStringLiteral("Extraction ONDE des responsables : les parents seront portés sur les fiches de leurs enfants.");
    case Source::Register:
        return QStringLiteral("Export du registre de TIVOLAN : les colonnes sont reconnues.");
    case Source::Other:
        break;
    }
    return QStringLiteral("Choisissez pour chaque colonne le champ du registre qu'elle remplit.");
}

QString linesText(const QList<int> &lines)
{
    QStringList out;
    for (int l : lines)
        out << QString::number(l);
    return out.join(QStringLiteral(", "));
}

} // namespace

// Builds both pages with empty tables. load() has to succeed before the window is run, since it
// fills the column page; showSummary() fills the other. The release function may be empty and is
// called by confirm().
ImportWindow::ImportWindow(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> release,
                           QWidget *parent)
    : QDialog(parent), dialogs_(dialogs), clock_(clock), folder_(std::move(folder)), release_(std::move(release))
{
    setObjectName(QStringLiteral("importeleves"));
    setWindowTitle(kImportTitle);
    auto *layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    layout->addWidget(pages_);

    // Page 1: the columns.
    auto *first = new QWidget(pages_);
    auto *l1 = new QVBoxLayout(first);
    fileLabel_ = new QLabel(first);
    fileLabel_->setObjectName(QStringLiteral("fichierimport"));
    fileLabel_->setWordWrap(true);
    l1->addWidget(fileLabel_);
    columns_ = makeTable(QStringLiteral("colonnes"),
                         {QStringLiteral("Colonne du fichier"), QStringLiteral("Premières valeurs"),
                          QStringLiteral("Champ du registre")},
                         first);
    columns_->setSelectionMode(QAbstractItemView::NoSelection);
    l1->addWidget(columns_, 1);
    auto *b1 = new QHBoxLayout;
    auto *next = new QPushButton(QStringLiteral("&Suivant >"), first);
    next->setObjectName(QStringLiteral("suivant"));
    auto *cancel1 = new QPushButton(QStringLiteral("&Annuler"), first);
    cancel1->setObjectName(QStringLiteral("annulerimport"));
    b1->addStretch(1);
    b1->addWidget(next);
    b1->addWidget(cancel1);
    l1->addLayout(b1);
    // The order of addWidget() gives the page numbers used with setCurrentIndex(): 0 for the
    // columns, 1 for the summary.
    pages_->addWidget(first);
    connect(next, &QPushButton::clicked, this, &ImportWindow::showSummary);
    connect(cancel1, &QPushButton::clicked, this, &QDialog::reject);

    // Page 2: the summary and the choices.
    auto *second = new QWidget(pages_);
    auto *l2 = new QVBoxLayout(second);
    summary_ = new QLabel(second);
    summary_->setObjectName(QStringLiteral("resume"));
    summary_->setWordWrap(true);
    l2->addWidget(summary_);
    auto *tabs = new QTabWidget(second);
    tabs->setObjectName(QStringLiteral("details"));
    added_ = makeTable(QStringLiteral("nouveaux"),
                       {QStringLiteral("Ligne"), QStringLiteral("NOM"), QStringLiteral("Prénoms"), QStringLiteral("Né(e) le"),
                        QStringLiteral("Classe")},
                       tabs);
    known_ = makeTable(QStringLiteral("connus"),
                       {QStringLiteral("Ligne"), QStringLiteral("NOM"), QStringLiteral("Prénoms"), QStringLiteral("Né(e) le"),
                        QStringLiteral("Champs qui diffèrent (vides dans le registre : *)")},
                       tabs);
    refused_ = makeTable(QStringLiteral("refusees"), {QStringLiteral("Ligne"), QStringLiteral("Raison")}, tabs);
    classes_ = makeTable(QStringLiteral("classesabsentes"),
                         {QStringLiteral("Classe du fichier"), QStringLiteral("Sigle"), QStringLiteral("Élèves"),
                          QStringLiteral("Dans le registre")},
                         tabs);
    // showSummary() renames these tabs by position and opens number 2 for refused lines, so their
    // order must match its list.
    tabs->addTab(added_, QStringLiteral("Nouveaux élèves"));
    tabs->addTab(known_, QStringLiteral("Déjà dans le registre"));
    tabs->addTab(refused_, QStringLiteral("Lignes refusées"));
    tabs->addTab(classes_, QStringLiteral("Classes absentes"));
    l2->addWidget(tabs, 1);
    createTowns_ = new QCheckBox(QStringLiteral("Ajouter à la table des communes les codes postaux absents"), second);
    createTowns_->setObjectName(QStringLiteral("creercommunes"));
    createTowns_->setChecked(true);
    l2->addWidget(createTowns_);
    // Button ids are the positions in this list, and choices() casts the checked id to Policy. The
    // list therefore has to follow the order of the enumerators; "completer", for instance, has id
    // 1.
    policy_ = new QButtonGroup(this);
    const QList<QPair<const char *, QString>> policies = {
        {"ajouter", QStringLiteral("Ajouter les nouveaux élèves seulement")},
        {"completer", QStringLiteral("Ajouter les nouveaux élèves et compléter les champs vides des élèves déjà présents")},
        {"remplacer", QStringLiteral("Ajouter les nouveaux élèves et remplacer par ceux du fichier les champs des élèves déjà présents")},
    };
    for (int i = 0; i < policies.size(); ++i) {
        auto *r = new QRadioButton(policies[i].second, second);
        r->setObjectName(QString::fromLatin1(policies[i].first));
        policy_->addButton(r, i);
        l2->addWidget(r);
    }
    policy_->button(0)->setChecked(true);
    auto *b2 = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("< &Retour"), second);
    back->setObjectName(QStringLiteral("retourcolonnes"));
    import_ = new QPushButton(QStringLiteral("&Importer"), second);
    import_->setObjectName(QStringLiteral("importer"));
    auto *cancel2 = new QPushButton(QStringLiteral("&Annuler"), second);
    cancel2->setObjectName(QStringLiteral("annulerresume"));
    b2->addWidget(back);
    b2->addStretch(1);
    b2->addWidget(import_);
    b2->addWidget(cancel2);
    l2->addLayout(b2);
    pages_->addWidget(second);
    connect(back, &QPushButton::clicked, this, &ImportWindow::showColumns);
    connect(import_, &QPushButton::clicked, this, &ImportWindow::confirm);
    connect(cancel2, &QPushButton::clicked, this, &QDialog::reject);
    resize(980, 620);
}

bool ImportWindow::load(const QString &file)
{
    QString error;
    if (!readTableFile(file, table_, error)) {
        dialogs_.inform(kImportTitle, error, Icon::Critical);
        return false;
    }
    // Without headers there is no column to match. A file with headers but no data rows passes
    // this test.
    if (table_.header.isEmpty()) {
        dialogs_.inform(kImportTitle, QStringLiteral("Le fichier \"%1\" est vide.").arg(QFileInfo(file).fileName()), Icon::Critical);
        return false;
    }
    matching_ = matchHeaders(table_.header);
    // A recognised export keeps the matching found from its headers; one remembered in the folder
    // replaces it only for Source::Other.
    if (matching_.source == Source::Other)
        if (const auto remembered = rememberedMatching(folder_, table_.header))
            matching_.columns = *remembered;
    QString about = QStringLiteral("Fichier : ") + QDir::toNativeSeparators(file) + QStringLiteral(" (") +
                    QString::number(table_.rows.size()) + QStringLiteral(" ligne(s)");
    if (!table_.encoding.isEmpty())
        about += QStringLiteral(", ") + table_.encoding;
    about += QStringLiteral(")\n") + sourceText(matching_.source);
    fileLabel_->setText(about);

    const QList<Target> targets = targetsFor(matching_.kind);
    columns_->setRowCount(0);
    columns_->setRowCount(int(table_.header.size()));
    for (int c = 0; c < table_.header.size(); ++c) {
        columns_->setItem(c, 0, new QTableWidgetItem(table_.header[c]));
        QStringList firsts;
        // Up to three non-empty values are shown, so that blank leading rows do not hide what a
        // column holds: "", "CP", "", "CE1", "CM2" gives "CP | CE1 | CM2". A row may be shorter
        // than the header, hence the size test, and line breaks become spaces to keep the sample
        // on one line.
        for (const QStringList &row : std::as_const(table_.rows)) {
            if (c < row.size() && !row[c].trimmed().isEmpty())
                firsts << QString(row[c]).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
            if (firsts.size() == 3)
                break;
        }
        columns_->setItem(c, 1, new QTableWidgetItem(firsts.join(QStringLiteral(" | "))));
        auto *field = new QComboBox(columns_);
        field->setObjectName(QStringLiteral("champ%1").arg(c));
        for (Target t : targets)
            field->addItem(targetLabel(t), int(t));
        // indexOf() gives -1 for a target that this kind of file does not offer, and max() turns
        // that into the first entry. value() supplies Target::Ignore for a column beyond the end
        // of the matching.
        field->setCurrentIndex(std::max(0, int(targets.indexOf(matching_.columns.value(c, Target::Ignore)))));
        columns_->setCellWidget(c, kFieldColumn, field);
    }
    columns_->resizeColumnsToContents();
    columns_->horizontalHeader()->setStretchLastSection(true);
    pages_->setCurrentIndex(0);
    return true;
}

// Copies matching_ and replaces its columns with the combo box choices, so the source and kind
// found by load() are kept. matching_ itself does not change.
Matching ImportWindow::matching() const
{
    Matching m = matching_;
    for (int c = 0; c < m.columns.size(); ++c)
        if (const auto *field = qobject_cast<QComboBox *>(columns_->cellWidget(c, kFieldColumn)))
            m.columns[c] = Target(field->currentData().toInt());
    return m;
}

// Computes the plan and fills the second page. On false, after a message, the column page stays in
// front so that the choices can be corrected.
bool ImportWindow::showSummary()
{
    const Matching m = matching();
    QString missing;
    if (!matchingUsable(m, &missing)) {
        dialogs_.inform(kImportTitle, QStringLiteral("Le fichier ne peut pas être importé ainsi : ") + missing + QLatin1Char('.'),
                        Icon::Exclamation);
        return false;
    }
    // A matching the user changed is kept for the next file with these headers.
    if (m.columns != matchHeaders(table_.header).columns)
        rememberMatching(folder_, table_.header, m.columns);
    try {
        const store::Connection c(databasePath(folder_));
        const RegisterState state = readRegisterState(c);
        plan_ = planImport(table_, m, state);
        // These names fill the class combo boxes. Clearing first keeps them from piling up when
        // the user goes back and forth, and blank or repeated names are skipped.
        classNames_.clear();
        for (const store::ClassRow &row : state.classes)
            if (!row.nom.isEmpty() && !classNames_.contains(row.nom))
                classNames_ << row.nom;
    } catch (const store::StoreError &e) {
        dialogs_.inform(kImportTitle, store::describe(e), Icon::Critical);
        return false;
    }

    summary_->setText(summaryLines(plan_).mid(0, 4).join(QLatin1Char('\n')));
    added_->setRowCount(0);
    for (const NewPupil &n : std::as_const(plan_.added))
        addRow(added_, {QString::number(n.line), n.pupil.noms, n.pupil.prenoms, n.pupil.nele.toString(QStringLiteral("dd/MM/yyyy")),
                        n.pupil.classe});
    known_->setRowCount(0);
    // A star marks a differing field that is empty in the register: if A and B differ and only B
    // is empty there, the cell reads "A, B*". One pupil can come from several lines, so all their
    // numbers are listed.
    for (const KnownPupil &k : std::as_const(plan_.known)) {
        QStringList fields;
        for (const QString &f : k.differing)
            fields << (k.emptyFilled.contains(f) ? f + QLatin1Char('*') : f);
        addRow(known_, {linesText(k.lines), k.existing.noms, k.existing.prenoms,
                        k.existing.nele.toString(QStringLiteral("dd/MM/yyyy")),
                        fields.isEmpty() ? QStringLiteral("(aucun)") : fields.join(QStringLiteral(", "))});
    }
    refused_->setRowCount(0);
    for (const RefusedLine &r : std::as_const(plan_.refused))
        addRow(refused_, {QString::number(r.line), r.reason});
    classes_->setRowCount(0);
    // Row i stands for plan_.newClasses[i], and confirm() pairs them again by that number, so this
    // table must not be sorted. The combo boxes are new at each pass: a choice made before going
    // back to the columns returns to creating the class.
    for (int i = 0; i < plan_.newClasses.size(); ++i) {
        const NewClass &nc = plan_.newClasses[i];
        addRow(classes_, {nc.name, nc.sigle.left(4), QString::number(nc.pupils)});
        auto *to = new QComboBox(classes_);
        to->setObjectName(QStringLiteral("classe%1").arg(i));
        // Has to be entry 0, as confirm() recognises it by its index and not by its text.
        to->addItem(kCreateClass);
        to->addItems(classNames_);
        classes_->setCellWidget(i, 3, to);
    }
    for (QTableWidget *t : {added_, known_, refused_, classes_})
        t->resizeColumnsToContents();
    QStringList towns;
    for (const NewTown &t : std::as_const(plan_.newTowns))
        towns << t.codePostal + QLatin1Char(' ') + t.name;
    createTowns_->setVisible(!towns.isEmpty());
    createTowns_->setText(QStringLiteral("Ajouter à la table des communes : ") + towns.join(QStringLiteral(", ")));
    // Each tab says how many lines it holds, so that no refused line goes unseen.
    if (auto *tabs = findChild<QTabWidget *>(QStringLiteral("details"))) {
        const QList<QPair<QString, qsizetype>> counts = {{QStringLiteral("Nouveaux élèves"), plan_.added.size()},
                                                         {QStringLiteral("Déjà dans le registre"), plan_.known.size()},
                                                         {QStringLiteral("Lignes refusées"), plan_.refused.size()},
                                                         {QStringLiteral("Classes absentes"), plan_.newClasses.size()}};
        for (int i = 0; i < counts.size(); ++i)
            tabs->setTabText(i, counts[i].first + QStringLiteral(" (") + QString::number(counts[i].second) + QLatin1Char(')'));
        if (!plan_.refused.isEmpty())
            tabs->setCurrentIndex(2);
    }
    // A guardians file carries parents for the records of their children, so the choice limited to
    // new pupils is disabled. If it was checked, the selection moves to id 1; a choice of id 2 is
    // kept.
    const bool guardians = plan_.kind == FileKind::Guardians;
    policy_->button(0)->setEnabled(!guardians);
    if (guardians && policy_->checkedId() == 0)
        policy_->button(1)->setChecked(true);
    pages_->setCurrentIndex(1);
    return true;
}

void ImportWindow::showColumns() { pages_->setCurrentIndex(0); }

// checkedId() is -1 when no button is checked, and max() makes that 0, adding new pupils only.
ImportChoices ImportWindow::choices() const
{
    ImportChoices c;
    c.policy = Policy(std::max(0, policy_->checkedId()));
    c.createTowns = createTowns_->isChecked();
    return c;
}

void ImportWindow::confirm()
{
    // The class choices go into a copy. After a failed write plan_ holds no mapping from this
    // attempt, so a class switched back to being created is not left mapped to the earlier choice.
    ImportPlan plan = plan_;
    for (int i = 0; i < plan.newClasses.size(); ++i)
        if (const auto *to = qobject_cast<QComboBox *>(classes_->cellWidget(i, 3)); to && to->currentIndex() > 0)
            plan.newClasses[i].mapTo = to->currentText();
    // Runs the caller's function before the write, even if the write then fails. An empty
    // std::function would throw when called, hence the test.
    if (release_)
        release_();
    try {
        const ImportResult result = writeImport(folder_, plan, choices(), clock_.today());
        // Set before the message and accept(), since importPupils() reports this flag and not the
        // dialog's result. After an error the window stays open for another try.
        imported_ = true;
        dialogs_.inform(kImportTitle, joinLines(QStringList{QStringLiteral("L'import est terminé."), QString()} + reportLines(result)),
                        Icon::Information);
        accept();
    } catch (const ImportError &e) {
        dialogs_.inform(kImportTitle, joinLines(e.message.split(QLatin1Char('\n'))), Icon::Critical);
    } catch (const store::StoreError &e) {
        // The closing line holds only as long as writeImport() leaves the register unchanged when
        // a StoreError comes out of it.
        dialogs_.inform(kImportTitle, joinLines({store::describe(e), QString(), QStringLiteral("Rien n'a été importé.")}),
                        Icon::Critical);
    }
}

bool importPupils(Dialogs &dialogs, const Clock &clock, const QString &folder, const std::function<void()> &release,
                  QWidget *parent)
{
    // An empty name means that the user cancelled, which ends without a message. The second filter
    // lets through files with other extensions; readTableFile() then decides.
    const QString file = QFileDialog::getOpenFileName(
        parent, kImportTitle, QDir::homePath(),
        QStringLiteral("Élèves (*.csv *.txt *.xlsx *.ods);;Tous les fichiers (*)"));
    if (file.isEmpty())
        return false;
    ImportWindow window(dialogs, clock, folder, release, parent);
    if (!window.load(file))
        return false;
    window.exec();
    return window.imported();
}

// Saves the register rows as CSV, the main result, and again as an .xlsx workbook. Failure of the
// first ends the export with a message; failure of the second is only mentioned in the closing
// one.
void exportRegister(Dialogs &dialogs, const QString &folder)
{
    const QString title = QStringLiteral("Exporter le registre");
    QByteArray bytes;
    QList<QVariantList> rows;
    try {
        const store::Connection c(databasePath(folder));
        rows = readRegisterRows(c);
        bytes = registerCsv(rows);
    } catch (const store::StoreError &e) {
        dialogs.inform(title, store::describe(e), Icon::Critical);
        return;
    }
    QString error;
    // The extension must stay three letters long: the workbook's name is made by cutting three
    // characters from this path, so "a.csv" becomes "a.xlsx".
    const auto path = documents::freeExportName(folder, QStringLiteral("Registre complet"), QStringLiteral("csv"), error);
    if (!path) {
        dialogs.inform(title, error, Icon::Critical);
        return;
    }
    if (const FileFailure failure = writeFileSafely(*path, bytes)) {
        dialogs.inform(title, documents::exportFailedText(*path, *failure), Icon::Critical);
        return;
    }
    // The same rows typed for a spreadsheet, under the same number.
    const QString sheet = path->left(path->size() - 3) + QStringLiteral("xlsx");
    QString sheetError;
    // Not fatal: the CSV is already on disk, so sheetError only goes into the final message. The
    // columns must be in the order of the values in each row.
    const bool sheetWritten = writeXlsx(sheet, QStringLiteral("Registre"), registerSheetColumns(), rows, &sheetError);
    QStringList lines = {QStringLiteral("Le registre complet (tous les élèves, tous les champs) est enregistré dans :"),
                         QStringLiteral("   ") + QDir::toNativeSeparators(*path)};
    if (sheetWritten)
        lines << QStringLiteral("   ") + QDir::toNativeSeparators(sheet);
    else
        lines << QString() << QStringLiteral("Le classeur .xlsx n'a pas pu être écrit : ") + sheetError;
    dialogs.inform(title, joinLines(lines + QStringList{QString(),
                                     QStringLiteral("Il s'ouvre dans un tableur et se réimporte par"),
                                     QStringLiteral("\"Importer des élèves…\".")}),
                   Icon::Information);
}

} // namespace tivolan::dashboard
