/*
 * Builds the About panel as a centred column of logo, program name, version and credits line above
 * a Close button, and brings it forward when asked. The name and version are read from
 * QApplication once, when the dialog is built.
 */
#include "app/AboutDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>

#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/help/ViruroLogo.h"

namespace viruro {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About ") + QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);

    auto* logo = new ViruroLogo(this);
    logo->setFixedSize(240, 90);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto* name = new RoleLabel(QApplication::applicationDisplayName(), ColorRole::primary, this);
    name->setFont(Typography::font(TextStyle::title3, QFont::Bold));
    layout->addWidget(name, 0, Qt::AlignHCenter);
    auto* version = new RoleLabel(
        QStringLiteral("Version ") + QApplication::applicationVersion(), ColorRole::secondary, this);
    version->setFont(Typography::font(TextStyle::caption));
    layout->addWidget(version, 0, Qt::AlignHCenter);
    auto* creditsLine = new RoleLabel(credits, ColorRole::secondary, this);
    creditsLine->setObjectName(QStringLiteral("credits"));
    creditsLine->setFont(Typography::font(TextStyle::caption));
    layout->addWidget(creditsLine, 0, Qt::AlignHCenter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button emits rejected, and close() only hides the dialog, so present() shows the
    // same dialog again later.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}

void AboutDialog::present()
{
    // show() alone leaves an already open panel wherever it sits in the stacking order; raise()
    // and activateWindow() bring it to the front with focus.
    show();
    raise();
    activateWindow();
}

} // namespace viruro
