#pragma once
// The settings key shared with the booking service: string values only, a missing value reads
// empty. A key opened only for reading refuses every write; one that could not be opened at all
// also reads empty.
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vel {

class SettingsKey {
 public:
  // Opens (creating if missing) the key with full access, or else for reading only; the outcome
  // shows only through the behaviour of reads and writes. A write refused for lack of rights
  // fails as such (Failure::ForLackOfRights), also on a key that could not be opened because
  // full access was denied.
  SettingsKey(Registry& registry, std::string_view path);
  explicit SettingsKey(std::unique_ptr<RegistryKey> key);

  bool IsOpen() const { return key_ != nullptr; }
  // Opened with full access, so that writes may go through (a given key counts as such).
  bool Writable() const { return writable_; }
  std::string Read(std::string_view name);
  void Write(std::string_view name, std::string_view text);
  // Whether a value may have changed since the last call (RegistryKey::ChangedSinceLastAsked);
  // a key that could not be opened never changes.
  bool ChangedSinceLastAsked();

 private:
  std::unique_ptr<RegistryKey> key_;
  bool never_asked_ = true;
  bool writable_ = false;
  // Why a write on a key that could not be opened at all fails: the full open's refusal.
  Outcome unopened_ = Outcome::kRefused;
};

// Reads one string value of an open key with the same rules as the settings key.
std::string ReadStringValue(RegistryKey& key, std::string_view name);

}  // namespace vel
