/*
 * Builds and starts the panel's replacement of itself. OfferedPanelVersion asks the file host for
 * a version, and UpdatePanel hands it to service::FetchNewerProgram, which downloads and judges
 * vel_clientnew.exe. UpdatePanel then writes the batch script from PanelUpdateScript, launches it
 * and closes the window, so the script can end the panel and swap the files.
 */
#include "main/pages/self_update.h"

#include <string>

#include "main/pages/panel_contract.h"
#include "platform/failure.h"
#include "platform/integer_text.h"
#include "platform/text.h"
#include "service/contract.h"
#include "service/newer_program.h"

namespace vel {

using namespace std::string_literals;

// taskkill does not wait for the ended panel to let go of its file.
std::vector<service::ScriptLine> PanelUpdateScript() {
  namespace p = panel_contract;
  // The pause comes before taskkill, so nothing is ended until the operator presses a key.
  std::vector<service::ScriptLine> lines{
      {p::kWaitForKeyNotice, service::CodePage::k866},
      service::kPause,
      p::kEndRunningPanel + " "s + p::kProgramFile,
  };
  // The deletion lines sit between ending the panel and the rename, since the old file must be
  // gone before the new one takes its name.
  const auto deletion = service::DeleteProgramOnceLetGo(p::kProgramFile);
  lines.insert(lines.end(), deletion.begin(), deletion.end());
  lines.emplace_back("rename "s + p::kNewProgramFile + " " + p::kProgramFile);
  lines.emplace_back(p::kStartCommand + " "s + p::kProgramFile);
  return lines;
}

std::optional<int> OfferedPanelVersion(http::HttpClient& client) {
  std::string answer;
  try {
    answer = net::GetText(client, net::kPanelVersion);
  } catch (const http::ClientFault&) {
    throw;  // the panel's own trouble, not the connection's
  } catch (const http::RequestFailure&) {
    return std::nullopt;
  }
  // The answer is read as code page 1251 text before it is parsed.
  const std::string text = Cp1251ToUtf8(answer);
  try {
    return StrToInt(text);
  } catch (const Failure&) {  // the conversion's own failure; nothing else throws one here
    return std::nullopt;
  }
}

void UpdatePanel(http::HttpClient& client, Launcher& launcher, Dialogs& dialogs, const service::DownloadTrust& trust,
                 int running_version, const std::function<void()>& close_window, const net::RandomDraw& draw) {
  const std::optional<int> offered = OfferedPanelVersion(client);
  if (!offered) {
    dialogs.Information(kCheckConnectionMessage);
    return;
  }
  if (!service::FetchNewerProgram(client, dialogs, trust.check, {trust.check.Of(trust.panel_path)}, *offered,
                                  running_version, net::kPanelProgram, panel_contract::kNewProgramFile, draw)) {
    return;
  }
  service::WriteScript(contract::kUpdateScript, PanelUpdateScript());
  service::LaunchScript(launcher, contract::kUpdateScript);
  close_window();
}

}  // namespace vel
