#pragma once
// The year-end promotion window: every class with its number of pupils and
// the class they go to next year, changeable, with the resulting numbers
// shown before anything is written.

#include "common/clock.h"
#include "common/dialogs.h"
#include "maintenance/promotion.h"

#include <QDialog>
#include <functional>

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

    // Reads the classes and proposes next year's; false (after a message)
    // when the database cannot be read.
    bool load();
    // The plan with the choices now shown.
    QList<maintenance::ClassMove> plan() const;
    void confirm();
    const maintenance::PromotionOutcome &outcome() const { return outcome_; }

private:
    void updateNumbers();

    Dialogs &dialogs_;
    const Clock &clock_;
    QString folder_;
    std::function<void()> release_;
    QList<maintenance::ClassMove> plan_;
    maintenance::PromotionOutcome outcome_;
    QTableWidget *table_ = nullptr;
    QLabel *leaving_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

} // namespace tivolan::dashboard
