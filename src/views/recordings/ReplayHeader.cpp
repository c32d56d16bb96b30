/*
 * Heads the replay with the show's name over a details line, both eliding to fit, and a warning
 * symbol with wrapped text on the right for whatever problem the player reports. The name and
 * details are read once from the player's session in the constructor. Only the problem follows the
 * player: problemChanged runs showProblem, which sets and shows or hides the symbol and the text
 * together.
 */
#include "views/recordings/ReplayHeader.h"

#include <QBoxLayout>
#include <QFontMetrics>

#include "sessions/SessionPlayer.h"
#include "views/common/text/DateTimeText.h"
#include "views/common/DisplayColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

QString ReplayHeader::details(const ShowSession& session, const QLocale& locale)
{
    // The parts are joined with a middle dot: the date and time, then the meter setting with "
    // weighting". The correction part is added only when the session has one.
    QString text = DateTimeText::dateAndShortTime(session.start, locale) + QStringLiteral(" \u00B7 ")
        + fromOutside(session.meterSetting) + QStringLiteral(" weighting");
    if (session.microphoneCorrection)
        text += QStringLiteral(" \u00B7 corrected with ") + fromOutside(*session.microphoneCorrection);
    return text;
}

ReplayHeader::ReplayHeader(SessionPlayer& player, QWidget* parent) : QWidget(parent), player_(player)
{
    // The session is read only here, so the name and details are not updated while the view lives.
    const ShowSession& session = player.session();
    // A name or a correction too long for the header ends in an ellipsis; the whole of it is
    // the tooltip.
    const auto line = [this](const QString& text, const QFont& font, ColorRole role) {
        auto* label = new ElidedLabel(this);
        label->setFont(font);
        label->setElideMode(Qt::ElideRight);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        label->setRole(role);
        label->setText(text);
        return label;
    };
    name_ = line(fromOutside(session.name), Typography::font(TextStyle::title2, QFont::DemiBold), ColorRole::primary);
    details_ = line(details(session), Typography::font(TextStyle::body), ColorRole::secondary);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(name_);
    titles->addWidget(details_);

    problemSymbol_ = new SymbolView(Symbol::warning, ColorRole::secondary,
        static_cast<int>(Typography::size(TextStyle::callout)), this);
    problem_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);
    problem_->setWordWrap(true);
    // Wrapped into lines of a few words, never into one word a line beside a long name.
    problem_->setMinimumWidth(QFontMetrics(problem_->font()).averageCharWidth() * 24);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(titles, 1);
    row->addWidget(problemSymbol_, 0, Qt::AlignVCenter);
    row->addWidget(problem_, 0, Qt::AlignVCenter);

    connect(&player, &SessionPlayer::problemChanged, this, [this] { showProblem(); });
    // Called once here so that a problem already reported before the header existed shows from the
    // start.
    showProblem();
}

QString ReplayHeader::name() const
{
    return name_->text();
}

QString ReplayHeader::shownName() const
{
    return name_->shownText();
}

QString ReplayHeader::detailsText() const
{
    return details_->text();
}

QString ReplayHeader::problemText() const
{
    return problem_->text();
}

void ReplayHeader::showProblem()
{
    const auto& problem = player_.problem();
    // With no problem, the text is cleared as well as hidden, so problemText returns an empty
    // string.
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
    problemSymbol_->setVisible(problem.has_value());
}

} // namespace viruro
