#pragma once

#include <QToolButton>

#include "measurement/spectrum/SpectrumResolution.h"
#include "model/SpectrumStyle.h"

class QAction;
class QActionGroup;

namespace viruro {

class AppSettings;

// A compact borderless menu button that picks the spectrum style and resolution. Both are
// settings, so every reader follows a choice at once; the resolution is disabled while
// the spectrogram is chosen.
class SpectrumOptionsMenu final : public QToolButton {
    Q_OBJECT

public:
    explicit SpectrumOptionsMenu(AppSettings& settings, QWidget* parent = nullptr);

    // The point size of the button's text.
    void setSize(double size);

    // "Spectrogram", or the resolution's short title and " Oct" ("1/3 Oct").
    static QString buttonText(SpectrumStyle style, SpectrumResolution resolution);

    QAction* styleAction(SpectrumStyle style) const;
    QAction* resolutionAction(SpectrumResolution resolution) const;

    // With room for the menu's arrow beside the text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // The arrow's square and the gap before it.
    int arrowSize() const;
    int arrowSpace() const;

    AppSettings& settings_;
    QActionGroup* styles_;
    QActionGroup* resolutions_;
};

} // namespace viruro
