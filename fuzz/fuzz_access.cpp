// Any bytes as the Access register of the former Windows program (in
// practice the test registers with pages mutated): checked, opened with
// libmdb and read table by table as the conversion reads it, without
// writing. A damaged file must give an AccessError.
//
// libmdb itself is not built with the sanitizers; the program reads Access
// files in a child process, so that a fault of the library there ends with a
// message (formats/access_takeover.h).
#include "formats/access_conversion.h"

#include <QByteArray>

using namespace tivolan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        formats::AccessFile file(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        formats::inspectAccessRegister(file);
    } catch (const formats::AccessError &) {
    }
    return 0;
}
