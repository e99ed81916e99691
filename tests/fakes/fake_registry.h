#pragma once
// An in-memory registry: keys by path, values with their type and stored bytes.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes/call_faults.h"
#include "platform/registry.h"

namespace vel::fakes {

struct StoredValue {
  std::uint32_t type = reg_type::kString;
  std::string data;  // as a read returns it: UTF-8 for strings, raw bytes otherwise
};

class FakeRegistry : public Registry {
 public:
  using Values = std::map<std::string, StoredValue, std::less<>>;

  // Keys that exist but refuse any access, for lack of rights.
  std::set<std::string, std::less<>> refused_paths;
  // Keys that open for reading but refuse full access, as HKLM does for a user without
  // administrator rights. A key opened for reading refuses every write.
  std::set<std::string, std::less<>> read_only_paths;
  // Opens, reads and writes count as calls; the failed one answers as the system does when it
  // refuses (no key, a read that finds the value grown, a refused write), for lack of rights
  // when the plan says so.
  CallFaults* faults = nullptr;
  // Values whose read reports that they grew between the size query and the read.
  std::set<std::string, std::less<>> growing_values;
  // Value names whose write the system refuses, and those it refuses for lack of rights.
  std::set<std::string, std::less<>> refused_writes;
  std::set<std::string, std::less<>> denied_writes;
  std::map<std::string, Values, std::less<>> keys;
  std::vector<std::string> reads;  // value names in the order they were read
  std::vector<std::pair<std::string, std::string>> writes;
  // Called after every read; a test can change the key here as a concurrent writer would.
  std::function<void(const std::string& name)> after_read;
  // Called after every write; a test can change the key here as a concurrent writer would.
  std::function<void(const std::string& name)> after_write;

  std::vector<std::pair<std::string, RegistryAccess>> opens;
  // With notifications, a key says it changed only after a write to it (SetString, a write
  // through a key, or Touch for a test that edits `keys` by hand); without, it always does, as a
  // key the system cannot watch.
  bool notifies = false;
  std::map<std::string, int, std::less<>> versions;
  int change_checks = 0;
  void Touch(std::string_view path) { ++versions[std::string(path)]; }
  // A key made anew (by SetString or a creating open, after it was erased) is another key: keys
  // opened on the one before fail every call, as the system's do once their key is deleted.
  std::map<std::string, int, std::less<>> incarnations;

  OpenedKey OpenLocalMachine(std::string_view path, RegistryAccess access, bool create) override {
    opens.emplace_back(path, access);
    if (Fails("open " + std::string(path))) return {nullptr, FailedOutcome()};
    if (refused_paths.contains(path)) return {nullptr, Outcome::kAccessDenied};
    if (access == RegistryAccess::kFull && read_only_paths.contains(path)) return {nullptr, Outcome::kAccessDenied};
    auto it = keys.find(path);
    if (it == keys.end()) {
      if (!create) return {nullptr, Outcome::kRefused};
      it = MakeKey(path);
    }
    return {std::make_unique<Key>(*this, it->first, access), Outcome::kDone};
  }

  void SetString(std::string_view path, std::string_view name, std::string_view text) {
    auto it = keys.find(path);
    if (it == keys.end()) it = MakeKey(path);
    it->second[std::string(name)] = {reg_type::kString, std::string(text)};
    Touch(path);
  }

 private:
  std::map<std::string, Values, std::less<>>::iterator MakeKey(std::string_view path) {
    ++incarnations[std::string(path)];
    return keys.emplace(std::string(path), Values{}).first;
  }
  bool Fails(const std::string& call) { return faults != nullptr && faults->Fails(call); }
  Outcome FailedOutcome() const { return faults->for_lack_of_rights ? Outcome::kAccessDenied : Outcome::kRefused; }

  class Key : public RegistryKey {
   public:
    Key(FakeRegistry& registry, const std::string& path, RegistryAccess access)
        : registry_(registry), path_(path), incarnation_(registry.incarnations[path]), access_(access) {}
    RegistryRead Read(std::string_view name) override {
      registry_.reads.emplace_back(name);
      struct AfterRead {
        FakeRegistry& registry;
        std::string name;
        ~AfterRead() {
          if (registry.after_read) registry.after_read(name);
        }
      } after{registry_, std::string(name)};
      if (registry_.Fails("read " + std::string(name)) || registry_.growing_values.contains(name)) {
        return {RegistryRead::Status::kGrew, reg_type::kString, {}};
      }
      Values* values = Live();
      if (values == nullptr) return {};
      auto it = values->find(name);
      if (it == values->end()) return {};
      return {RegistryRead::Status::kOk, it->second.type, it->second.data};
    }
    Outcome WriteString(std::string_view name, std::string_view text) override {
      if (registry_.Fails("write " + std::string(name))) return registry_.FailedOutcome();
      // A handle opened for reading lacks the right to set values.
      if (access_ == RegistryAccess::kRead || registry_.denied_writes.contains(name)) return Outcome::kAccessDenied;
      Values* values = Live();
      if (values == nullptr || registry_.refused_writes.contains(name)) return Outcome::kRefused;
      (*values)[std::string(name)] = {reg_type::kString, std::string(text)};
      registry_.Touch(path_);
      registry_.writes.emplace_back(name, text);
      if (registry_.after_write) registry_.after_write(std::string(name));
      return Outcome::kDone;
    }

    // Armed again at the answer, as the real notification is: a write while the caller reads
    // shows at the next call. A deleted key always says it changed.
    bool ChangedSinceLastAsked() override {
      ++registry_.change_checks;
      if (!registry_.notifies || Live() == nullptr) return true;
      const int now = registry_.versions[path_];
      return std::exchange(seen_, now) != now;
    }

   private:
    // The key's values, or nullptr once the key this handle opened is gone.
    Values* Live() {
      auto it = registry_.keys.find(path_);
      if (it == registry_.keys.end() || registry_.incarnations[path_] != incarnation_) return nullptr;
      return &it->second;
    }

    FakeRegistry& registry_;
    std::string path_;
    int incarnation_;
    int seen_ = -1;
    RegistryAccess access_;
  };
};

}  // namespace vel::fakes
