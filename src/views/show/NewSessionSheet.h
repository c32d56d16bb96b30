#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QDialog>
#include <QLocale>

class QLineEdit;
class QPushButton;

namespace viruro {

class AppSettings;
class RoleLabel;
class SymbolLine;

// The sheet in which the user names a show session and starts it. It says what the
// session will record and, while sessions are recorded, how much disk space is left and
// for how many hours of recording. Window-modal over the main window; Start Session (or
// Return) and Cancel (or Escape) close it.
class NewSessionSheet final : public QDialog {
    Q_OBJECT

public:
    // Bytes free for new recordings, or nothing when that cannot be read.
    using AvailableSpace = std::function<std::optional<std::int64_t>()>;

    // `recordingPossible` is false in the test mode, which never records whatever the
    // setting says; `availableSpace` is the recording library's; the name field starts with
    // `initialName`, the default name of a session started now.
    NewSessionSheet(AppSettings& settings, bool recordingPossible, AvailableSpace availableSpace,
        const QString& initialName, QWidget* parent = nullptr);

    // Whether the sheet speaks of recording: recording is possible and switched on.
    bool recordsSessions() const;

    QString name() const;
    QString description() const;
    // The free-space line, absent while not recording or when the free space is unknown.
    std::optional<QString> freeSpace() const;
    // Whether the free space is shown as a warning (under four hours).
    bool warnsOfSpace() const { return warnsOfSpace_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }

    static QString recordingDescription(bool recording);
    // "150 GB free, enough for about 999 hours of recording."
    static QString freeSpaceText(std::int64_t bytes, double hours, const QLocale& locale = QLocale());
    // A number of hours of recording, held at 999, as its largest whole unit.
    static QString hours(double hours, const QLocale& locale = QLocale());

signals:
    // The user started a session with the field's text as it stands (the root model trims
    // it and falls back to the default name).
    void startRequested(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void start();

    AppSettings& settings_;
    bool recordingPossible_;
    AvailableSpace availableSpace_;
    bool warnsOfSpace_ = false;
    bool started_ = false;
    RoleLabel* description_;
    SymbolLine* freeSpace_;
    QLineEdit* name_;
    QPushButton* cancel_;
    QPushButton* start_;
};

} // namespace viruro
