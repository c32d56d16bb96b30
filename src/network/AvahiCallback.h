#pragma once

#include <exception>

#include "network/NetworkLog.h"

namespace viruro {

// Runs the C++ side of a callback that Avahi's C code made; nothing thrown gets back into it.
template <class Body> void guardedAvahiCallback(const char* what, Body&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& error) {
        qCWarning(networkLog) << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(networkLog) << what << "failed";
    }
}

} // namespace viruro
