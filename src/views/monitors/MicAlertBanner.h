#pragma once

#include <QString>
#include <QWidget>

#include "mics/MicIssue.h"
#include "views/common/DisplayColors.h"
#include "views/common/Symbol.h"

class QVariantAnimation;

namespace viruro {

// One microphone issue as a capsule: the kind's symbol and the title in the kind's colour on
// a 14 % tint of it. It grows from 95 % as it fades in, and shrinks as it fades out before it
// goes. The screen reader hears the plain wording, also in unhinged mode.
class MicAlertBanner final : public QWidget {
    Q_OBJECT

public:
    // The sizes of a banner at a scale: font, padding and the space between banners.
    struct Metrics {
        double fontSize;
        double horizontalPadding;
        double verticalPadding;
        double spacing;
    };

    MicAlertBanner(const MicIssue& issue, QWidget* parent = nullptr);

    static Metrics metrics(double scale);
    static ColorRole color(MicIssue::Kind kind);
    static Symbol symbol(MicIssue::Kind kind);
    // The name, a middle dot and the kind's caption, unhinged or plain.
    static QString title(const MicIssue& issue, bool unhinged);
    // The name, a comma and the plain caption.
    static QString accessibleLabel(const MicIssue& issue);

    const MicIssue& issue() const { return issue_; }
    const QString& title() const { return title_; }
    bool isLeaving() const { return leaving_; }

    // The same issue as it is now: its name may have changed.
    void setIssue(const MicIssue& issue);
    void setUnhinged(bool unhinged);
    void setScale(double scale);
    // The transition's length and curve.
    void setTransition(int milliseconds, const QEasingCurve& curve);
    void appear(bool animated);
    // Fades out and then deletes itself.
    void leave(bool animated);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    void refreshTitle();

    MicIssue issue_;
    bool unhinged_ = false;
    QString title_;
    double scale_ = 1;
    bool leaving_ = false;
    QVariantAnimation* presence_;
};

} // namespace viruro
