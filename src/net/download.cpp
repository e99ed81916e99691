#include "net/download.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/failure.h"

namespace vel::net {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSmallestAccepted = 100001;
constexpr std::string_view kProgramSignature = "MZ";
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string_view SignatureOf(FileKind kind) {
  return kind == FileKind::kProgram ? kProgramSignature : kCompoundFileSignature;
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathOf(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

[[noreturn]] void CannotCreate(const fs::path& target, const std::error_code& ec) {
  throw Failure("Cannot create file \"" + Utf8Of(target) + "\". " + ec.message());
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForWriting(const fs::path& path) {
#ifdef _WIN32
  return File(_wfopen(path.c_str(), L"wb"));
#else
  return File(std::fopen(path.c_str(), "wb"));
#endif
}

}  // namespace

bool DownloadAccepted(const ByteBuffer& buffer, FileKind kind) {
  const std::string_view signature = SignatureOf(kind);
  return buffer.size() >= kSmallestAccepted &&
         std::equal(signature.begin(), signature.end(), buffer.begin());
}

void SaveDownload(const ByteBuffer& buffer, std::string_view file_name) {
  std::error_code ec;
  const fs::path directory = fs::current_path(ec);
  if (ec) CannotCreate(PathOf(file_name), ec);
  const fs::path target = directory / PathOf(file_name);
  fs::path temporary = target;
  temporary += ".part";
  {
    errno = 0;
    File file = OpenForWriting(temporary);
    if (!file) CannotCreate(target, std::error_code(errno, std::generic_category()));
    const bool written =
        std::fwrite(buffer.data(), 1, buffer.size(), file.get()) == buffer.size() &&
        std::fflush(file.get()) == 0;
    const int write_error = errno;
    if (!written || std::fclose(file.release()) != 0) {
      const std::error_code reason(write_error ? write_error : errno, std::generic_category());
      fs::remove(temporary, ec);
      CannotCreate(target, reason);
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    const std::error_code reason = ec;
    fs::remove(temporary, ec);
    CannotCreate(target, reason);
  }
}

bool DownloadFile(HttpClient& client, const FileRequest& request, int cache_range,
                  std::string_view file_name, const RandomDraw& draw) {
  ByteBuffer buffer;
  const std::string url =
      ServerUrl(ServerHost::kFile, std::string(request.path) + CacheBuster(cache_range, draw));
  client.GetFile(url, buffer);
  if (!DownloadAccepted(buffer, request.kind)) return false;
  SaveDownload(buffer, file_name);
  return true;
}

}  // namespace vel::net
