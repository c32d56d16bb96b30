/*
 * Converts between Avahi's TXT string lists and TxtRecord maps, repairs network text to valid
 * UTF-8, and prints addresses as numeric text.
 */
#include "network/AvahiText.h"

#include <iterator>

#include <utf8cpp/utf8.h>

namespace viruro::AvahiText {

std::string repairedUtf8(std::string_view bytes)
{
    // Valid input is copied unchanged, so replace_invalid runs only when a bad sequence exists.
    if (utf8::find_invalid(bytes.begin(), bytes.end()) == bytes.end())
        return std::string(bytes);
    std::string repaired;
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(repaired));
    return repaired;
}

TxtRecord txtRecord(const AvahiStringList* list)
{
    TxtRecord txt;
    for (const AvahiStringList* item = list; item != nullptr; item = item->next) {
        // Each item's bytes are not NUL-terminated; size gives their length.
        std::string_view entry(reinterpret_cast<const char*>(item->text), item->size);
        // The first "=" splits the entry. "path=/a=b" gives key "path" and value "/a=b". An entry
        // without "=" is all key with an empty value, and "=x" is skipped for its empty key.
        auto equals = entry.find('=');
        auto key = entry.substr(0, equals);
        if (key.empty())
            continue;
        auto value = equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
        // Of a key given twice only the first counts.
        txt.try_emplace(repairedUtf8(key), repairedUtf8(value));
    }
    return txt;
}

AvahiStringList* stringList(const TxtRecord& txt)
{
    // An empty record yields a null list.
    AvahiStringList* list = nullptr;
    for (const auto& [key, value] : txt)
        list = avahi_string_list_add_pair_arbitrary(
            list, key.c_str(), reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
    return list;
}

std::string addressText(const AvahiAddress& address)
{
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    // If printing fails, the result is an empty string.
    if (avahi_address_snprint(text, sizeof text, &address) == nullptr)
        return {};
    return text;
}

} // namespace viruro::AvahiText
