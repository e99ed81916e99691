// vel_service.exe, the stand-in booking service: "/install", "/uninstall", or run by the
// service control manager.
#include <windows.h>

#include <cstdio>

#include "platform/win32/unicode.h"
#include "registration.h"
#include "service/contract.h"
#include "service_body.h"

namespace {

// Compares the whole argument with the switch ignoring case, so "/INSTALL" matches too; the switch
// is widened first because the contract spells it as a narrow string.
bool IsSwitch(const wchar_t* argument, const char* name) {
  return CompareStringOrdinal(argument, -1, vel::win32::Widen(name).c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace vel;
  if (argc > 1 && IsSwitch(argv[1], contract::kInstallSwitch)) return standin::Install();
  if (argc > 1 && IsSwitch(argv[1], contract::kUninstallSwitch)) return standin::Uninstall();
  // Any other argument, or none, tries to connect to the service control manager; only when that
  // fails, as when run from a console, is the usage printed and 2 returned.
  if (standin::RunAsService() == 0) return 0;
  std::fprintf(stderr, "vel_service: stand-in booking service for tests; use %s or %s\n", contract::kInstallSwitch,
               contract::kUninstallSwitch);
  return 2;
}
