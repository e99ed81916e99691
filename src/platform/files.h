#pragma once
// Whole files written into the working directory, with the operating system's own account
// of a failure: its error number and its text in the system's language.
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace vel {

struct SystemError {
  unsigned long number = 0;
  std::string text;            // UTF-8, without the trailing line break and full stop
  bool access_denied = false;  // refused for lack of rights (ERROR_ACCESS_DENIED, EACCES)
};

// The system's text for one of its error numbers, trimmed as in SystemError.
std::string SystemErrorText(unsigned long number);

// The full path the system makes of `file_name` against the working directory.
std::string FullPathOf(std::string_view file_name);

// Makes `bytes` the whole content of `file_name` (relative names: in the working directory),
// replacing an existing file, which must not be held open by anyone. The bytes go into a
// temporary file beside it that is then moved over it, so a failure leaves the old file as
// it was and no temporary behind. nullopt on success.
std::optional<SystemError> WriteWholeFile(std::string_view file_name, std::string_view bytes);

// WriteWholeFile, failing with "Cannot create file", the full path and the system's reason; a
// refusal for lack of rights fails as such.
inline void CreateWholeFile(std::string_view file_name, std::string_view bytes) {
  if (const auto error = WriteWholeFile(file_name, bytes)) {
    throw Failure("Cannot create file \"" + FullPathOf(file_name) + "\". " + error->text,
                  error->access_denied ? Outcome::kAccessDenied : Outcome::kRefused);
  }
}

}  // namespace vel
