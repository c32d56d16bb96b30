#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "dante/DanteDevice.h"

class QWidget;

namespace viruro {

// The rows of the Dante device table: status, name, model, manufacturer, IP address and
// firmware of each device, in the order given, "—" for what is not known. Texts from the
// network are shown as they came.
class DanteDeviceTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { status, name, model, manufacturer, address, firmware, columnCount_ };

    // Colours follow the palette of `view`.
    explicit DanteDeviceTableModel(const QWidget& view, QObject* parent = nullptr);

    void setDevices(std::vector<DanteDevice> devices);
    const std::vector<DanteDevice>& devices() const { return devices_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const QWidget& view_;
    std::vector<DanteDevice> devices_;
};

} // namespace viruro
