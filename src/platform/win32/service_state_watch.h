#pragma once
// A service's state followed through the system's change notifications, on a thread of its own
// that waits for them: a notification is delivered to the thread that asked for it, and only
// while that thread waits alertably, which the window's modal boxes and menus never do.
#include <memory>
#include <string_view>

#include "platform/service_manager.h"

namespace vel::win32 {

// nullptr when the service cannot be opened for its status, is stopped, or the system does not
// take the request for notifications.
std::unique_ptr<ServiceStateWatch> WatchServiceState(std::string_view name);

}  // namespace vel::win32
