#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "dante/DanteDevice.h"
#include "views/common/DisplayColors.h"

class QVariantAnimation;

namespace viruro {

class AccessibleAnnouncer;
class DanteMonitor;

// The small Dante pill over the monitor's top leading corner, drawn while the side column is
// taken by the timecode: a green dot and the number of devices, or an orange warning naming
// the offline devices, or a grey dot and "not monitoring" while browsing is interrupted (the
// devices listed may have gone). A click asks for the Dante Devices window. Every new dropout is
// announced to the screen reader, whether or not the pill is drawn. Its sizes do not follow
// the window scale.
class DanteStatusView final : public QWidget {
    Q_OBJECT

public:
    struct Pill {
        QString text;
        ColorRole color;
        // An orange warning sign in place of the dot.
        bool isWarning;
        QString accessibleLabel;
        // The dot's colour: green while monitored.
        ColorRole dot = ColorRole::green;
    };

    explicit DanteStatusView(DanteMonitor& dante, QWidget* parent = nullptr);

    // True while the side column shows the timecode.
    void setAllowed(bool allowed);
    // Whether Dante devices are shown at all (the monitoring setting, or a primary's).
    void setShowsDante(bool shows);
    void setReducesMotion(bool reduces) { reducesMotion_ = reduces; }

    // Whether the pill is drawn: allowed, Dante shown and at least one device.
    bool showsPill() const;
    const Pill& pill() const { return pill_; }

    // `interrupted`: browsing has failed, so nothing says the devices are still there.
    static Pill pill(const std::vector<DanteDevice>& devices, bool interrupted = false);
    // "Dante device <name> went offline" for each name of `after` not in `before`, in order.
    static std::vector<QString> announcements(const std::vector<std::string>& before, const std::vector<std::string>& after);

    QSize sizeHint() const override;

signals:
    void openRequested();
    void announced(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void refreshPresence();

    DanteMonitor& dante_;
    bool allowed_ = false;
    bool showsDante_ = true;
    bool reducesMotion_ = false;
    bool hasDevices_ = false;
    std::vector<std::string> offline_;
    Pill pill_;
    AccessibleAnnouncer* announcer_;
    // Coming and going, and the fade-in of changed content.
    QVariantAnimation* presence_;
    QVariantAnimation* change_;
};

} // namespace viruro
