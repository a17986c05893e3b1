#pragma once
// Today's date and the time of day, behind a port so that tests fix them.

#include <QDateTime>

namespace tivolan {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that always tells the same moment (tests, previews).
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime moment) : moment_(std::move(moment)) {}
    explicit FixedClock(QDate day, QTime time = QTime(10, 0, 0)) : moment_(day, time) {}
    QDateTime now() const override { return moment_; }
    void set(QDateTime moment) { moment_ = std::move(moment); }

private:
    QDateTime moment_;
};

} // namespace tivolan
