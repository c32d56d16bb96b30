/*
 * Supplies a read-only Qt table model over a list of Dante devices that setDevices replaces whole
 * through a model reset. The status column gives text, a coloured dot and a text colour, each
 * chosen by whether the device is online and taken from the palette and pixel ratio of the widget
 * passed in. The other columns give each device's optional strings for the display, edit and
 * accessible roles, with a dash for an absent value. Only the address column can be edited, and
 * only where an address is known.
 */
#include "views/monitors/DanteDeviceTableModel.h"

#include <array>

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "views/common/DisplayColors.h"
#include "views/common/text/ViewText.h"

namespace viruro {

namespace {

// Indexed by the Column enum, so the titles must stay in its order; columnCount_ sizes the array.
const std::array<QString, DanteDeviceTableModel::columnCount_> columnTitles{QStringLiteral("Status"), QStringLiteral("Name"),
    QStringLiteral("Model"), QStringLiteral("Manufacturer"), QStringLiteral("IP Address"), QStringLiteral("Firmware")};

// An em dash stands for any absent value.
const QString missing = QStringLiteral("\u2014");

// A name or detail as the device sent it: isolated on screen, without bidi controls for the
// screen reader, as it is for the field it is copied from.
QString cellText(const std::optional<std::string>& value, int role)
{
    if (!value)
        return missing;
    // Display text goes through fromOutside; the accessible role gets the plain text with bidi
    // controls removed, and any other role, edit included, the plain text.
    if (role == Qt::DisplayRole)
        return fromOutside(*value);
    const QString plain = QString::fromStdString(*value);
    return role == Qt::AccessibleTextRole ? OutsideText::withoutBidiControls(plain) : plain;
}

// The status dot, 7 points across.
QPixmap dot(const QColor& color, double ratio)
{
    // Sized in device pixels: at ratio 2 the pixmap is 14×14 but, with the ratio set on it, draws
    // at 7×7 points.
    QPixmap pixmap(QSize(7, 7) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    return pixmap;
}

} // namespace

DanteDeviceTableModel::DanteDeviceTableModel(const QWidget& view, QObject* parent)
    : QAbstractTableModel(parent), view_(view)
{
}

void DanteDeviceTableModel::setDevices(std::vector<DanteDevice> devices)
{
    // A full reset, since the new list may differ from the old one in length and order.
    beginResetModel();
    devices_ = std::move(devices);
    endResetModel();
}

int DanteDeviceTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

int DanteDeviceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant DanteDeviceTableModel::data(const QModelIndex& index, int role) const
{
    // An index past the current list gets an empty value instead of reading outside devices_.
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= devices_.size())
        return {};
    const DanteDevice& device = devices_[static_cast<std::size_t>(index.row())];
    if (index.column() == status) {
        // Online: green dot, primary text colour; offline: orange dot and orange text.
        const ColorRole dotRole = device.isOnline ? ColorRole::green : ColorRole::orange;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return device.isOnline ? QStringLiteral("Online") : QStringLiteral("Offline");
        case Qt::DecorationRole:
            // Built anew on each request from the view's current palette and pixel ratio.
            return dot(DisplayColors::color(dotRole, view_.palette()), view_.devicePixelRatioF());
        case Qt::ForegroundRole:
            return DisplayColors::textColor(device.isOnline ? ColorRole::primary : ColorRole::orange, view_.palette());
        default:
            return {};
        }
    }
    // The edit role gets the same text as the display, so the address editor receives the plain
    // value.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case name:
        return cellText(device.name(), role);
    case model:
        return cellText(device.model, role);
    case manufacturer:
        return cellText(device.manufacturer, role);
    case address:
        return cellText(device.address, role);
    case firmware:
        return cellText(device.firmware, role);
    default:
        return {};
    }
}

QVariant DanteDeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles only for the horizontal header in the display role; the hidden vertical header gets
    // none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount_)
        return {};
    return columnTitles[static_cast<std::size_t>(section)];
}

Qt::ItemFlags DanteDeviceTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are never selected; a known address opens in a read-only field to be copied.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // The row check guards an index past the list; the flag is set only where an address exists,
    // so a dash never opens in the editor.
    if (index.column() == address && static_cast<std::size_t>(index.row()) < devices_.size()
        && devices_[static_cast<std::size_t>(index.row())].address)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace viruro
