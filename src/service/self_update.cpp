/*
 * Checks the server for a newer panel and, when one has been fetched, replaces the running panel
 * through a batch script. OfferedPanelVersion reads the offered version, turning request failures
 * and unreadable answers into nullopt, while a ClientFault still propagates. UpdatePanel hands
 * that version to FetchNewerProgram, writes PanelUpdateScript as the update script, launches it
 * and then closes the window.
 */
#include "service/self_update.h"

#include <string>

#include "platform/failure.h"
#include "platform/integer_text.h"
#include "platform/text.h"
#include "service/contract.h"
#include "service/newer_program.h"
#include "service/panel_contract.h"

namespace vel::service {

using namespace std::string_literals;

std::vector<ScriptLine> PanelUpdateScript() {
  namespace p = panel_contract;
  // Order matters: the pause shows the notice, the running panel is ended before its file is
  // deleted, and the new file is renamed into place before it is started.
  return {
      {p::kWaitForKeyNotice, CodePage::k866},
      kPause,
      p::kEndRunningPanel + " "s + p::kProgramFile,
      "del "s + p::kProgramFile,
      "rename "s + p::kNewProgramFile + " " + p::kProgramFile,
      p::kStartCommand + " "s + p::kProgramFile,
  };
}

std::optional<int> OfferedPanelVersion(net::HttpClient& client) {
  std::string answer;
  try {
    answer = net::GetText(client, net::kPanelVersion);
  } catch (const net::ClientFault&) {
    throw;  // the panel's own trouble, not the connection's
  } catch (const net::RequestFailure&) {
    return std::nullopt;
  }
  // The answer arrives in code page 1251 and is converted to UTF-8 before it is parsed as a
  // number.
  const std::string text = Cp1251ToUtf8(answer);
  try {
    return StrToInt(text);
  } catch (const Failure&) {  // the conversion's own failure; nothing else throws one here
    return std::nullopt;
  }
}

void UpdatePanel(net::HttpClient& client, Launcher& launcher, Dialogs& dialogs, int running_version,
                 const std::function<void()>& close_window, const net::RandomDraw& draw) {
  const std::optional<int> offered = OfferedPanelVersion(client);
  if (!offered) {
    dialogs.Information(kCheckConnectionMessage);
    return;
  }
  if (!FetchNewerProgram(client, dialogs, *offered, running_version, net::kPanelProgram,
                         panel_contract::kNewProgramFile, draw)) {
    return;
  }
  WriteScript(contract::kUpdateScript, PanelUpdateScript());
  LaunchScript(launcher, contract::kUpdateScript);
  // The window is closed only after the script has been launched, so the script's end step finds
  // the panel still running.
  close_window();
}

}  // namespace vel::service
