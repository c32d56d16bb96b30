#pragma once

#include <memory>
#include <ostream>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QStringList>
#include <QLocale>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "BidiReading.h"
#include "fakes/MemorySecretStore.h"
#include "model/AppSettings.h"
#include "platform/SettingsFile.h"

// Readable failures for Qt text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace viruro::test {

// A settings store over a settings file in a temporary folder, in an English locale.
struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<AppSettings> settings;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settings = open();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    // A store over the same file as at the next start: what the panes wrote is read back.
    std::unique_ptr<AppSettings> open()
    {
        if (settings)
            settings->flush();
        auto opened = std::make_unique<AppSettings>(std::make_shared<SettingsFile>(path()), secrets);
        QCoreApplication::processEvents();
        return opened;
    }
    // Writes `value` under `key` as an earlier run would have, and starts the store again.
    void store(const QString& key, const SettingsValue& value)
    {
        settings.reset();
        SettingsFile(path()).setValue(key, value);
        settings = open();
    }
};

template <typename T>
T& child(QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no child ") + name);
    return *found;
}

// Chooses the option at `index` as the user would.
inline void choose(QComboBox& box, int index)
{
    box.setCurrentIndex(index);
    emit box.activated(index);
}

// Keystrokes as the user makes them: each character a key press that carries it.
inline void typeKeys(QWidget& widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

inline void pressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// The option titles; "--" for a divider.
inline QStringList items(const QComboBox& box)
{
    QStringList result;
    for (int i = 0; i < box.count(); ++i)
        result << (box.itemText(i).isEmpty() ? QStringLiteral("--") : words(box.itemText(i)));
    return result;
}

} // namespace viruro::test
