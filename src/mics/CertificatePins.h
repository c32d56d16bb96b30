#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QString>

namespace viruro {

class SettingsFile;

// The SHA-256 fingerprints of EW-DX receivers' certificates, trusted on first use and kept
// per host (without port) in the settings file under "ewdxCertificate." + host. Without a
// settings file they last for the run. Main thread only.
class CertificatePins {
public:
    explicit CertificatePins(std::shared_ptr<SettingsFile> defaults);

    static QString settingsKey(const QString& host);
    // The host part of the address the receiver is reached at, or nothing when `address`
    // (as the user typed it: a host, optionally with a port) makes no valid HTTPS address.
    static std::optional<QString> hostOf(const QString& address);

    // 64 lower-case hexadecimal digits.
    std::optional<QString> pin(const QString& host) const;
    void setPin(const QString& host, const QString& fingerprint);
    void forget(const QString& host);

private:
    std::shared_ptr<SettingsFile> defaults_;
    std::map<QString, QString> memory_;
};

} // namespace viruro
