#pragma once
// The example database shipped with the program (Defbase.mdb) and the two
// default pictures shown for a pupil without a photo. The data come from the
// text files of data/example; only the pupils' dates depend on the day the
// database is made, so that their ages always fit their classes.

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

namespace tivolan::example {

class ExampleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Year in which the school year holding that day began (a school year starts on 1 August).
int schoolYearStart(const QDate &day);

// The school year the pupils' dates are written for in the data files (2026-2027).
inline constexpr int kDataSchoolYear = 2026;

// Rows of one table read from its data file: a header naming fields of the
// table, then one row per line, fields separated by ";". Lines starting with
// "#" and blank lines are skipped; an empty field is left NULL. Dates (ISO)
// are moved by yearShift years, then kept no later than notAfter when it is
// valid. Throws ExampleError naming the file and line on any fault.
QList<QVariantMap> readRows(const QString &file, const QString &table, int yearShift = 0,
                            const QDate &notAfter = {});

// Name of the data file of each table ("eleves.csv" for Elèves ...).
QString dataFileName(const QString &table);

// Writes <outDir>/Defbase.mdb from the files of dataDir, as of that day: the
// database is built under a work name and then replaces any earlier file.
// All rows go in in one transaction. Returns the number of pupils written.
// Throws ExampleError, or store::StoreError for a failure of the database.
int writeDatabase(const QString &dataDir, const QString &outDir, const QDate &today);

// The default pictures: a boy's or a girl's silhouette, 120 x 150 pixels.
QImage defaultPicture(bool boy);

// Writes <outDir>/GARCON.bmp and <outDir>/FILLE.bmp. Throws ExampleError.
void writePictures(const QString &outDir);

// Everything: the database and the two pictures. Returns the number of pupils.
int generate(const QString &dataDir, const QString &outDir, const QDate &today);

} // namespace tivolan::example
