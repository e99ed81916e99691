// The file writing of files.h for the native build: POSIX calls, strerror's texts.
#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <filesystem>

#include <unistd.h>

#include "platform/files.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// The bytes go into a u8string, so the path is read as UTF-8 and not in the native narrow
// encoding.
fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// EPERM counts as lack of rights along with EACCES, so either one makes the failure say so.
SystemError ErrorOf(int number) {
  return {static_cast<unsigned long>(number), SystemErrorText(static_cast<unsigned long>(number)),
          number == EACCES || number == EPERM};
}

std::optional<SystemError> WriteAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes with data still left would make no progress, so it is reported as EIO.
    if (written <= 0) return ErrorOf(written < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::string SystemErrorText(unsigned long number) {
  std::string text = std::strerror(static_cast<int>(number));
  // strerror's text is trimmed of trailing full stops, line breaks and spaces, as SystemError
  // expects.
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

std::string FullPathOf(std::string_view file_name) {
  std::error_code ec;
  const fs::path full = fs::absolute(PathOf(file_name), ec);
  // When absolute() fails, the name is reported as it was given.
  const std::u8string text = (ec ? PathOf(file_name) : full).u8string();
  return std::string(text.begin(), text.end());
}

std::optional<SystemError> WriteWholeFile(std::string_view file_name, std::string_view bytes) {
  const std::string target = FullPathOf(file_name);
  const std::string temporary = target + ".part";
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) return ErrorOf(errno);
  std::optional<SystemError> error = WriteAll(file, bytes);
  // A failing close can still lose written data, so it counts unless an earlier error is already
  // being reported.
  if (close(file) != 0 && !error) error = ErrorOf(errno);
  if (!error && std::rename(temporary.c_str(), target.c_str()) != 0) error = ErrorOf(errno);
  // The temporary file is removed on any failure, a failed rename included, so none is left beside
  // the target.
  if (error) unlink(temporary.c_str());
  return error;
}

std::optional<SystemError> MoveFileOver(std::string_view from, std::string_view to) {
  if (std::rename(FullPathOf(from).c_str(), FullPathOf(to).c_str()) != 0) return ErrorOf(errno);
  return std::nullopt;
}

}  // namespace vel
