/*
 * Keeps certificate pins either in the shared settings file, under a key built from the host, or
 * in an in-memory map when constructed without one; pin, setPin and forget each choose the store
 * by the same null check, so one instance never reads from the store it did not write.
 */
#include "mics/CertificatePins.h"

#include <QUrl>

#include "platform/SettingsFile.h"

namespace viruro {

CertificatePins::CertificatePins(std::shared_ptr<SettingsFile> defaults) : defaults_(std::move(defaults)) {}

QString CertificatePins::settingsKey(const QString& host)
{
    return QStringLiteral("ewdxCertificate.") + host;
}

std::optional<QString> CertificatePins::hostOf(const QString& address)
{
    // The address is wrapped into an HTTPS URL the way requests are built, so any port is dropped
    // and only the host remains.
    QUrl url(QStringLiteral("https://") + address + QStringLiteral("/api"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.host();
}

std::optional<QString> CertificatePins::pin(const QString& host) const
{
    if (!defaults_) {
        auto it = memory_.find(host);
        return it == memory_.end() ? std::nullopt : std::optional(it->second);
    }
    auto value = defaults_->value(settingsKey(host));
    return value ? value->asText() : std::nullopt;
}

void CertificatePins::setPin(const QString& host, const QString& fingerprint)
{
    if (defaults_)
        defaults_->setValue(settingsKey(host), SettingsValue::text(fingerprint));
    else
        memory_[host] = fingerprint;
}

void CertificatePins::forget(const QString& host)
{
    if (defaults_)
        defaults_->remove(settingsKey(host));
    else
        memory_.erase(host);
}

} // namespace viruro
