#pragma once
// The panel's requests to its servers: where each goes, the cache-buster on downloads,
// and the rule by which a download counts as received.
#include <functional>
#include <string>
#include <string_view>

#include "http/http_client.h"

namespace vel::net {

enum class ServerHost { kEndpoint, kFile, kPortal };

// "host" or "host:port" of this build's deployment.
std::string HostName(ServerHost host);
// "http://" + host + path and query.
std::string ServerUrl(ServerHost host, std::string_view path_and_query);

struct TextRequest {
  ServerHost host;
  std::string_view path_and_query;
};

inline constexpr TextRequest kConnectionTest{ServerHost::kEndpoint, "/velic/server.php?mode=ping"};
inline constexpr TextRequest kPanelVersion{ServerHost::kFile, "/upload/online.php?client=1"};
inline constexpr TextRequest kServiceVersion{ServerHost::kFile, "/upload/online.php?service=1"};

// What a downloaded file must start like.
enum class FileKind { kProgram, kInstallerPackage };

struct FileRequest {
  std::string_view path;  // the cache-buster follows it
  FileKind kind;
};

inline constexpr FileRequest kServiceProgram{"/upload/vel_service.exe?", FileKind::kProgram};
inline constexpr FileRequest kPanelProgram{"/upload/vel_client.exe?", FileKind::kProgram};
inline constexpr FileRequest kDatabaseProvider{"/upload/VFPOLEDBSetup.msi?", FileKind::kInstallerPackage};

// Draws a number in [0, range).
using RandomDraw = std::function<int(int range)>;
// Seeds a generator from the clock and draws once.
int ClockSeededDraw(int range);
std::string CacheBuster(int range, const RandomDraw& draw = ClockSeededDraw);

// Get text: the body's bytes unchanged (the servers speak code page 1251).
std::string GetText(http::HttpClient& client, const TextRequest& request);

}  // namespace vel::net
