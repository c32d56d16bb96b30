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
//
// Its title is one line. Given less than the whole title needs, it ends in "…" where it is
// cut, never inside a glyph and never past the capsule; the least width it asks for still
// shows the start of the name. The whole title is its tooltip.
class MicAlertBanner final : public QWidget {
    Q_OBJECT

public:
    // The sizes of a banner at a scale: font, padding and the space between banners.
    struct Metrics {
        double fontSize;
        double horizontalPadding;
        double verticalPadding;
        double spacing;
        // Between rows when the banners wrap.
        double rowSpacing;
    };

    // How much of the name the least width shows, in characters as a reader counts them.
    static constexpr int leastNameLength = 8;

    MicAlertBanner(const MicIssue& issue, QWidget* parent = nullptr);

    static Metrics metrics(double scale);
    static ColorRole color(MicIssue::Kind kind);
    static Symbol symbol(MicIssue::Kind kind);
    // The name (isolated from our words), a middle dot and the kind's caption, unhinged or
    // plain.
    static QString title(const MicIssue& issue, bool unhinged);
    // The name, a comma and the plain caption, for the screen reader.
    static QString accessibleLabel(const MicIssue& issue);
    // The font of the title at a scale.
    static QFont titleFont(double scale);

    const MicIssue& issue() const { return issue_; }
    const QString& title() const { return title_; }
    // The title as it is drawn in the present width.
    QString shownTitle() const;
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

    // The whole title's width; the least is the icon and the start of the name.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the icon and the paddings take besides the title.
    double chromeWidth() const;
    QRectF textRect() const;
    void refreshTitle();

    MicIssue issue_;
    bool unhinged_ = false;
    QString title_;
    double scale_ = 1;
    bool leaving_ = false;
    QVariantAnimation* presence_;
};

} // namespace viruro
