#pragma once
#include "dialogs.h"

class QWidget;

namespace tivolan {

// Turns any CR LF, LF CR, lone CR or lone LF into one visible line break.
QString displayLineBreaks(const QString &raw);

// Message boxes and input boxes on screen, with French buttons.
class QtDialogs : public Dialogs {
public:
    Answer ask(const QString &title, const QString &text, Buttons buttons, Icon icon) override;
    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &proposed) override;
};

} // namespace tivolan
