#pragma once
// "/install" and "/uninstall": the stand-in's registration with the service control manager.
namespace vel::standin {

// Registers (or re-points) the service at this program; 0 on success.
int Install();
// Stops the service if it runs and removes its registration; 0 also when it was not installed.
int Uninstall();

}  // namespace vel::standin
