/*
 * Says in French that no window can be opened, both before Qt is tried and while QApplication is
 * being built. missingDisplay judges from the environment values it is given;
 * guardWindowSystemStart then puts duringStart in place of the message handler, and
 * windowSystemStarted puts the former one back and passes on what was held. The two share the
 * variables below, so the calls go in pairs and are not nested.
 */
#include "display.h"

#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tivolan::app {

namespace {

// A path with a space gets quotes, so that the command shown can be pasted in a terminal.
QString quoted(const QString &program)
{
    return program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
}

struct Held {
    QtMsgType type;
    const char *file; // static strings, as Qt gives them
    int line;
    const char *function;
    const char *category;
    QString text;
};

QtMessageHandler previous = nullptr;
QString guardedProgram;
QList<Held> held;

void duringStart(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Qt aborts once a fatal message's handler returns, so the process ends here. _Exit runs no
    // destructors and need not flush streams, hence the fflush before it.
    if (type == QtFatalMsg) {
        const QString message = noDisplayMessage(guardedProgram, qEnvironmentVariable("DISPLAY"));
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.append({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

QString noDisplayMessage(const QString &program, const QString &display)
{
    const QString what = display.isEmpty()
                             ? QStringLiteral("aucun écran graphique n'est disponible (variable DISPLAY vide).")
                             : QStringLiteral("l'écran graphique « %1 » ne répond pas.").arg(display);
    return QStringLiteral("TIVOLAN ne peut pas ouvrir sa fenêtre : ") + what +
           QStringLiteral("\nPour lancer TIVOLAN dans un écran virtuel :\n"
                          "  xvfb-run -a -s \"-screen 0 1280x1024x24\" ") +
           quoted(program) +
           QStringLiteral("\nLes actions en ligne de commande n'ont pas besoin d'écran : voir « ") + quoted(program) +
           QStringLiteral(" --help ».\n");
}

QString missingDisplay(const QString &program, const QString &qpaPlatform, const QString &display,
                       const QString &waylandDisplay)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qpaPlatform.isEmpty() && display.isEmpty() && waylandDisplay.isEmpty())
        return noDisplayMessage(program);
#else
    Q_UNUSED(program);
    Q_UNUSED(qpaPlatform);
    Q_UNUSED(display);
    Q_UNUSED(waylandDisplay);
#endif
    return {};
}

void guardWindowSystemStart(const QString &program)
{
    guardedProgram = program;
    held.clear();
    previous = qInstallMessageHandler(duringStart);
}

void windowSystemStarted()
{
    // The former handler comes back first; otherwise the messages passed on could be held again.
    qInstallMessageHandler(previous);
    const QList<Held> messages = std::exchange(held, {});
    for (const Held &h : messages) {
        const QMessageLogContext context(h.file, h.line, h.function, h.category);
        if (previous)
            previous(h.type, context, h.text);
        else
            qt_message_output(h.type, context, h.text);
    }
}

} // namespace tivolan::app
