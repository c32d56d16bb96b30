#pragma once

#include <map>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// What the window repaints: with VIRURO_TRACE_PAINTS, every paint of every widget is counted,
// and every 10 s a line "paints: <widget> <paints>/s <pixels>/s, ..." names what was painted,
// the most pixels first, so a benchmark of the running program can say what costs it.
namespace viruro::launcher {

class PaintTrace final : public QObject {
public:
    explicit PaintTrace(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Count {
        long long paints = 0;
        long long pixels = 0;
    };
    std::map<QString, Count> counts_;
    QElapsedTimer span_;
};

} // namespace viruro::launcher
