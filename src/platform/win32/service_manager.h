#pragma once
// The system's service control manager behind the panel's interface.
#include <memory>

#include "platform/service_manager.h"

namespace vel::win32 {

std::unique_ptr<ServiceManager> NewSystemServiceManager();

}  // namespace vel::win32
