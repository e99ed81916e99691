#pragma once
// The service control manager as the panel uses it: the calls it makes, one for one, plus the
// pause and the clock that its wait loops need. Handles are opaque numbers, 0 for "not opened".
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vel {

namespace service_state {
inline constexpr std::uint32_t kStopped = 1;
inline constexpr std::uint32_t kStartPending = 2;
inline constexpr std::uint32_t kStopPending = 3;
inline constexpr std::uint32_t kRunning = 4;
inline constexpr std::uint32_t kContinuePending = 5;
inline constexpr std::uint32_t kPausePending = 6;
inline constexpr std::uint32_t kPaused = 7;
}  // namespace service_state

namespace service_access {
inline constexpr std::uint32_t kManagerConnect = 0x0001;  // SC_MANAGER_CONNECT
inline constexpr std::uint32_t kQueryConfig = 0x0001;     // SERVICE_QUERY_CONFIG
inline constexpr std::uint32_t kQueryStatus = 0x0004;     // SERVICE_QUERY_STATUS
inline constexpr std::uint32_t kStart = 0x0010;           // SERVICE_START
inline constexpr std::uint32_t kStop = 0x0020;            // SERVICE_STOP
}  // namespace service_access

namespace service_control {
inline constexpr std::uint32_t kStop = 1;  // SERVICE_CONTROL_STOP
}

// How the manager starts a service (SERVICE_BOOT_START ... SERVICE_DISABLED).
namespace service_start {
inline constexpr std::uint32_t kBoot = 0;
inline constexpr std::uint32_t kSystem = 1;
inline constexpr std::uint32_t kAuto = 2;
inline constexpr std::uint32_t kDemand = 3;
inline constexpr std::uint32_t kDisabled = 4;
}  // namespace service_start

// A service's registration as the manager keeps it.
struct ServiceConfig {
  std::uint32_t start_type = service_start::kDemand;
  std::string command_line;  // UTF-8: the program, perhaps quoted, and its arguments
};

struct ServiceStatus {
  std::uint32_t state = 0;
  std::uint32_t check_point = 0;
  std::uint32_t wait_hint_ms = 0;
};

// The manager's answer to a control request. A refusal may still carry the service's status
// (a stop sent to a stopped service comes back refused, with the stopped state).
struct ControlReply {
  bool accepted = false;
  std::optional<ServiceStatus> status;
};

using ScmRawHandle = std::uintptr_t;

// One service's state as the system reports its changes, so that nobody has to ask. A watch
// keeps a handle to the service, and a service is only deleted once every handle to it is
// closed: the watch therefore ends, and lets go of its handle at once, when the service stops
// or is marked for deletion (or the manager fails it). Only a service that is not stopped is
// worth watching; a stopped one is asked about.
class ServiceStateWatch {
 public:
  virtual ~ServiceStateWatch() = default;
  // The state last reported, or nothing once the watch has ended.
  virtual std::optional<std::uint32_t> State() = 0;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Local machine, default database; 0 when refused.
  virtual ScmRawHandle OpenManager(std::uint32_t access) = 0;
  // 0 when the service is missing or the access is refused.
  virtual ScmRawHandle OpenServiceByName(ScmRawHandle manager, std::string_view name, std::uint32_t access) = 0;
  virtual std::optional<ServiceStatus> QueryStatus(ScmRawHandle service) = 0;
  // Starts with no arguments; false when refused.
  virtual bool Start(ScmRawHandle service) = 0;
  virtual ControlReply Control(ScmRawHandle service, std::uint32_t control) = 0;
  // The service's configuration (opened with kQueryConfig); nullopt when refused.
  virtual std::optional<ServiceConfig> QueryConfig(ScmRawHandle /*service*/) { return std::nullopt; }
  virtual void Close(ScmRawHandle handle) = 0;
  // Whether the last of the calls above but Close was refused for lack of rights
  // (ERROR_ACCESS_DENIED), as the system's last error tells.
  virtual bool RefusedForRights() = 0;
  // Starts watching the named service; nullptr when it cannot be watched (missing, refused, or a
  // manager that tells of no changes, which is then asked each time).
  virtual std::unique_ptr<ServiceStateWatch> WatchState(std::string_view /*name*/) { return nullptr; }

  virtual void SleepMs(std::uint32_t ms) = 0;
  virtual std::chrono::milliseconds MonotonicNow() = 0;
};

// Owns one manager or service handle and closes it through the manager interface.
class ScmHandle {
 public:
  ScmHandle() = default;
  ScmHandle(ServiceManager& scm, ScmRawHandle handle) : scm_(&scm), handle_(handle) {}
  ScmHandle(const ScmHandle&) = delete;
  ScmHandle& operator=(const ScmHandle&) = delete;
  ScmHandle(ScmHandle&& other) noexcept : scm_(other.scm_), handle_(std::exchange(other.handle_, ScmRawHandle{0})) {}
  ScmHandle& operator=(ScmHandle&& other) noexcept {
    if (this != &other) {
      reset();
      scm_ = other.scm_;
      handle_ = std::exchange(other.handle_, ScmRawHandle{0});
    }
    return *this;
  }
  ~ScmHandle() { reset(); }

  ScmRawHandle get() const { return handle_; }
  ScmRawHandle release() { return std::exchange(handle_, ScmRawHandle{0}); }
  explicit operator bool() const { return handle_ != 0; }
  void reset() {
    if (handle_ != 0) scm_->Close(std::exchange(handle_, ScmRawHandle{0}));
  }

 private:
  ServiceManager* scm_ = nullptr;
  ScmRawHandle handle_ = 0;
};

inline ScmHandle OpenManagerHandle(ServiceManager& scm, std::uint32_t access) {
  return ScmHandle(scm, scm.OpenManager(access));
}

inline ScmHandle OpenServiceHandle(ServiceManager& scm, const ScmHandle& manager, std::string_view name,
                                   std::uint32_t access) {
  return ScmHandle(scm, scm.OpenServiceByName(manager.get(), name, access));
}

}  // namespace vel
