#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "crew/CrewLink.h"
#include "views/common/Symbol.h"
#include "views/crew/PanelShadow.h"

class QLabel;

namespace viruro {

class ActivitySpinner;
class AppSettings;

// The large red panel over the dimmed monitor of a crew secondary whose primary's readings
// stopped: either the link to a known primary is lost and will come back by itself, or no
// primary can be found at all, or the primary it reached has this station's name, which
// only a new name mends.
class LostConnectionBanner final : public QWidget {
public:
    enum class Form { searching, lost, nameClash };
    struct Wording {
        Form form = Form::searching;
        Symbol symbol = Symbol::antenna;
        QString title;
        QString explanation;
    };

    static constexpr double maximumWidth = 560;

    // The name clash while there is one; otherwise searching while no primary is linked and
    // none is found, and lost otherwise, naming the linked primary, else the preferred one,
    // else "the primary".
    static Wording wording(const std::optional<std::string>& primaryName, const StationNames& availablePrimaries,
        const QString& preferredPrimary, const std::optional<std::string>& nameClash = std::nullopt);

    LostConnectionBanner(const CrewLink& crew, const AppSettings& settings, QWidget* parent = nullptr);

    void setScale(double scale);
    const Wording& shown() const { return shown_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The panel's colour, opaque.
    QColor panelColor() const;
    void refresh();

    const CrewLink& crew_;
    const AppSettings& settings_;
    PanelShadow shadow_{16, 6, 0.35};
    double scale_ = 1;
    Wording shown_;
    QWidget* symbolBox_;
    QLabel* title_;
    QLabel* explanation_;
    ActivitySpinner* spinner_ = nullptr;
};

} // namespace viruro
