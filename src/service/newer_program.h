#pragma once
// The step the booking service's update and the panel's own update share: compare the versions,
// ask the operator, download the newer program beside the running one.
#include <string_view>
#include <vector>

#include "http/http_client.h"
#include "net/server_requests.h"
#include "platform/dialogs.h"
#include "platform/signature.h"

namespace vel::service {

inline constexpr std::string_view kNoUpdateMessage = "Обновлений не найдено";
inline constexpr std::string_view kUpdateQuestion = "Доступна новая версия. Установить?";
inline constexpr std::string_view kUpdateCaption = "Новая версия";
// Cache-buster range of an update's download.
inline constexpr int kUpdateCacheRange = 1000000;

// "Обновлений не найдено" unless `offered` is above `installed`; then the download of `program`
// as `file_name` ("Ошибка загрузки файла!" when refused), its judgement against `references`
// (AcceptProgram: a refused file is deleted and the refusal thrown), and the confirmation box
// with the line that names its signer; on Cancel the file is deleted again. The download comes
// first so that the question can say who signed it. True only when the newer program has been
// saved and the operator agreed. Request and save failures are thrown.
bool FetchNewerProgram(http::HttpClient& client, Dialogs& dialogs, SignatureCheck& check,
                       const std::vector<Signature>& references, int offered, int installed,
                       const net::FileRequest& program, std::string_view file_name,
                       const net::RandomDraw& draw = net::ClockSeededDraw);

}  // namespace vel::service
