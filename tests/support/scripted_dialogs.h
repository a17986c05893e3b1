/*
 * Stands in for the user: tests queue replies beforehand, and the code under test receives them
 * through the Dialogs interface. Button answers and typed texts wait in two separate queues, so
 * their order relative to each other is not checked. Each box is recorded before its reply is
 * looked up, and a missing reply throws.
 */
#pragma once
// Dialogs that answer from a queue and record every box shown.

#include "common/dialogs.h"
#include "qt_printers.h"

#include <QList>
#include <deque>
#include <stdexcept>

namespace tivolan::testing {

struct ShownBox {
    QString title;
    QString text;
    // For an input box these two hold fixed values, OkCancel and None, because input() receives
    // neither.
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    bool isInput = false;
    QString proposed;
};

class ScriptedDialogs : public Dialogs {
public:
    // Queued answers, used in order; an OK-only box consumes none.
    void answer(Answer a) { answers_.push_back(a); }
    // std::nullopt plays a cancelled box, which differs from an empty string typed and accepted.
    void type(std::optional<QString> text) { inputs_.push_back(std::move(text)); }

    Answer ask(const QString &title, const QString &text, Buttons buttons, Icon icon) override
    {
        shown.append({title, text, buttons, icon, false, {}});
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        // An unexpected question stops the test here instead of getting a made-up answer.
        if (answers_.empty())
            throw std::logic_error("no scripted answer for: " + title.toStdString());
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &proposed) override
    {
        shown.append({title, prompt, Buttons::OkCancel, Icon::None, true, proposed});
        if (inputs_.empty())
            throw std::logic_error("no scripted input for: " + title.toStdString());
        auto t = inputs_.front();
        inputs_.pop_front();
        return t;
    }

    bool allAnswersUsed() const { return answers_.empty() && inputs_.empty(); }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &b : shown)
            t << b.title;
        return t;
    }

    // Public so that tests can read the boxes by index and clear the list between cases.
    QList<ShownBox> shown;

private:
    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> inputs_;
};

} // namespace tivolan::testing
