#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "dante/DanteDevice.h"

namespace viruro {

class DanteMonitor;

// The Dante panel of the monitor's side column, in type that grows with the window scale:
// the number of devices online, or an orange warning naming the offline ones, and a grid of
// the first devices by name (offline first). A click asks for the Dante Devices window. It
// comes and goes with a fade and a move from the trailing edge (setPresence).
class DanteWidget final : public QWidget {
    Q_OBJECT

public:
    DanteWidget(DanteMonitor& dante, int maximumListed, QWidget* parent = nullptr);

    void setScale(double scale);
    double scale() const { return scale_; }
    // 0 (gone) to 1 (in place): faded and moved toward the trailing edge in between.
    void setPresence(double presence);
    int maximumListed() const { return maximumListed_; }

    // The state line: "<name> offline", "<n> devices offline", or none while all are online.
    static std::optional<QString> offlineTitle(const std::vector<DanteDevice>& devices);
    // "<online> of <total> online".
    static QString onlineSummary(const std::vector<DanteDevice>& devices);
    // "device online" or "devices online", under the big number.
    static QString onlineCaption(std::size_t online);
    // "+<n> more" when more devices than the grid lists.
    static std::optional<QString> moreText(std::size_t devices, std::size_t listed);
    static QString accessibleLabel(const std::vector<DanteDevice>& devices);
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
    struct Layout;
    Layout layout(double width, std::size_t listed) const;
    // The devices the grid lists in `width` × `height`: as many as fit, at most maximumListed.
    std::size_t listedFor(double width, double height) const;
    std::size_t listedAtMost() const;
    void refresh();

    DanteMonitor& dante_;
    int maximumListed_;
    double scale_ = 1;
    double presence_ = 1;
    std::vector<DanteDevice> devices_;
};

} // namespace viruro
