#pragma once
// The registry as the panel uses it: keys under HKEY_LOCAL_MACHINE, string values.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace vel {

namespace reg_type {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kString = 1;        // REG_SZ
inline constexpr std::uint32_t kExpandString = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
}  // namespace reg_type

struct RegistryRead {
  enum class Status { kOk, kMissing, kGrew };  // kGrew: the value got longer between size query and read
  Status status = Status::kMissing;
  std::uint32_t type = reg_type::kNone;
  // String types: the stored characters as UTF-8, whole (terminating or inner zeros kept).
  // Other types: the raw bytes.
  std::string data;
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual RegistryRead Read(std::string_view name) = 0;
  // Stores a REG_SZ value; kAccessDenied on a key opened only for reading.
  virtual Outcome WriteString(std::string_view name, std::string_view text) = 0;
  // Whether any value of the key may have changed (or the key gone) since the last call; the
  // first call says yes. The system's notification is armed again before the answer, so a
  // change made while the caller reads shows at the next call. A key the system cannot watch
  // always says yes.
  virtual bool ChangedSinceLastAsked() { return true; }
};

// An open key, or nullptr and why the system refused it.
struct OpenedKey {
  std::unique_ptr<RegistryKey> key;
  Outcome outcome = Outcome::kDone;
};

enum class RegistryAccess { kRead, kFull };

class Registry {
 public:
  virtual ~Registry() = default;
  // No key when it cannot be opened (or created) with that access.
  virtual OpenedKey OpenLocalMachine(std::string_view path, RegistryAccess access, bool create_if_missing) = 0;
};

}  // namespace vel
