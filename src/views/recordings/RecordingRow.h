#pragma once

#include <QLocale>
#include <QStringList>
#include <QWidget>

#include "common/Date.h"
#include "sessions/Recording.h"
#include "views/common/color/RoleColor.h"

namespace viruro {

class ElidedLabel;

// One recording in the recordings list: the show's name, when it started, and either how
// long it ran and its size on disk or, while it is still being recorded, a red "Recording".
// A damaged recording shows an orange "Damaged" in place of its duration.
class RecordingRow final : public QWidget {
public:
    // `now` stands in for the end of a session that never ended.
    RecordingRow(const Recording& recording, bool isRecording, Date now, QWidget* parent = nullptr);

    // The information line's texts, left to right: "Recording" while it records, else the
    // duration (or "Damaged"), "·", the size and, without audio, "·" and "No audio".
    static QStringList information(const Recording& recording, bool isRecording, Date now,
        const QLocale& locale = QLocale());

    // Draws the texts in the selection's text colour while the row is selected.
    void setSelected(bool selected);
    // What the row stands on while it is not selected, such as the list's focus frame, which
    // its red and orange take a shade for.
    void setBackdrop(const RoleColor::Backdrop& backdrop);

private:
    ElidedLabel* name_;
};

} // namespace viruro
