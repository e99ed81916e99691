#pragma once
// The system's service control manager behind the panel's interface.
#include <memory>

#include "platform/service_manager.h"
#include "platform/win32/message_pump.h"

namespace vel::win32 {

// Its waits deliver the messages of `pump`'s thread.
std::unique_ptr<ServiceManager> NewSystemServiceManager(MessagePump& pump = MessagePump::OfWindowThread());

}  // namespace vel::win32
