/*
 * Puts the service control manager's calls behind ServiceManager, passing SC_HANDLEs as integer
 * ScmRawHandles. Each wrapped call goes through Noted, which records whether it failed for lack of
 * rights, and RefusedForRights reports the last call noted. Callers open the manager, then a
 * service, and close both through Close. The sleeps in the start and stop waits go through the
 * pump's Rest, so the window keeps answering.
 */
#include "platform/win32/service_manager.h"

#include <windows.h>

#include <vector>

#include "platform/win32/message_pump.h"
#include "platform/win32/service_state_watch.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// The value 0 is the null handle in both forms.
SC_HANDLE AsHandle(ScmRawHandle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
ScmRawHandle AsRaw(SC_HANDLE handle) { return reinterpret_cast<ScmRawHandle>(handle); }

ServiceStatus FromSystem(const SERVICE_STATUS& status) {
  return {status.dwCurrentState, status.dwCheckPoint, status.dwWaitHint};
}

// The refusals after which the manager has filled in the service's status.
bool RefusalCarriesStatus(DWORD error) {
  // For these errors ControlService still fills in the service's current status.
  return error == ERROR_INVALID_SERVICE_CONTROL || error == ERROR_SERVICE_CANNOT_ACCEPT_CTRL ||
         error == ERROR_SERVICE_NOT_ACTIVE;
}

class SystemServiceManager final : public ServiceManager {
 public:
  explicit SystemServiceManager(MessagePump& pump) : pump_(pump) {}

  ScmRawHandle OpenManager(std::uint32_t access) override {
    return Noted(AsRaw(OpenSCManagerW(nullptr, nullptr, access)));
  }

  ScmRawHandle OpenServiceByName(ScmRawHandle manager, std::string_view name, std::uint32_t access) override {
    // Cleared first, so a null manager does not report a stale refusal from an earlier call.
    denied_ = false;
    if (manager == 0) return 0;
    return Noted(AsRaw(OpenServiceW(AsHandle(manager), Widen(name).c_str(), access)));
  }

  std::optional<ServiceStatus> QueryStatus(ScmRawHandle service) override {
    SERVICE_STATUS status{};
    if (!Noted(QueryServiceStatus(AsHandle(service), &status))) return std::nullopt;
    return FromSystem(status);
  }

  // Starts with no arguments.
  bool Start(ScmRawHandle service) override { return Noted(StartServiceW(AsHandle(service), 0, nullptr)) != FALSE; }

  ControlReply Control(ScmRawHandle service, std::uint32_t control) override {
    SERVICE_STATUS status{};
    if (Noted(ControlService(AsHandle(service), control, &status))) return {true, FromSystem(status)};
    const DWORD error = GetLastError();
    // The status is passed on with the refusal; for other errors it is left out.
    if (RefusalCarriesStatus(error)) return {false, FromSystem(status)};
    return {false, std::nullopt};
  }

  std::optional<ServiceConfig> QueryConfig(ScmRawHandle service) override {
    // Asked for its size first, and again while the configuration grows in between.
    DWORD needed = 0;
    std::vector<unsigned char> buffer;
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto* config = buffer.empty() ? nullptr : reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
      // The first pass has an empty buffer, fails with ERROR_INSUFFICIENT_BUFFER and sets
      // `needed`. If the configuration outgrows the buffer three times, the answer is nullopt.
      if (Noted(QueryServiceConfigW(AsHandle(service), config, static_cast<DWORD>(buffer.size()), &needed))) {
        if (config == nullptr) return std::nullopt;
        // A missing binary path answers an empty string.
        return ServiceConfig{config->dwStartType,
                             config->lpBinaryPathName != nullptr ? Narrow(config->lpBinaryPathName) : std::string()};
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
      buffer.resize(needed);
    }
    return std::nullopt;
  }

  void Close(ScmRawHandle handle) override { CloseServiceHandle(AsHandle(handle)); }

  bool RefusedForRights() override { return denied_; }

  std::unique_ptr<ServiceStateWatch> WatchState(std::string_view name) override { return WatchServiceState(name); }

  // The start and stop waits rest in the panel's one wait: the window answers meanwhile.
  void SleepMs(std::uint32_t ms) override { pump_.Rest(std::chrono::milliseconds(ms)); }

  // GetTickCount64's milliseconds since boot; they only move forward, so differences give elapsed
  // time.
  std::chrono::milliseconds MonotonicNow() override { return std::chrono::milliseconds(GetTickCount64()); }

 private:
  // Notes whether a call's failure was a refusal for lack of rights, at once, before anything
  // else can overwrite the thread's last error.
  template <typename Result>
  Result Noted(Result result) {
    // Works for both BOOL and handle results: a zero or null result is a failure. Any success
    // clears the flag.
    denied_ = !result && GetLastError() == ERROR_ACCESS_DENIED;
    return result;
  }

  MessagePump& pump_;
  bool denied_ = false;
};

}  // namespace

// The manager keeps a reference to `pump`, so the pump must outlive it.
std::unique_ptr<ServiceManager> NewSystemServiceManager(MessagePump& pump) {
  return std::make_unique<SystemServiceManager>(pump);
}

}  // namespace vel::win32
