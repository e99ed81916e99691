#pragma once
// The portal pages opened in the browser with the client code typed on the page.
#include <string>
#include <string_view>

namespace vel {
class Launcher;
}

namespace vel {

// The caption of the public booking page's menu item: the portal's domain name, without a port.
std::string PortalCaption();

// "Управление больницей": id, pass and the panel version; values percent-encoded
// from their code page 1251 bytes.
std::string AdministrationPageUrl(std::string_view client_code, std::string_view password, int panel_version);
std::string PublicBookingPageUrl(std::string_view client_code);

// The launch's outcome is ignored: a link cannot fail visibly.
void OpenAdministrationPage(Launcher& launcher, std::string_view client_code, std::string_view password,
                            int panel_version);
void OpenPublicBookingPage(Launcher& launcher, std::string_view client_code);

}  // namespace vel
