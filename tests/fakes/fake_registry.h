#pragma once
// An in-memory registry: keys by path, values with their type and stored bytes.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace vel::fakes {

struct StoredValue {
  std::uint32_t type = reg_type::kString;
  std::string data;  // as a read returns it: UTF-8 for strings, raw bytes otherwise
};

class FakeRegistry : public Registry {
 public:
  using Values = std::map<std::string, StoredValue, std::less<>>;

  // Keys that exist but refuse the requested access.
  std::set<std::string, std::less<>> refused_paths;
  // Values whose read reports that they grew between the size query and the read.
  std::set<std::string, std::less<>> growing_values;
  // Value names whose write the system refuses.
  std::set<std::string, std::less<>> refused_writes;
  std::map<std::string, Values, std::less<>> keys;
  std::vector<std::string> reads;  // value names in the order they were read
  std::vector<std::pair<std::string, std::string>> writes;
  // Called after every write; a test can change the key here as a concurrent writer would.
  std::function<void(const std::string& name)> after_write;

  std::vector<std::pair<std::string, RegistryAccess>> opens;

  std::unique_ptr<RegistryKey> OpenLocalMachine(std::string_view path, RegistryAccess access, bool create) override {
    opens.emplace_back(path, access);
    if (refused_paths.contains(path)) return nullptr;
    auto it = keys.find(path);
    if (it == keys.end()) {
      if (!create) return nullptr;
      it = keys.emplace(std::string(path), Values{}).first;
    }
    return std::make_unique<Key>(*this, it->second);
  }

  void SetString(std::string_view path, std::string_view name, std::string_view text) {
    keys[std::string(path)][std::string(name)] = {reg_type::kString, std::string(text)};
  }

 private:
  class Key : public RegistryKey {
   public:
    Key(FakeRegistry& registry, Values& values) : registry_(registry), values_(values) {}
    RegistryRead Read(std::string_view name) override {
      registry_.reads.emplace_back(name);
      if (registry_.growing_values.contains(name)) return {RegistryRead::Status::kGrew, reg_type::kString, {}};
      auto it = values_.find(name);
      if (it == values_.end()) return {};
      return {RegistryRead::Status::kOk, it->second.type, it->second.data};
    }
    bool WriteString(std::string_view name, std::string_view text) override {
      if (registry_.refused_writes.contains(name)) return false;
      values_[std::string(name)] = {reg_type::kString, std::string(text)};
      registry_.writes.emplace_back(name, text);
      if (registry_.after_write) registry_.after_write(std::string(name));
      return true;
    }

   private:
    FakeRegistry& registry_;
    Values& values_;
  };
};

}  // namespace vel::fakes
