#pragma once
// Page 2's proxy half: the four fields, their settings values, and the connection test, the one
// place where they reach the HTTP client.
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "platform/widgets.h"
#include "settings/settings_key.h"

namespace vel {

inline constexpr std::string_view kConnectionEstablished = "Соединение успешно установлено!";
inline constexpr std::string_view kConnectionFailed = "Ошибка подключения";
inline constexpr std::string_view kBadProxyPort = "Неверный порт proxy: ";

// The texts of the fields as they stand.
struct ProxyFieldTexts {
  std::string host;      // Edit12
  std::string user;      // Edit13
  std::string password;  // Edit14
  std::string port;      // Edit15
};

ProxyFieldTexts ReadProxyFields(FormWidgets& widgets);
// "Сохранить": the four texts as they stand, empty ones too.
void SaveProxyFields(FormWidgets& widgets, SettingsKey& settings);
// The four fields from the settings key (start-up and "Закрыть").
void LoadProxyFields(FormWidgets& widgets, SettingsKey& settings);
// "Закрыть": the four fields and the coordinator's address from the settings key.
void RestoreProxyPage(FormWidgets& widgets, SettingsKey& settings);
// "Удалить Proxy": the fields only; the key changes with a following "Сохранить".
void ClearProxyFields(FormWidgets& widgets);

// An empty host only turns authentication off and keeps the host and port applied before.
// Otherwise host, user and password are applied first, so a port that is no number (or none a
// socket can have) ends the test with them in place and the authentication flag as it was.
void ApplyProxyFields(http::HttpClient& client, const ProxyFieldTexts& fields);

std::string ConnectionTestMessage(std::string_view answer);
// "Проверить подключение": applies the fields, pings the endpoint, returns the message to show.
// Request failures are thrown.
std::string TestConnection(http::HttpClient& client, FormWidgets& widgets);

}  // namespace vel
