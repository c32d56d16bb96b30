#pragma once

#include <string>
#include <string_view>

#include <avahi-common/address.h>
#include <avahi-common/strlst.h>

#include "network/TxtRecord.h"

namespace viruro::AvahiText {

// Text from the network as valid UTF-8: a broken sequence becomes U+FFFD.
std::string repairedUtf8(std::string_view bytes);

// A TXT record read from Avahi's list, keys and values repaired to UTF-8.
TxtRecord txtRecord(const AvahiStringList* list);
// A list for Avahi; the caller frees it with avahi_string_list_free.
AvahiStringList* stringList(const TxtRecord& txt);

// The numeric text of an address.
std::string addressText(const AvahiAddress& address);

} // namespace viruro::AvahiText
