/*
 * Moves the proxy page's four fields between the form, the settings key and the HTTP client.
 * kProxyValues pairs each field with its settings value, so saving, loading and clearing walk the
 * same four fields in the same order; the coordinator field is only restored. TestConnection reads
 * the fields, applies them on top of the client's current proxy settings and turns the emptiness
 * of the answer into a message.
 */
#include "main/pages/proxy_page.h"

#include <cstdint>
#include <utility>

#include "main/layout.h"
#include "net/server_requests.h"
#include "platform/failure.h"
#include "platform/integer_text.h"
#include "settings/value_names.h"

namespace vel {
namespace {

namespace v = settings::value;

constexpr const char* kHostField = component::kEdit12;
constexpr const char* kUserField = component::kEdit13;
constexpr const char* kPasswordField = component::kEdit14;
constexpr const char* kPortField = component::kEdit15;
constexpr const char* kCoordinatorField = component::kEdit3;

// A pair added here is saved, loaded and cleared with the rest; the port is stored as text like
// the others.
constexpr std::pair<const char*, const char*> kProxyValues[] = {
    {kHostField, v::kProxyHost},
    {kUserField, v::kProxyLogin},
    {kPasswordField, v::kProxyPassword},
    {kPortField, v::kProxyPort},
};

constexpr std::int32_t kLastPort = 65535;

}  // namespace

ProxyFieldTexts ReadProxyFields(FormWidgets& widgets) {
  return {widgets.Field(kHostField).Text(), widgets.Field(kUserField).Text(), widgets.Field(kPasswordField).Text(),
          widgets.Field(kPortField).Text()};
}

void SaveProxyFields(FormWidgets& widgets, SettingsKey& settings) {
  for (const auto& [field, value] : kProxyValues) settings.Write(value, widgets.Field(field).Text());
}

void LoadProxyFields(FormWidgets& widgets, SettingsKey& settings) {
  for (const auto& [field, value] : kProxyValues) widgets.Field(field).SetText(settings.Read(value));
}

void RestoreProxyPage(FormWidgets& widgets, SettingsKey& settings) {
  LoadProxyFields(widgets, settings);
  widgets.Field(kCoordinatorField).SetText(settings.Read(v::kVipnetAddress));
}

void ClearProxyFields(FormWidgets& widgets) {
  for (const auto& [field, value] : kProxyValues) widgets.Field(field).SetText("");
}

void ApplyProxyFields(http::HttpClient& client, const ProxyFieldTexts& fields) {
  http::ProxySettings proxy = client.Proxy();
  if (fields.host.empty()) {
    proxy.basic_auth = false;
    client.SetProxy(std::move(proxy));
    return;
  }
  proxy.host = fields.host;
  proxy.user = fields.user;
  proxy.password = fields.password;
  // This early SetProxy keeps host, user and password applied even when the port check below
  // throws.
  client.SetProxy(proxy);
  if (!fields.port.empty()) {
    const std::int32_t port = StrToInt(fields.port);
    // A number no socket can have would otherwise surface as a misleading socket error.
    if (port < 0 || port > kLastPort) throw Failure(std::string(kBadProxyPort) + fields.port);
    // An empty port field leaves the port already held in proxy unchanged.
    proxy.port = port;
  }
  // Authentication is switched on only once every field, the port included, has been accepted.
  proxy.basic_auth = true;
  client.SetProxy(std::move(proxy));
}

std::string ConnectionTestMessage(std::string_view answer) {
  // Only an empty answer counts as a failure; any text at all reads as success.
  return std::string(answer.empty() ? kConnectionFailed : kConnectionEstablished);
}

std::string TestConnection(http::HttpClient& client, FormWidgets& widgets) {
  ApplyProxyFields(client, ReadProxyFields(widgets));
  return ConnectionTestMessage(net::GetText(client, net::kConnectionTest));
}

}  // namespace vel
