#pragma once
// The database page: the folder test through the provider and the provider's installation.
#include <string_view>

#include "http/http_client.h"
#include "net/server_requests.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "service/download_trust.h"
#include "settings/settings_key.h"

namespace vel {

inline constexpr std::string_view kSpecialistsCountPrefix = "Специалистов в учреждении: ";
inline constexpr std::string_view kDatabaseFailedMessage =
    "Ошибка подключения к базе. Проверте установку ODBC FoxPRO либо путь к базе";
inline constexpr std::string_view kDriverInstalledMessage = "Драйвер установлен!";
inline constexpr std::string_view kDriverFailedMessage = "Ошибка установки драйвера";

// Opens `folder` through the provider (a refused open is thrown with the provider's text),
// counts the specialists and saves the folder as `path` only when there are some. A failed
// query shows kDatabaseFailedMessage; the connection is closed afterwards.
void TestDatabaseFolder(Database& database, SettingsKey& settings, Dialogs& dialogs, std::string_view folder);

// Downloads the provider's installer unless one is already there, judges it (a new one and one
// left from before alike: service::AcceptPackage), runs it and waits for it; its exit code
// decides the message.
void InstallDatabaseProvider(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs,
                             const service::DownloadTrust& trust, const net::RandomDraw& draw = net::ClockSeededDraw);

}  // namespace vel
