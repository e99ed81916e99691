#pragma once
// The step the booking service's update and the panel's own update share: compare the versions,
// ask the operator, download the newer program beside the running one.
#include <string_view>

#include "http/http_client.h"
#include "net/server_requests.h"
#include "platform/dialogs.h"

namespace vel::service {

inline constexpr std::string_view kNoUpdateMessage = "Обновлений не найдено";
inline constexpr std::string_view kUpdateQuestion = "Доступна новая версия. Установить?";
inline constexpr std::string_view kUpdateCaption = "Новая версия";
// Cache-buster range of an update's download.
inline constexpr int kUpdateCacheRange = 1000000;

// "Обновлений не найдено" unless `offered` is above `installed`; then the confirmation box and,
// on OK, the download of `program` as `file_name` ("Ошибка загрузки файла!" when refused).
// True only when the newer program has been saved. Request and save failures are thrown.
bool FetchNewerProgram(http::HttpClient& client, Dialogs& dialogs, int offered, int installed,
                       const net::FileRequest& program, std::string_view file_name,
                       const net::RandomDraw& draw = net::ClockSeededDraw);

}  // namespace vel::service
