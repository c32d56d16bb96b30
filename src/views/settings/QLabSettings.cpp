/*
 * Builds the pane's four sections and keeps its controls and the stored settings in step both
 * ways. Each control writes its setting through a signal that only the user's own action emits
 * (clicked, textEdited, activated), so filling the controls never writes back. Every change signal
 * of the settings, and the client's state change, calls refresh, which rewrites all the controls
 * from the stored values. The constructor calls refresh once at the end to fill them. The passcode
 * goes to the secret store when its editing ends and whenever the pane is hidden.
 */
#include "views/settings/QLabSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "model/AppSettings.h"
#include "views/show/QLabStatusView.h"
#include "views/settings/SettingsSection.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// The title is only the accessible name; the visible title is the row's label beside the field.
QLineEdit* textField(const char* name, const QString& title, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(title);
    return field;
}

// Leaves a field alone while it already says the same, so typing keeps its cursor.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

// The title is the box's own text, so these rows are added without a label.
QCheckBox* toggle(const char* name, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// The settings store's default host.
const QString QLabSettings::hostPrompt = QStringLiteral("localhost");

QLabSettings::QLabSettings(AppSettings& settings, QLabClient& qlab, QWidget* parent)
    : SettingsForm(parent), settings_(settings), qlab_(qlab)
{
    connection_ = addSection();
    enabled_ = toggle("qlabEnabled", QStringLiteral("Monitor QLab"), this);
    connection_->addRow(enabled_);
    // clicked, unlike toggled, is not emitted by setChecked in refresh, so showing the stored
    // value never writes it again.
    connect(enabled_, &QCheckBox::clicked, &settings_, &AppSettings::setQlabEnabled);

    host_ = textField("qlabHost", QStringLiteral("Host"), this);
    host_->setPlaceholderText(hostPrompt);
    connection_->addRow(QStringLiteral("Host"), host_);
    // textEdited fires for typing only, not for showText's setText, so the field follows changes
    // without echoing them into the settings.
    connect(host_, &QLineEdit::textEdited, &settings_, &AppSettings::setQlabHost);

    port_ = textField("qlabPort", QStringLiteral("Port"), this);
    connection_->addRow(QStringLiteral("Port"), port_);
    connect(port_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Only text that parses is written: "53000 " writes 53000, while "530a" writes nothing and
        // the stored port stays.
        if (const std::optional<qint64> port = parsePort(text))
            settings_.setQlabPort(*port);
    });
    // A field left with text that is no port shows the stored port again.
    connect(port_, &QLineEdit::editingFinished, this, [this] { showText(port_, portText(settings_.qlabPort())); });

    // The status view and the button share one field cell, in a container without margins so they
    // line up with the other fields; the stretch keeps both at the leading edge.
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("qlabStatus"));
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(new QLabStatusView(qlab_, status), 0, Qt::AlignVCenter);
    reconnect_ = new QPushButton(QStringLiteral("Reconnect"), status);
    reconnect_->setObjectName(QStringLiteral("reconnect"));
    reconnect_->setAutoDefault(false);
    QFont small = reconnect_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    reconnect_->setFont(small);
    statusRow->addWidget(reconnect_, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    connection_->addRow(QStringLiteral("Status"), status);
    // The button goes to the client directly; no setting changes.
    connect(reconnect_, &QPushButton::clicked, &qlab_, &QLabClient::reconnect);
    connection_->setFooter(QStringLiteral(
        "Viruro Live uses QLab 5's OSC interface. Cue start and stop events need QLab 5.3 or later."));

    SettingsSection* timecode = addSection();
    timecodeRate_ = new QComboBox(this);
    timecodeRate_->setObjectName(QStringLiteral("timecodeRate"));
    // Each item carries its rate's raw value as data, which refresh looks up and the handler below
    // turns back into a rate.
    for (TimecodeRate rate : allTimecodeRates)
        timecodeRate_->addItem(fromView(title(rate)), rawValue(rate));
    timecode->addRow(QStringLiteral("Timecode Frame Rate"), timecodeRate_);
    connect(timecodeRate_, &QComboBox::activated, this, [this](int index) {
        if (const auto rate = timecodeRateFromRawValue(timecodeRate_->itemData(index).toInt()))
            settings_.setTimecodeFallbackRate(*rate);
    });
    timecode->setFooter(QStringLiteral("QLab 5.4 doesn't share a Timecode cue's frame rate, so set it to match "
                                       "your cue. Viruro Live reads the start time from the cue's name, so leave "
                                       "Timecode cues unnamed."));

    SettingsSection* dante = addSection(QStringLiteral("Dante"));
    dante_ = toggle("danteMonitoring", QStringLiteral("Watch for Dante devices"), this);
    dante->addRow(dante_);
    connect(dante_, &QCheckBox::clicked, &settings_, &AppSettings::setDanteMonitoringEnabled);
    danteFlash_ = toggle("danteFlash", QStringLiteral("Flash the screen red when a device drops out"), this);
    dante->addRow(danteFlash_);
    connect(danteFlash_, &QCheckBox::clicked, &settings_, &AppSettings::setDanteDropoutFlash);
    dante->setFooter(QStringLiteral("Lists the Dante devices on this computer's network and warns you if one drops "
                                    "out. Viruro Live only listens; it never changes Dante routing."));

    advanced_ = addSection(QStringLiteral("Advanced"));
    // Starts collapsed, so the workspace and passcode stay hidden until the section is opened.
    advanced_->setCollapsible();
    workspace_ = textField("qlabWorkspace", QStringLiteral("Workspace"), this);
    workspace_->setPlaceholderText(QStringLiteral("First open workspace"));
    advanced_->addRow(QStringLiteral("Workspace"), workspace_);
    connect(workspace_, &QLineEdit::textEdited, &settings_, &AppSettings::setQlabWorkspace);
    passcode_ = textField("qlabPasscode", QStringLiteral("Passcode"), this);
    passcode_->setPlaceholderText(QStringLiteral("None"));
    passcode_->setEchoMode(QLineEdit::Password);
    advanced_->addRow(QStringLiteral("Passcode"), passcode_);
    connect(passcode_, &QLineEdit::textEdited, &settings_, &AppSettings::setQlabPasscode);
    // The secret store is written once the typing is done, not with every key.
    connect(passcode_, &QLineEdit::editingFinished, &settings_, &AppSettings::storePasscode);

    // Any one change refreshes every control; showText leaves those that already read right
    // untouched.
    for (auto changed : {&AppSettings::qlabEnabledChanged, &AppSettings::qlabHostChanged,
             &AppSettings::qlabPortChanged, &AppSettings::timecodeFallbackRateChanged,
             &AppSettings::danteMonitoringEnabledChanged, &AppSettings::danteDropoutFlashChanged,
             &AppSettings::qlabWorkspaceChanged, &AppSettings::qlabPasscodeChanged})
        connect(&settings_, changed, this, &QLabSettings::refresh);
    // Keeps the reconnect button in step with the connection, shown or hidden as it changes.
    connect(&qlab_, &QLabClient::stateChanged, this, &QLabSettings::refresh);
    refresh();
}

