/*
 * Converts a device to and from the JSON object sent on the crew link, both directions using the
 * same keys and turning the dates into reference seconds and back.
 */
#include "dante/DanteDevice.h"

namespace viruro {

Json DanteDevice::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    // The four text details and the address go through the optional helpers, while id, isOnline
    // and both dates are always written.
    json::putOptional(json, "model", model);
    json::putOptional(json, "manufacturer", manufacturer);
    json::putOptional(json, "firmware", firmware);
    json::putOptional(json, "address", address);
    json["isOnline"] = isOnline;
    json["firstSeen"] = DateText::referenceSeconds(firstSeen);
    json["lastChange"] = DateText::referenceSeconds(lastChange);
    return json;
}

DanteDevice DanteDevice::fromJson(const Json& json)
{
    DanteDevice device;
    // id, isOnline and the two dates are read with read, and the details and address with
    // readOptional, mirroring the keys toJson writes.
    device.id = json::read<std::string>(json, "id");
    device.model = json::readOptional<std::string>(json, "model");
    device.manufacturer = json::readOptional<std::string>(json, "manufacturer");
    device.firmware = json::readOptional<std::string>(json, "firmware");
    device.address = json::readOptional<std::string>(json, "address");
    device.isOnline = json::read<bool>(json, "isOnline");
    device.firstSeen = DateText::fromReferenceSeconds(json::read<double>(json, "firstSeen"));
    device.lastChange = DateText::fromReferenceSeconds(json::read<double>(json, "lastChange"));
    return device;
}

} // namespace viruro
