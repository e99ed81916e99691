#include "platform/win32/service_state_watch.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr DWORD kEveryState = SERVICE_NOTIFY_STOPPED | SERVICE_NOTIFY_START_PENDING | SERVICE_NOTIFY_STOP_PENDING |
                              SERVICE_NOTIFY_RUNNING | SERVICE_NOTIFY_CONTINUE_PENDING | SERVICE_NOTIFY_PAUSE_PENDING |
                              SERVICE_NOTIFY_PAUSED;

// The states count from 1 (stopped) to 7 (paused); their notification bits follow in order.
DWORD NotificationOf(DWORD state) {
  return state >= SERVICE_STOPPED && state <= SERVICE_PAUSED ? 1u << (state - 1) : 0;
}

class SystemStateWatch final : public ServiceStateWatch {
 public:
  static constexpr SIZE_T kStackBytes = 64 * 1024;

  SystemStateWatch(UniqueScHandle manager, UniqueScHandle service, DWORD state)
      : manager_(std::move(manager)), service_(std::move(service)), state_(state) {}

  // Starts the thread and waits until it has asked for the first notification.
  bool Start() {
    registered_ = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!registered_) return false;
    // It only waits: a small stack, not the program's default of megabytes.
    thread_ =
        UniqueHandle(CreateThread(nullptr, kStackBytes, &ThreadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread_) return false;
    WaitForSingleObject(registered_.get(), INFINITE);
    return state_.load() != 0;
  }

  ~SystemStateWatch() override {
    if (!thread_) return;
    stopping_ = true;
    QueueUserAPC(&Wake, thread_.get(), 0);
    WaitForSingleObject(thread_.get(), INFINITE);
  }

  std::optional<std::uint32_t> State() override {
    const DWORD state = state_.load();
    if (state == 0) return std::nullopt;
    return state;
  }

 private:
  static DWORD WINAPI ThreadMain(void* self) {
    static_cast<SystemStateWatch*>(self)->Follow();
    return 0;
  }
  static void CALLBACK Notified(void* notify) {
    auto* self = static_cast<SystemStateWatch*>(static_cast<SERVICE_NOTIFYW*>(notify)->pContext);
    self->notified_ = true;
  }
  static void CALLBACK Wake(ULONG_PTR) {}

  // Asks to be told when the service leaves `state` or is marked for deletion.
  bool AskForNextChange(DWORD state) {
    notify_ = {};
    notify_.dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
    notify_.pfnNotifyCallback = &Notified;
    notify_.pContext = this;
    notified_ = false;
    const DWORD mask = (kEveryState & ~NotificationOf(state)) | SERVICE_NOTIFY_DELETE_PENDING;
    return NotifyServiceStatusChangeW(service_.get(), mask, &notify_) == ERROR_SUCCESS;
  }

  // The thread: follows the service until it stops, is marked for deletion or the watch is
  // ended; then lets go of the handles before it says the watch has ended.
  void Follow() {
    DWORD state = state_.load();
    const bool asked = AskForNextChange(state);
    if (!asked) state_ = 0;
    SetEvent(registered_.get());
    if (asked) {
      for (;;) {
        while (!notified_ && !stopping_) SleepEx(INFINITE, TRUE);
        if (stopping_ || notify_.dwNotificationStatus != ERROR_SUCCESS) break;
        if (notify_.dwNotificationTriggered & SERVICE_NOTIFY_DELETE_PENDING) break;
        state = notify_.ServiceStatus.dwCurrentState;
        if (state == SERVICE_STOPPED) break;
        state_ = state;
        if (!AskForNextChange(state)) break;
      }
    }
    service_.reset();
    manager_.reset();
    state_ = 0;
  }

  UniqueScHandle manager_;
  UniqueScHandle service_;
  std::atomic<DWORD> state_;  // 0 once ended
  std::atomic<bool> stopping_{false};
  SERVICE_NOTIFYW notify_{};  // the system writes here before the callback runs on the thread
  bool notified_ = false;     // the thread's own
  UniqueHandle registered_;
  UniqueHandle thread_;
};

}  // namespace

std::unique_ptr<ServiceStateWatch> WatchServiceState(std::string_view name) {
  UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return nullptr;
  UniqueScHandle service(OpenServiceW(manager.get(), Widen(name).c_str(), SERVICE_QUERY_STATUS));
  if (!service) return nullptr;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status) || status.dwCurrentState == SERVICE_STOPPED) return nullptr;
  auto watch = std::make_unique<SystemStateWatch>(std::move(manager), std::move(service), status.dwCurrentState);
  if (!watch->Start()) return nullptr;
  return watch;
}

}  // namespace vel::win32