void QLabSettings::hideEvent(QHideEvent* event)
{
    // Runs on every hide, whether or not the passcode was edited.
    settings_.storePasscode();
    SettingsForm::hideEvent(event);
}

std::optional<qint64> QLabSettings::parsePort(const QString& text)
{
    QLocale locale;
    // RejectGroupSeparator makes "53,000" in a locale that groups with commas no number at all,
    // rather than 53000.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const qint64 port = locale.toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return port;
}

QString QLabSettings::portText(qint64 port)
{
    QLocale locale;
    // Formatted in the same locale parsePort reads, so the text shown reads back as the same port.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(port);
}

bool QLabSettings::showsReconnect(bool enabled, QLabClient::State state)
{
    // Off means hidden whatever the state; on and connected is hidden too; on in any other state
    // shows it.
    return enabled && state != QLabClient::State::connected;
}

void QLabSettings::refresh()
{
    const bool enabled = settings_.qlabEnabled();
    enabled_->setChecked(enabled);
    showText(host_, settings_.qlabHost());
    // Host and port can't be edited while monitoring is off; their stored values still show.
    host_->setEnabled(enabled);
    // Text that already reads as the stored port stays as typed.
    if (parsePort(port_->text()) != settings_.qlabPort())
        showText(port_, portText(settings_.qlabPort()));
    port_->setEnabled(enabled);
    reconnect_->setVisible(showsReconnect(enabled, qlab_.state()));

    // A stored rate missing from the list gives findData -1, which leaves the picker with no
    // choice shown.
    timecodeRate_->setCurrentIndex(timecodeRate_->findData(rawValue(settings_.timecodeFallbackRate())));

    dante_->setChecked(settings_.danteMonitoringEnabled());
    danteFlash_->setChecked(settings_.danteDropoutFlash());
    danteFlash_->setEnabled(settings_.danteMonitoringEnabled());

    showText(workspace_, settings_.qlabWorkspace());
    showText(passcode_, settings_.qlabPasscode());
}

} // namespace viruro
