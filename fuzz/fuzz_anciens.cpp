// Any bytes as a former MS-DOS file: converted from code page 850 and read
// with the field syntax of the converted files, as many records as its
// length holds for each record layout. Nothing may crash; a file too short
// for its records is refused with FormerImportError.
#include "common/cp1252.h"
#include "maintenance/former_import.h"

#include <QCoreApplication>

using namespace tivolan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString converted = maintenance::Dos2Win(raw);
    // Written and read back as the converted file is.
    const QByteArray file = encodeCp1252(converted + QStringLiteral("\r\n"));
    const QString text = decodeCp1252(file);
    static const struct {
        int recordSize, fields;
    } layouts[] = {{500, 11}, {128, 3}, {200, 2}, {128, 7}};
    for (const auto &l : layouts) {
        try {
            maintenance::readRecords(text, int(file.size() / l.recordSize), l.fields, QStringLiteral("FICHIER.txt"));
        } catch (const maintenance::FormerImportError &) {
        }
    }
    return 0;
}
