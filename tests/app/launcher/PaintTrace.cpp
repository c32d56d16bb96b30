/*
 * Counts the paints of every widget through an application-wide event filter and, every ten
 * seconds, prints one line of paint and pixel rates per widget, then starts counting afresh.
 * eventFilter only adds to counts_, and timerEvent reads it, clears it and restarts span_, so each
 * line covers exactly the time since the one before.
 */
#include "PaintTrace.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>

namespace viruro::launcher {

PaintTrace::PaintTrace(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    span_.start();
    // This is the object's only timer, so timerEvent needs no timer id to tell it apart.
    startTimer(10000);
}

bool PaintTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        QString name = QString::fromLatin1(watched->metaObject()->className());
        // A named widget is counted apart from others of its class, for example
        // "TextLine#levelNumber".
        if (!watched->objectName().isEmpty())
            name += QLatin1Char('#') + watched->objectName();
        // operator[] adds a zeroed Count the first time a name is painted.
        Count& count = counts_[name];
        ++count.paints;
        // The rectangles of a region do not overlap, so their summed areas are the pixels
        // repainted.
        for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
            count.pixels += static_cast<long long>(rect.width()) * rect.height();
    }
    // Returning false lets every paint go on to its widget as usual.
    return false;
}

void PaintTrace::timerEvent(QTimerEvent*)
{
    // restart returns the milliseconds since the last line, and the floor keeps the division
    // finite. For example, 50 paints over 10 s print as "5.0/s".
    const double seconds = std::max(0.001, span_.restart() / 1000.0);
    std::vector<std::pair<QString, Count>> painted(counts_.begin(), counts_.end());
    std::sort(painted.begin(), painted.end(),
        [](const auto& a, const auto& b) { return a.second.pixels > b.second.pixels; });
    QString line = QStringLiteral("paints:");
    for (const auto& [name, count] : painted)
        line += QStringLiteral(" %1 %2/s %3/s,")
                    .arg(name)
                    .arg(count.paints / seconds, 0, 'f', 1)
                    .arg(static_cast<double>(count.pixels) / seconds, 0, 'f', 0);
    if (painted.empty())
        line += QStringLiteral(" nothing");
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    counts_.clear();
}

} // namespace viruro::launcher
