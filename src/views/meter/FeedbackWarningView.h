#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "views/meter/DisplayedMeter.h"

class QVariantAnimation;

namespace viruro {

class AccessibleAnnouncer;
class AppSettings;

// The banner that says a single tone rings the way acoustic feedback does: an orange pill
// with the frequency while the meter has a feedback warning, nothing otherwise. Every new
// feedback frequency is announced to the screen reader in the plain wording.
class FeedbackWarningView final : public QWidget {
    Q_OBJECT

public:
    FeedbackWarningView(MeterModel& liveMeter, AppSettings& settings, QWidget* parent = nullptr);

    void setReplay(std::optional<ReplayContext> replay);
    double scale() const { return scale_; }
    void setScale(double scale);
    // Shorter, gentler transitions for users who ask for less motion.
    void setReducesMotion(bool reduces);

    // "Possible feedback · 1.00 kHz", or the unhinged label in its place.
    static QString title(double frequency, bool unhinged);
    // What to announce when the warning's frequency goes from `previous` to `current`:
    // a new frequency, or one appearing; nothing when it goes or stays.
    static std::optional<QString> announcement(std::optional<double> previous, std::optional<double> current);

    // The title shown, empty while no warning is shown.
    const QString& shownTitle() const { return title_; }

    QSize sizeHint() const override;
    // The height it takes while it shows a warning, whatever the text.
    int shownHeight() const;

signals:
    void announced(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void warningChanged();
    void refreshTitle();
    QFont titleFont() const;
    QSizeF pillSize() const;

    DisplayedMeter meter_;
    AppSettings& settings_;
    double scale_ = 1;
    bool reducesMotion_ = false;
    std::optional<double> frequency_;
    QString title_;
    AccessibleAnnouncer* announcer_;
    QVariantAnimation* presence_;
};

} // namespace viruro
