// tivolan --convertir-access ANCIEN NOUVEAU: the register of the former
// Windows program (an Access file) converted into a new register file, with
// no window. The windows run this same action in a child process, with the
// switch --progression, so that a damaged file cannot bring them down.

#include "action_convert_access.h"

#include "formats/access_conversion.h"
#include "formats/access_takeover.h"

#include <QCoreApplication>

#include <QScopeGuard>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tivolan::app {

namespace {

// libmdb writes its own English warnings on the standard error when a file
// is damaged; the user gets the French refusal instead. Undone when it goes.
auto quietLibraryWarnings()
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
    return qScopeGuard([saved] {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
    });
}

} // namespace

int runConvertAccess(const ActionRequest &request, const ActionOutput &output)
{
    const QString from = request.arguments.value(0);
    const QString to = request.arguments.value(1);
    // Asked from outside, the reading is done by a child process of this
    // same program (the --progression form below), as for the windows: a
    // file that makes the Access library crash or go round in circles ends
    // with the French refusal, and the new file is not left behind.
    const bool child = request.has(QStringLiteral("progression"));
    try {
        formats::AccessConversion result;
        if (child) {
            const auto progress = [&output](qint64 done, qint64 total) {
                output.out(QStringLiteral("progression %1 %2\n").arg(done).arg(total));
                return true;
            };
            const auto quiet = quietLibraryWarnings();
            result = formats::InProcessAccessConverter().convert(from, to, progress);
        } else {
            result = formats::ChildAccessConverter(QCoreApplication::applicationFilePath()).convert(from, to, {});
        }
        output.out(result.heading + QLatin1Char('\n'));
        output.out(result.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return kActionDone;
    } catch (const formats::AccessError &e) {
        output.err(QStringLiteral("Conversion impossible de « %1 » : %2\n").arg(from, e.message));
        return kActionFailed;
    } catch (const std::exception &e) {
        output.err(QStringLiteral("Conversion impossible de « %1 » : erreur inattendue (%2).\n").arg(from, QString::fromUtf8(e.what())));
        return kActionFailed;
    }
}

} // namespace tivolan::app
