#pragma once

#include "measurement/spectrum/SpectrumResolution.h"
#include "model/SpectrumStyle.h"
#include "views/common/MenuButton.h"

class QAction;
class QActionGroup;

namespace viruro {

class AppSettings;

// A compact borderless menu button that picks the spectrum style and resolution. Both are
// settings, so every reader follows a choice at once; the resolution is disabled while
// the spectrogram is chosen.
class SpectrumOptionsMenu final : public MenuButton {
    Q_OBJECT

public:
    explicit SpectrumOptionsMenu(AppSettings& settings, QWidget* parent = nullptr);

    // The point size of the button's text.
    void setSize(double size);

    // "Spectrogram", or the resolution's short title and " Oct" ("1/3 Oct").
    static QString buttonText(SpectrumStyle style, SpectrumResolution resolution);

    QAction* styleAction(SpectrumStyle style) const;
    QAction* resolutionAction(SpectrumResolution resolution) const;

private:
    void refresh();

    AppSettings& settings_;
    QActionGroup* styles_;
    QActionGroup* resolutions_;
};

} // namespace viruro
