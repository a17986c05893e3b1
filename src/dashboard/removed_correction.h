#pragma once
// The correction of a removed pupil's record: the fields his certificate and
// the legal register print, changeable; each change is traced in the record.

#include "store/archive.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tivolan::dashboard {

class RemovedCorrection : public QDialog {
    Q_OBJECT
public:
    explicit RemovedCorrection(const store::RemovedPupil &removed, QWidget *parent = nullptr);

    // The field named (NOMS, Prénoms, néle, néà, inscritle, Classe, Destination, Sexe).
    QLineEdit *field(const QString &name) const;
    // The changes typed, dates read as JJ/MM/AAAA; nothing (and `error` set)
    // when a date cannot be read.
    std::optional<QList<store::FieldChange>> changes(QString &error) const;

private:
    void check();
    QList<QPair<QString, QLineEdit *>> fields_;
    QComboBox *sexe_ = nullptr;
    QLabel *error_ = nullptr;
};

} // namespace tivolan::dashboard
