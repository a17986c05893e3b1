#pragma once
// Every message box and input box of the program goes through this port.
// Texts are passed raw, with their line separators exactly as composed;
// only the widget implementation turns them into visible line breaks.

#include <QString>
#include <QStringList>
#include <optional>

namespace tivolan {

enum class Answer { Ok, Cancel, Yes, No };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Critical, Question, Exclamation };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; returns the button the user chose.
    virtual Answer ask(const QString &title, const QString &text, Buttons buttons,
                       Icon icon = Icon::None) = 0;

    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(const QString &title, const QString &prompt,
                                         const QString &proposed) = 0;

    // A message box with a single OK button.
    void inform(const QString &title, const QString &text, Icon icon = Icon::Information)
    {
        ask(title, text, Buttons::Ok, icon);
    }
};

// Message lines are joined by a line feed followed by a carriage return.
inline const QString LFCR = QStringLiteral("\n\r");
inline const QString CRLF = QStringLiteral("\r\n");
inline const QString CR = QStringLiteral("\r");
inline const QString LF = QStringLiteral("\n");

inline QString joinLines(const QStringList &lines, const QString &separator = LFCR)
{
    return lines.join(separator);
}

} // namespace tivolan
