#pragma once

#include <QLabel>

namespace viruro {

// A status label that takes no space and speaks: each announcement becomes its text and
// is posted as an accessible Alert event, which screen readers read out. Qt 6.4 has no
// announcement API of its own.
class AccessibleAnnouncer final : public QLabel {
    Q_OBJECT

public:
    explicit AccessibleAnnouncer(QWidget* parent = nullptr);

    void announce(const QString& text);

signals:
    void announced(const QString& text);
};

} // namespace viruro
