/*
 * Builds the login request for the service endpoint, sends it and turns the server's answer into
 * the text shown to the operator.
 */
#include "main/pages/authorization.h"

#include "main/pages/percent_encoding.h"
#include "net/server_requests.h"
#include "platform/text.h"

namespace vel {

std::string LoginUrl(std::string_view client_code, std::string_view password) {
  return net::ServerUrl(net::ServerHost::kEndpoint,
                        "/velic/server.php?mode=login&id=" + QueryValue(client_code) + "&pass=" + QueryValue(password));
}

std::string AuthorizationMessage(std::string_view answer) {
  // Exact match only: "1 " or "11" get the refusal text followed by the answer.
  if (answer == "1") return std::string(kAuthorizationAccepted);
  return std::string(kAuthorizationRefused) + Cp1251ToUtf8(answer);
}

std::string CheckAuthorization(http::HttpClient& client, std::string_view client_code, std::string_view password) {
  return AuthorizationMessage(client.GetText(LoginUrl(client_code, password)));
}

}  // namespace vel
