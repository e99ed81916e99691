#pragma once
// "Меню" → "Проверить обновление" (N37): the panel replaces its own program file. A running
// program cannot be deleted, so a script does it once the panel has been ended, and outlives it.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "net/server_requests.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "service/download_trust.h"
#include "service/script.h"

namespace vel {

inline constexpr std::string_view kCheckConnectionMessage = "Проверьте настройки подключения";

// The script: wait for a key, end the panel, delete its file once let go, put the new one in
// its place and start it.
std::vector<service::ScriptLine> PanelUpdateScript();

// The file host's panel version; none when the request fails or its answer is not a number.
// Every other failure (out of memory, ...) is thrown as it came.
std::optional<int> OfferedPanelVersion(http::HttpClient& client);

// Compares the offered version with `running_version`, downloads the new program as
// "vel_clientnew.exe" and judges it against the running panel (service::FetchNewerProgram);
// once the operator agrees, writes and launches "update.bat", then `close_window` (the window
// hides; the script's taskkill ends the program).
void UpdatePanel(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const service::DownloadTrust& trust,
                 int running_version, const std::function<void()>& close_window,
                 const net::RandomDraw& draw = net::ClockSeededDraw);

}  // namespace vel
