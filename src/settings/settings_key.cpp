#include "settings/settings_key.h"

#include <utility>

#include "platform/failure.h"

namespace vel {

// Without administrator rights full access to HKLM is refused; reading still shows the status,
// fields and logs, and every write then fails as on a key that could not be opened.
SettingsKey::SettingsKey(Registry& registry, std::string_view path) {
  OpenedKey full = registry.OpenLocalMachine(path, RegistryAccess::kFull, /*create_if_missing=*/true);
  key_ = std::move(full.key);
  writable_ = key_ != nullptr;
  if (!key_) {
    unopened_ = full.outcome;
    key_ = registry.OpenLocalMachine(path, RegistryAccess::kRead, /*create_if_missing=*/false).key;
  }
}

SettingsKey::SettingsKey(std::unique_ptr<RegistryKey> key) : key_(std::move(key)), writable_(key_ != nullptr) {}

std::string ReadStringValue(RegistryKey& key, std::string_view name) {
  RegistryRead read = key.Read(name);
  switch (read.status) {
    case RegistryRead::Status::kMissing:
      return {};
    case RegistryRead::Status::kGrew:
      throw Failure(FormatWithArg("Failed to get data for '%s'", name));
    case RegistryRead::Status::kOk:
      break;
  }
  if (read.data.empty()) return {};  // zero length of any type reads empty
  if (read.type != reg_type::kString && read.type != reg_type::kExpandString) {
    throw Failure(FormatWithArg("Invalid data type for '%s'", name));
  }
  if (auto zero = read.data.find('\0'); zero != std::string::npos) read.data.resize(zero);
  return std::move(read.data);
}

std::string SettingsKey::Read(std::string_view name) {
  if (!key_) return {};
  return ReadStringValue(*key_, name);
}

bool SettingsKey::ChangedSinceLastAsked() {
  if (!key_) return std::exchange(never_asked_, false);
  return key_->ChangedSinceLastAsked();
}

void SettingsKey::Write(std::string_view name, std::string_view text) {
  const Outcome outcome = key_ ? key_->WriteString(name, text) : unopened_;
  if (outcome != Outcome::kDone) throw Failure(FormatWithArg("Failed to set data for '%s'", name), outcome);
}

}  // namespace vel
