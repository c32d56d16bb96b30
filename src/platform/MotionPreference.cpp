#include "platform/MotionPreference.h"

#include <gio/gio.h>

namespace viruro::MotionPreference {

std::optional<bool> desktopEnablesAnimations()
{
    // g_settings_new aborts the process for a schema that is not installed, so the schema is
    // looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (schema == nullptr)
        return std::nullopt;
    std::optional<bool> enabled;
    if (g_settings_schema_has_key(schema, "enable-animations")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        enabled = g_settings_get_boolean(settings, "enable-animations") != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return enabled;
}

bool reducesMotion()
{
    return desktopEnablesAnimations() == false;
}

} // namespace viruro::MotionPreference
