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

// The failure "Cannot create file" with the full path and the system's reason; a refusal for
// lack of rights fails as such.
[[noreturn]] inline void CannotCreateFile(std::string_view file_name, const SystemError& error) {
  throw Failure("Cannot create file \"" + FullPathOf(file_name) + "\". " + error.text,
                error.access_denied ? Outcome::kAccessDenied : Outcome::kRefused);
}

// WriteWholeFile, failing with CannotCreateFile.
inline void CreateWholeFile(std::string_view file_name, std::string_view bytes) {
  if (const auto error = WriteWholeFile(file_name, bytes)) CannotCreateFile(file_name, *error);
}

// Renames `from` to `to` (relative names: in the working directory), replacing an existing
// `to`, which must not be held open by anyone. nullopt on success.
std::optional<SystemError> MoveFileOver(std::string_view from, std::string_view to);

}  // namespace vel
