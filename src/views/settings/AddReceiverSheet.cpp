/*
 * Builds the add-receiver dialog and keeps its Add button, help text and password row in step with
 * the chosen receiver family and the typed fields. The constructor lays out the form, selects
 * EW-DX and wires the family picker, address and password edits to refresh, which reruns the
 * static canAdd and help rules and resizes the sheet. add applies the same rule again, builds a
 * MicReceiver with a fresh id and the trimmed address, and hands it to the microphone monitor with
 * the password for EW-DX only before accepting the dialog. The added_ flag limits that hand-over
 * to one per sheet.
 */
#include "views/settings/AddReceiverSheet.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/Uuid.h"
#include "mics/MicMonitor.h"
#include "views/common/RoleLabel.h"
#include "views/common/Typography.h"
#include "views/common/text/ViewText.h"
#include "views/settings/SettingsSection.h"

namespace viruro {

namespace {

// Tabs and every character in the Unicode space-separator category count; line feeds and carriage
// returns are in neither, so they are kept.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The object name lets the field be looked up by name, and the accessible name carries the row
// title for assistive tools.
QLineEdit* field(const char* name, const QString& title, const QString& placeholder, QWidget* parent)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setAccessibleName(title);
    line->setPlaceholderText(placeholder);
    return line;
}

} // namespace

AddReceiverSheet::AddReceiverSheet(MicMonitor& mics, QWidget* parent) : QDialog(parent), mics_(mics)
{
    setWindowTitle(QStringLiteral("Add Receiver"));
    setWindowModality(Qt::WindowModal);
    // Only the width is fixed; refresh recomputes the height whenever the password row appears or
    // disappears.
    setFixedWidth(440);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new RoleLabel(
        QStringLiteral("Add Receiver"), Typography::font(TextStyle::title2, QFont::DemiBold), ColorRole::primary, this));

    form_ = new SettingsSection(QString(), this);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("receiverKind"));
    // Each item keeps its kind as an int in its item data, which kind() and setKind read back.
    for (MicReceiver::Kind kind : allMicReceiverKinds)
        kind_->addItem(fromView(title(kind)), static_cast<int>(kind));
    form_->addRow(QStringLiteral("Type"), kind_);
    host_ = field("receiverHost", QStringLiteral("IP Address"), QStringLiteral("192.168.1.50"), this);
    form_->addRow(QStringLiteral("IP Address"), host_);
    label_ = field("receiverLabel", QStringLiteral("Label"), QStringLiteral("Optional, e.g. Rack A"), this);
    form_->addRow(QStringLiteral("Label"), label_);
    password_ = field("receiverPassword", QStringLiteral("Password"), QStringLiteral("3rd Party Access password"), this);
    password_->setEchoMode(QLineEdit::Password);
    form_->addRow(QStringLiteral("Password"), password_);
    column->addWidget(form_);

    help_ = new RoleLabel(QString(), Typography::font(TextStyle::callout), ColorRole::secondary, this);
    help_->setObjectName(QStringLiteral("receiverHelp"));
    help_->setWordWrap(true);
    column->addWidget(help_);

    // Return reaches the default button only while it is enabled; Escape rejects the sheet.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, &AddReceiverSheet::add);
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    column->addLayout(buttons);

    // The first choice is made before the signals below are connected, and the one explicit
    // refresh call then sets the button, help text and password row.
    setKind(MicReceiver::Kind::ewdx);
    // The label field is not connected because canAdd does not read it.
    connect(kind_, &QComboBox::currentIndexChanged, this, &AddReceiverSheet::refresh);
    connect(host_, &QLineEdit::textChanged, this, &AddReceiverSheet::refresh);
    connect(password_, &QLineEdit::textChanged, this, &AddReceiverSheet::refresh);
    refresh();
}

QString AddReceiverSheet::trimmedHost(const QString& host)
{
    qsizetype begin = 0;
    qsizetype end = host.size();
    while (begin < end && isSpaceOrTab(host[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(host[end - 1]))
        --end;
    return host.sliced(begin, end - begin);
}

bool AddReceiverSheet::canAdd(MicReceiver::Kind kind, const QString& host, const QString& password)
{
    // An address of only spaces and tabs counts as missing; for ew G4 the address is all that is
    // needed.
    if (trimmedHost(host).isEmpty())
        return false;
    return kind != MicReceiver::Kind::ewdx || !password.isEmpty();
}

QString AddReceiverSheet::help(MicReceiver::Kind kind)
{
    // EW-DX breaks out to the return after the switch, which also serves any value that no case
    // lists.
    switch (kind) {
    case MicReceiver::Kind::g4:
        return QStringLiteral(
            "Works with EM 300-500 G4 receivers on firmware 1.7 or later. The EM 100 G4 isn't supported.");
    case MicReceiver::Kind::ewdx:
        break;
    }
    return QStringLiteral("In WSM, right-click the receiver and choose Enable 3rd Party Access to set this password. "
                          "Needs EW-DX firmware 4.0 or later.");
}

MicReceiver::Kind AddReceiverSheet::kind() const
{
    return static_cast<MicReceiver::Kind>(kind_->currentData().toInt());
}

void AddReceiverSheet::setKind(MicReceiver::Kind kind)
{
    // findData returns -1 for a kind the picker lacks, which leaves no item selected.
    kind_->setCurrentIndex(kind_->findData(static_cast<int>(kind)));
}

QString AddReceiverSheet::helpText() const
{
    return help_->text();
}

void AddReceiverSheet::refresh()
{
    const MicReceiver::Kind chosen = kind();
    // Hidden, the password keeps what was typed, for a switch back to EW-DX.
    form_->setRowVisible(password_, chosen == MicReceiver::Kind::ewdx);
    help_->setText(help(chosen));
    add_->setEnabled(canAdd(chosen, host_->text(), password_->text()));
    // The sheet takes the height of what it shows now, the password row gone or back.
    layout()->activate();
    adjustSize();
}

void AddReceiverSheet::add()
{
    // One sheet adds one receiver, however quickly the keys come.
    if (added_ || !canAdd(kind(), host_->text(), password_->text()))
        return;
    added_ = true;
    MicReceiver receiver;
    // Each added receiver gets a new random id.
    receiver.id = Uuid::random();
    receiver.kind = kind();
    // Only the address is trimmed; the label is stored exactly as typed.
    receiver.host = trimmedHost(host_->text()).toStdString();
    receiver.label = label_->text().toStdString();
    // A password typed before switching to ew G4 goes nowhere.
    std::optional<QString> password;
    if (receiver.kind == MicReceiver::Kind::ewdx)
        password = password_->text();
    // The password travels beside the receiver record rather than inside it, and is empty for ew
    // G4.
    mics_.addReceiver(receiver, password);
    accept();
}

} // namespace viruro
