#pragma once

#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "crew/CrewLinkStatus.h"
#include "views/common/DisplayColors.h"

namespace viruro {

class CrewLink;
class StatusLabel;

// The crew link's state in a word or two beside a coloured dot, in the caption style:
// green while sharing with someone or receiving from the primary, orange while waiting,
// connecting or searching, red when the primary stopped sending or keeps this secondary out
// as another station has its name. Station names are shown as they are.
class CrewStatusLabel final : public QWidget {
public:
    struct Presentation {
        QString text;
        ColorRole color = ColorRole::secondary;
        bool operator==(const Presentation&) const = default;
    };

    explicit CrewStatusLabel(const CrewLink& crew, QWidget* parent = nullptr);

    static Presentation presentation(
        const CrewLinkStatus& status, bool isReceiving, const std::optional<std::string>& nameClash = std::nullopt);

    const StatusLabel& label() const { return *label_; }

private:
    void refresh();

    const CrewLink& crew_;
    StatusLabel* label_;
};

} // namespace viruro
