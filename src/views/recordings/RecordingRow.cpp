/*
 * Builds one list row for a recording: a bold name cut short on the right, the start as weekday
 * and time, and an information line of caption labels made from information(). The same parts make
 * the row's accessible name, with the duration spoken in words instead of its short form.
 * setSelected reaches the name and every RoleLabel child; setBackdrop reaches only the RoleLabel
 * children.
 */
#include "views/recordings/RecordingRow.h"

#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>

#include "views/common/ElidedLabel.h"
#include "views/common/text/ByteCountText.h"
#include "views/common/text/DateTimeText.h"
#include "views/common/text/DurationText.h"
#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

const QString separator = QStringLiteral("\u00B7");
// Also the marker the constructor compares each part against to colour it orange.
const QString damaged = QStringLiteral("Damaged");

} // namespace

QStringList RecordingRow::information(const Recording& recording, bool isRecording, Date now, const QLocale& locale)
{
    // A session still recording has no size or duration to show.
    if (isRecording)
        return {QStringLiteral("Recording")};
    const ShowSession& session = recording.session;
    // Not damaged and with audio, this gives three parts: duration, "·", size; without audio it
    // gives five.
    QStringList parts{recording.isDamaged ? damaged : DurationText::hoursAndMinutes(session.duration(now), locale),
        separator, ByteCountText::file(recording.size, locale)};
    if (!recording.hasAudio)
        parts << separator << QStringLiteral("No audio");
    return parts;
}

RecordingRow::RecordingRow(const Recording& recording, bool isRecording, Date now, QWidget* parent) : QWidget(parent)
{
    const ShowSession& session = recording.session;
    // A name wider than the list ends in an ellipsis; the whole of it is its tooltip.
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setFont(Typography::font(TextStyle::body, QFont::DemiBold));
    name_->setElideMode(Qt::ElideRight);
    name_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    name_->setRole(ColorRole::primary);
    name_->setText(fromOutside(session.name));
    auto* start = new RoleLabel(DateTimeText::weekdayAndTime(session.start), Typography::font(TextStyle::subheadline),
        ColorRole::secondary, this);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // Built in the default locale.
    const QStringList parts = RecordingRow::information(recording, isRecording, now);
    if (isRecording) {
        const QFont caption = Typography::font(TextStyle::caption);
        // The icon is as tall as the caption font's ascent, rounded up, so it stands level with
        // "Recording" beside it.
        line->addWidget(new SymbolView(Symbol::recordCircle, ColorRole::red,
                            static_cast<int>(std::ceil(QFontMetricsF(caption).ascent())), this),
            0, Qt::AlignVCenter);
        line->addWidget(new RoleLabel(parts.front(), caption, ColorRole::red, this));
    } else {
        for (const QString& part : parts) {
            // Only the part equal to "Damaged" turns orange; the rest stay secondary.
            const ColorRole role = recording.isDamaged && part == damaged ? ColorRole::orange : ColorRole::secondary;
            line->addWidget(new RoleLabel(part, Typography::font(TextStyle::caption), role, this));
        }
    }
    line->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 3, 4, 3);
    column->setSpacing(3);
    column->addWidget(name_);
    column->addWidget(start);
    column->addLayout(line);

    // The duration and the size spoken in words.
    QStringList spoken{name_->text(), start->text()};
    if (isRecording) {
        spoken << parts.front();
    } else {
        // parts[2] is the size, since the parts run duration, separator, size; parts.back() is "No
        // audio" when it is there. The separators are left out of what is spoken.
        spoken << (recording.isDamaged ? damaged : DurationText::spokenHoursAndMinutes(session.duration(now)))
               << parts[2];
        if (!recording.hasAudio)
            spoken << parts.back();
    }
    setAccessibleName(OutsideText::withoutBidiControls(spoken.join(QStringLiteral(", "))));
}

void RecordingRow::setSelected(bool selected)
{
    name_->setSelected(selected);
    // findChildren searches the whole subtree, so this reaches the labels inside the information
    // line too.
    for (RoleLabel* label : findChildren<RoleLabel*>())
        label->setSelected(selected);
}

void RecordingRow::setBackdrop(const RoleColor::Backdrop& backdrop)
{
    for (RoleLabel* label : findChildren<RoleLabel*>())
        label->setBackdrop(backdrop);
}

} // namespace viruro
