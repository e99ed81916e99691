#pragma once
// Downloading a file from the file host and saving it in the working directory.
#include <string_view>

#include "http/http_client.h"
#include "net/server_requests.h"

namespace vel::net {

inline constexpr std::string_view kDownloadFailedMessage = "Ошибка загрузки файла!";

// More than 100000 bytes, starting like the file it claims to be: "MZ" for a program, the
// compound-file signature for an installer package. A proxy's or captive portal's page
// is never taken for a program.
bool DownloadAccepted(const http::ByteBuffer& buffer, FileKind kind);

// Writes the whole buffer to `file_name` in the working directory through WriteWholeFile
// (platform/files.h), so a failed write leaves no truncated program behind. Fails with
// "Cannot create file "<full path>". <the system's reason>".
void SaveDownload(const http::ByteBuffer& buffer, std::string_view file_name);

// Puts a saved download in place under `file_name`, replacing what is there; fails as
// SaveDownload does.
void MoveDownload(std::string_view saved_name, std::string_view file_name);

// Get file with a cache-buster drawn in [0, cache_range), then the acceptance rule and the
// save. False when the download is refused (show kDownloadFailedMessage; nothing saved);
// request and save failures are thrown.
bool DownloadFile(http::HttpClient& client, const FileRequest& request, int cache_range, std::string_view file_name,
                  const RandomDraw& draw = ClockSeededDraw);

}  // namespace vel::net
