/*
 * Registers this program with the service control manager as a demand-start service in its own
 * process, or re-points an existing registration at it, and removes that registration again.
 * Install creates the service, falls back to rewriting the configuration of one that already
 * exists, and then sets its description. Uninstall stops a running service, waits up to thirty
 * seconds for it to stop, and then deletes it. Each failure prints the failing call and its last
 * error to stderr and yields 1.
 */
#include "registration.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/unicode.h"
#include "service/contract.h"
#include "win32_handles.h"

namespace vel::standin {
namespace {

// Unlike the service's name on purpose: the panel's scripts must reach it by its name.
constexpr const wchar_t* kDisplayName = L"Запись на прием к врачу (стенд)";
constexpr const wchar_t* kDescription = L"Стенд службы записи на прием: только для тестов и демонстрации";
constexpr DWORD kStopTimeoutMs = 30'000;

// The error is read before fprintf runs, since the print could change it.
int Fail(const char* what) {
  const DWORD error = GetLastError();
  std::fprintf(stderr, "vel_service: %s failed, error %lu\n", what, static_cast<unsigned long>(error));
  return 1;
}

// The quotes keep a path with spaces as one program name when the manager starts it; length
// excludes the terminating zero.
std::wstring QuotedProgramPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return L"\"" + std::wstring(path, length) + L"\"";
}

// Returns at once when the stop control is refused, for example when the service is not running;
// otherwise polls every 100 ms until it is stopped, a query fails, or 30 s have passed.
void StopAndWait(SC_HANDLE service) {
  SERVICE_STATUS status{};
  if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return;
  const ULONGLONG deadline = GetTickCount64() + kStopTimeoutMs;
  while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED &&
         GetTickCount64() < deadline) {
    Sleep(100);
  }
}

}  // namespace

int Install() {
  const UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!manager) return Fail("OpenSCManager");
  const std::wstring name = win32::Widen(contract::kServiceName);
  const std::wstring program = QuotedProgramPath();
  UniqueServiceHandle service(CreateServiceW(manager.get(), name.c_str(), kDisplayName, SERVICE_ALL_ACCESS,
                                             SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                             program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) {
    // An existing service counts as no error: its entry is re-pointed at this program, so a new
    // build or a copy takes over the old registration.
    if (GetLastError() != ERROR_SERVICE_EXISTS) return Fail("CreateService");
    service = UniqueServiceHandle(OpenServiceW(manager.get(), name.c_str(), SERVICE_CHANGE_CONFIG));
    if (!service) return Fail("OpenService");
    // The DWORD settings are given explicitly, and the null pointers leave the group,
    // dependencies, account and password as they were.
    if (!ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                              program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, kDisplayName)) {
      return Fail("ChangeServiceConfig");
    }
  }
  // Set on both the create and the re-point path.
  SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(kDescription)};
  ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
  return 0;
}

int Uninstall() {
  const UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return Fail("OpenSCManager");
  const UniqueServiceHandle service(OpenServiceW(manager.get(), win32::Widen(contract::kServiceName).c_str(),
                                                 DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
  // A service that is not there already counts as uninstalled, so the result is 0.
  if (!service) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : Fail("OpenService");
  StopAndWait(service.get());
  // DeleteService only marks the service; if an earlier call already marked it, the result still
  // counts as success.
  if (!DeleteService(service.get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
    return Fail("DeleteService");
  }
  return 0;
}

}  // namespace vel::standin
