#include "crew/CrewJson.h"

#include <cmath>

#include <QByteArray>

namespace viruro::CrewJson {

std::string text(const Json& value)
{
    std::string compact;
    try {
        compact = json::dump(value);
    } catch (const Json::exception& error) {
        // nlohmann refuses to write a string that is not valid UTF-8.
        throw JsonEncodingError(error.what());
    }
    // Every other station writes a slash inside a string escaped. A slash can only stand
    // inside a string here (keys included), and no byte of a multi-byte UTF-8 sequence is
    // one, so escaping every slash byte is exact.
    std::size_t slash = compact.find('/');
    if (slash == std::string::npos)
        return compact;
    std::string escaped;
    escaped.reserve(compact.size() + compact.size() / 16);
    std::size_t from = 0;
    for (; slash != std::string::npos; slash = compact.find('/', slash + 1)) {
        escaped.append(compact, from, slash - from);
        escaped += "\\/";
        from = slash + 1;
    }
    escaped.append(compact, from);
    return escaped;
}

Json date(Date date)
{
    return DateText::referenceSeconds(date);
}

Date asDate(const Json& value)
{
    double seconds = json::as<double>(value);
    if (!std::isfinite(seconds))
        throw JsonDecodingError("date is not a finite number");
    return DateText::fromReferenceSeconds(seconds);
}

Json base64(std::span<const std::uint8_t> bytes)
{
    QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
        static_cast<qsizetype>(bytes.size()));
    QByteArray encoded = raw.toBase64();
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

std::vector<std::uint8_t> asBytes(const Json& value)
{
    if (!value.is_string())
        throw JsonDecodingError(std::string("expected Base64 text, found ") + value.type_name());
    const auto& encoded = value.get_ref<const std::string&>();
    // Qt's strict mode still takes text whose padding was left off.
    if (encoded.size() % 4 != 0)
        throw JsonDecodingError("Base64 text whose length is not a multiple of four");
    QByteArray text = QByteArray::fromRawData(encoded.data(), static_cast<qsizetype>(encoded.size()));
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw JsonDecodingError("invalid Base64 text");
    const QByteArray& decoded = *result;
    return {reinterpret_cast<const std::uint8_t*>(decoded.constData()),
        reinterpret_cast<const std::uint8_t*>(decoded.constData()) + decoded.size()};
}

} // namespace viruro::CrewJson
