#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "dante/DanteDevice.h"

class QPainter;
class QVariantAnimation;

namespace viruro {

class DanteMonitor;

// The Dante panel of the monitor's side column, in type that grows with the window scale:
// the number of devices online, or an orange warning naming the offline ones, and a grid of
// the first devices by name (offline first). While browsing is interrupted the line under the
// count says so. A click asks for the Dante Devices window. It comes and goes with a fade and
// a move from the trailing edge (setPresence); a change of what it shows cross-fades.
class DanteWidget final : public QWidget {
    Q_OBJECT

public:
    DanteWidget(DanteMonitor& dante, int maximumListed, QWidget* parent = nullptr);

    void setScale(double scale);
    double scale() const { return scale_; }
    // 0 (gone) to 1 (in place): faded and moved toward the trailing edge in between.
    void setPresence(double presence);
    int maximumListed() const { return maximumListed_; }
    void setReducesMotion(bool reduces);
    // The cross-fade from what was shown to a change; it follows Qt's animation clock, and
    // tests move it by hand.
    QVariantAnimation& changeAnimation() const { return *change_; }

    // The state line: "<name> offline", "<n> devices offline", or none while all are online.
    static std::optional<QString> offlineTitle(const std::vector<DanteDevice>& devices);
    // "<online> of <total> online".
    static QString onlineSummary(const std::vector<DanteDevice>& devices);
    // "device online" or "devices online", under the big number.
    static QString onlineCaption(std::size_t online);
    // "+<n> more" when more devices than the grid lists.
    static std::optional<QString> moreText(std::size_t devices, std::size_t listed);
    static QString accessibleLabel(const std::vector<DanteDevice>& devices, bool interrupted = false);
    // How many columns of at least 150 × scale, 14 × scale apart, fit `width`.
    static int columnCount(double width, double scale);

    // The texts as drawn, for tests and the screen reader. The grid lists up to
    // maximumListed devices, fewer where the height the panel was given holds fewer rows.
    QString stateText() const;
    QString captionText() const;
    std::vector<QString> listedNames() const;
    std::optional<QString> shownMoreText() const;
    // How tall what is drawn is at the present size.
    double drawnHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the panel shows.
    struct Shown {
        std::vector<DanteDevice> devices;
        bool interrupted = false;

        bool operator==(const Shown&) const = default;
    };
    // One thing drawn: a line of text, a dot or a warning sign. Between two states, what is
    // drawn the same in both stays while the rest cross-fades.
    struct Item {
        enum class Kind { text, dot, warning };
        Kind kind;
        QRectF rect;
        QColor color;
        QString text = {};
        QFont font = {};
        Qt::Alignment alignment = Qt::AlignLeft;

        bool operator==(const Item&) const = default;
    };
    struct Layout;
    Layout layout(const Shown& shown, double width, std::size_t listed) const;
    // The devices the grid lists in `width` × `height`: as many as fit, at most maximumListed.
    std::size_t listedFor(const Shown& shown, double width, double height) const;
    std::size_t listedAtMost(const Shown& shown) const;
    std::vector<Item> items(const Shown& shown, double width, double height) const;
    static void draw(QPainter& painter, const Item& item);
    void refresh();

    DanteMonitor& dante_;
    int maximumListed_;
    double scale_ = 1;
    double presence_ = 1;
    Shown shown_;
    // What was shown before the change that cross-fades in.
    Shown previous_;
    QVariantAnimation* change_;
};

} // namespace viruro
