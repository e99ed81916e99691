/*
 * Builds the portal's browser links from the deployed portal host. The caption drops any port, and
 * each URL passes the typed values through QueryValue before net::ServerUrl joins them with the
 * path. The Open functions only hand the finished URL to the launcher.
 */
#include "main/pages/portal_links.h"

#include "main/pages/percent_encoding.h"
#include "net/server_requests.h"
#include "platform/launcher.h"

namespace vel {

// The domain name alone: a port is part of the deployment value, not of the name.
std::string PortalCaption() {
  const std::string host = net::HostName(net::ServerHost::kPortal);
  // find returns npos when there is no colon, and substr(0, npos) keeps the whole name, while
  // "host:8080" gives "host".
  return host.substr(0, host.find(':'));
}

std::string AdministrationPageUrl(std::string_view client_code, std::string_view password, int panel_version) {
  return net::ServerUrl(net::ServerHost::kPortal, "/com/veladmin/index.php?id=" + QueryValue(client_code) + "&pass=" +
                                                      QueryValue(password) + "&ver=" + std::to_string(panel_version));
}

std::string PublicBookingPageUrl(std::string_view client_code) {
  return net::ServerUrl(net::ServerHost::kPortal, "/online/vel?obj=" + QueryValue(client_code));
}

void OpenAdministrationPage(Launcher& launcher, std::string_view client_code, std::string_view password,
                            int panel_version) {
  launcher.OpenInBrowser(AdministrationPageUrl(client_code, password, panel_version));
}

void OpenPublicBookingPage(Launcher& launcher, std::string_view client_code) {
  launcher.OpenInBrowser(PublicBookingPageUrl(client_code));
}

}  // namespace vel
