#pragma once

#include <QWidget>

class QLineEdit;

namespace viruro {

class AppSettings;

// The calibrator's level as printed on it, in dB SPL with one decimal; any number the
// user commits is stored.
class ReferenceLevelField final : public QWidget {
    Q_OBJECT

public:
    explicit ReferenceLevelField(AppSettings& settings, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }

private:
    void commit();
    void refresh();

    AppSettings& settings_;
    QLineEdit* field_;
};

} // namespace viruro
