#pragma once
// The stand-in as a service: connects to the service control manager and runs until stopped.
namespace vel::standin {

// Returns when the service has stopped; non-zero when the program was not started by the manager.
int RunAsService();

}  // namespace vel::standin
