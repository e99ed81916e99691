/*
 * Accepts a downloaded buffer only when it is large enough and starts with the signature of the
 * expected file kind, and writes it to disk only then. DownloadFile fetches the file from the file
 * host with a cache-busting suffix; a rejected download returns false and leaves no file behind. A
 * failed move is reported through CannotCreateFile with the destination name.
 */
#include "net/download.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/files.h"

namespace vel::net {
namespace {

constexpr std::size_t kSmallestAccepted = 100001;
constexpr std::string_view kProgramSignature = "MZ";
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string_view SignatureOf(FileKind kind) {
  return kind == FileKind::kProgram ? kProgramSignature : kCompoundFileSignature;
}

}  // namespace

bool DownloadAccepted(const http::ByteBuffer& buffer, FileKind kind) {
  const std::string_view signature = SignatureOf(kind);
  // The size check comes first, so the buffer always holds at least as many bytes as the signature
  // compares.
  return buffer.size() >= kSmallestAccepted && std::equal(signature.begin(), signature.end(), buffer.begin());
}

void SaveDownload(const http::ByteBuffer& buffer, std::string_view file_name) {
  CreateWholeFile(file_name, std::string_view(buffer.data(), buffer.size()));
}

void MoveDownload(std::string_view saved_name, std::string_view file_name) {
  if (const auto error = MoveFileOver(saved_name, file_name)) CannotCreateFile(file_name, *error);
}

bool DownloadFile(http::HttpClient& client, const FileRequest& request, int cache_range, std::string_view file_name,
                  const RandomDraw& draw) {
  http::ByteBuffer buffer;
  // The suffix from CacheBuster is drawn within `cache_range` using `draw`.
  const std::string url = ServerUrl(ServerHost::kFile, std::string(request.path) + CacheBuster(cache_range, draw));
  client.GetFile(url, buffer);
  // A rejected buffer is dropped before any file is created.
  if (!DownloadAccepted(buffer, request.kind)) return false;
  SaveDownload(buffer, file_name);
  return true;
}

}  // namespace vel::net
