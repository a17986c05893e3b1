#pragma once
// The year-end promotion window: the school year that ends and the date of
// removal of the leavers (both changeable), every pupil with the class
// proposed for him next year (changeable one by one, or for a whole class at
// once), and the resulting numbers of each class, shown before anything is
// written.

#include "common/clock.h"
#include "common/dialogs.h"
#include "maintenance/promotion.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tivolan::dashboard {

inline const QString kLeavesSchool = QStringLiteral("(quitte l'école)");

class PromotionWindow : public QDialog {
    Q_OBJECT
public:
    // `release` is run before the database file is copied and written, so
    // that no window holds edits that are not in it.
    PromotionWindow(Dialogs &dialogs, const Clock &clock, QString folder, std::function<void()> release,
                    QWidget *parent = nullptr);

    // Reads the classes and pupils and proposes next year's classes; false
    // (after a message) when the database cannot be read.
    bool load();
    // The plan with the choices now shown.
    const maintenance::PromotionPlan &plan() const { return plan_; }
    // The choices a destination cell offers: every class, then "(sans
    // classe)" and "(quitte l'école)".
    QStringList choices() const;
    // Sets one pupil's destination (one of choices()); false when unknown.
    bool setDestination(int pupilId, const QString &choice);
    // Sends every pupil of the class (kNoClass: the pupils without class) to `choice`.
    void applyToClass(const QString &className, const QString &choice);
    // Changes the school year ended (first year), proposing every destination
    // again and the date of removal to its end.
    void setSchoolYear(int firstYear);
    void confirm();
    const maintenance::PromotionOutcome &outcome() const { return outcome_; }
    // Wide enough to show every column of both tables whole.
    QSize sizeHint() const override;

private:
    void fillPupils();
    void fitToContents();
    void showClass();
    void pupilChanged(int row);
    void updateNumbers();
    QString shownDestination(const maintenance::PromotionPupil &p) const;

    Dialogs &dialogs_;
    const Clock &clock_;
    QString folder_;
    std::function<void()> release_;
    maintenance::PromotionPlan plan_;
    maintenance::PromotionOutcome outcome_;
    QComboBox *year_ = nullptr;
    QDateEdit *removedOn_ = nullptr;
    QComboBox *classFilter_ = nullptr;
    QComboBox *wholeClass_ = nullptr;
    QTableWidget *pupils_ = nullptr;
    QTableWidget *numbers_ = nullptr;
    QLabel *leaving_ = nullptr;
    QHBoxLayout *tables_ = nullptr;
    int wanted_ = 0; // the width that shows every column whole
    QPushButton *confirm_ = nullptr;
    bool filling_ = false;
};

} // namespace tivolan::dashboard
