#include "views/recordings/ReplayHeader.h"

#include <QBoxLayout>

#include "sessions/SessionPlayer.h"
#include "views/common/text/DateTimeText.h"
#include "views/common/DisplayColors.h"
#include "views/common/RoleLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"

namespace viruro {

QString ReplayHeader::details(const ShowSession& session, const QLocale& locale)
{
    QString text = DateTimeText::dateAndShortTime(session.start, locale) + QStringLiteral(" \u00B7 ")
        + fromOutside(session.meterSetting) + QStringLiteral(" weighting");
    if (session.microphoneCorrection)
        text += QStringLiteral(" \u00B7 corrected with ") + fromOutside(*session.microphoneCorrection);
    return text;
}

ReplayHeader::ReplayHeader(SessionPlayer& player, QWidget* parent) : QWidget(parent), player_(player)
{
    const ShowSession& session = player.session();
    name_ = new RoleLabel(fromOutside(session.name), Typography::font(TextStyle::title2, QFont::DemiBold),
        ColorRole::primary, this);
    details_ = new RoleLabel(details(session), Typography::font(TextStyle::body), ColorRole::secondary, this);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(name_);
    titles->addWidget(details_);

    problemSymbol_ = new SymbolView(Symbol::warning, ColorRole::secondary,
        static_cast<int>(Typography::size(TextStyle::callout)), this);
    problem_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);
    problem_->setWordWrap(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(titles);
    row->addStretch();
    row->addWidget(problemSymbol_, 0, Qt::AlignVCenter);
    row->addWidget(problem_, 0, Qt::AlignVCenter);

    connect(&player, &SessionPlayer::problemChanged, this, [this] { showProblem(); });
    showProblem();
}

QString ReplayHeader::name() const
{
    return name_->text();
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
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
    problemSymbol_->setVisible(problem.has_value());
}

} // namespace viruro
