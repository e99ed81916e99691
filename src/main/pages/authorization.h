#pragma once
// "Проверить": the client code and password checked against the service endpoint.
#include <string>
#include <string_view>

#include "http/http_client.h"

namespace vel {

inline constexpr std::string_view kAuthorizationAccepted = "Авторизация прошла успешно!";
inline constexpr std::string_view kAuthorizationRefused = "Ошибка авторизации, проверьте код клиента либо пароль!";

// The login request; both values percent-encoded from their code page 1251 bytes.
std::string LoginUrl(std::string_view client_code, std::string_view password);

// The message for the server's answer (code page 1251 bytes): accepted only for exactly
// "1", otherwise the refusal text with the answer appended directly.
std::string AuthorizationMessage(std::string_view answer);

// Sends the login request and returns the message to show. Request failures are thrown.
std::string CheckAuthorization(http::HttpClient& client, std::string_view client_code, std::string_view password);

}  // namespace vel
