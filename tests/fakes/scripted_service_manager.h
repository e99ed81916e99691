#pragma once
// A service manager that answers from a script and writes every call into a journal. Its
// clock only moves when the code under test sleeps.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/call_faults.h"
#include "platform/service_manager.h"

namespace vel::testing {

inline ServiceStatus Status(std::uint32_t state, std::uint32_t check_point = 0, std::uint32_t wait_hint_ms = 0) {
  return {state, check_point, wait_hint_ms};
}

class ScriptedServiceManager final : public ServiceManager {
 public:
  static constexpr ScmRawHandle kManager = 0x10;
  static constexpr ScmRawHandle kService = 0x20;
  static constexpr std::size_t kRunawayQueries = 100'000;

  // The script.
  bool manager_opens = true;
  bool service_installed = true;
  bool start_accepted = true;
  // A user without administrator rights: the service opens for its status, but not to be
  // started or stopped (access denied).
  bool control_denied = false;
  ControlReply control_reply{true, Status(service_state::kStopPending)};
  // Answers to successive status queries; the last one repeats once the list is used up.
  std::vector<std::optional<ServiceStatus>> statuses;
  // Overrides `statuses` when set: the answer to the n-th query (counting from 0).
  std::function<std::optional<ServiceStatus>(std::size_t)> status_at;

  // The registration QueryConfig answers with; none: refused.
  std::optional<ServiceConfig> config;

  // Watches: none unless `watchable`; every watch reports `watched_state`, nothing once reset
  // (the service stopped, is being deleted or the manager failed the watch).
  bool watchable = false;
  std::optional<std::uint32_t> watched_state;

  // Every call but Close and the clock counts; the failed one answers as a refusal.
  fakes::CallFaults* faults = nullptr;

  // What happened.
  std::vector<std::string> journal;
  std::vector<std::uint32_t> sleeps;
  std::size_t queries = 0;
  int open_handles = 0;
  int open_service_handles = 0;
  int open_watches = 0;

  // The manager restarted: handles opened before refuse every call.
  void Restart() { ++generation_; }
  std::chrono::milliseconds now{5'000};

  ScmRawHandle OpenManager(std::uint32_t access) override {
    journal.push_back("OpenManager " + std::to_string(access));
    if (Fails("OpenManager") || !manager_opens) return 0;
    ++open_handles;
    return CurrentManager();
  }

  ScmRawHandle OpenServiceByName(ScmRawHandle manager, std::string_view name, std::uint32_t access) override {
    journal.push_back("OpenService " + std::string(name) + " " + std::to_string(access));
    if (Fails("OpenService") || manager != CurrentManager() || !service_installed) return 0;
    denied_ = control_denied && (access & (service_access::kStart | service_access::kStop)) != 0;
    if (denied_) return 0;
    ++open_handles;
    ++open_service_handles;
    return kService;
  }

  std::optional<ServiceStatus> QueryStatus(ScmRawHandle service) override {
    journal.push_back("Query");
    if (Fails("Query") || service != kService) return std::nullopt;
    const std::size_t n = queries++;
    if (n >= kRunawayQueries) return std::nullopt;  // a wait that never ends fails instead of hanging
    if (status_at) return status_at(n);
    if (statuses.empty()) return std::nullopt;
    return statuses[std::min(n, statuses.size() - 1)];
  }

  std::optional<ServiceConfig> QueryConfig(ScmRawHandle service) override {
    journal.push_back("QueryConfig");
    if (Fails("QueryConfig") || service != kService) return std::nullopt;
    return config;
  }

  bool Start(ScmRawHandle service) override {
    journal.push_back("Start");
    if (Fails("Start")) return false;
    return service == kService && start_accepted;
  }

  ControlReply Control(ScmRawHandle service, std::uint32_t control) override {
    journal.push_back("Control " + std::to_string(control));
    if (Fails("Control") || service != kService) return {};
    return control_reply;
  }

  void Close(ScmRawHandle handle) override {
    const bool manager = handle % kGeneration == kManager;
    journal.push_back(manager ? "Close manager" : handle == kService ? "Close service" : "Close ?");
    --open_handles;
    if (handle == kService) --open_service_handles;
  }

  bool RefusedForRights() override { return denied_; }

  std::unique_ptr<ServiceStateWatch> WatchState(std::string_view name) override {
    journal.push_back("Watch " + std::string(name));
    if (Fails("Watch") || !watchable || !service_installed || !watched_state) return nullptr;
    return std::make_unique<Watch>(*this);
  }

  void SleepMs(std::uint32_t ms) override {
    sleeps.push_back(ms);
    now += std::chrono::milliseconds(ms);
  }

  std::chrono::milliseconds MonotonicNow() override { return now; }

 private:
  class Watch final : public ServiceStateWatch {
   public:
    explicit Watch(ScriptedServiceManager& scm) : scm_(scm) { ++scm_.open_watches; }
    ~Watch() override { --scm_.open_watches; }
    std::optional<std::uint32_t> State() override { return scm_.watched_state; }

   private:
    ScriptedServiceManager& scm_;
  };

  static constexpr ScmRawHandle kGeneration = 0x100;
  ScmRawHandle CurrentManager() const { return kManager + kGeneration * generation_; }
  // Every counted call notes its refusal here; a failed one is for lack of rights when the
  // plan says so.
  bool Fails(std::string_view call) {
    const bool fails = faults != nullptr && faults->Fails(call);
    denied_ = fails && faults->for_lack_of_rights;
    return fails;
  }

  ScmRawHandle generation_ = 0;
  bool denied_ = false;
};

}  // namespace vel::testing
