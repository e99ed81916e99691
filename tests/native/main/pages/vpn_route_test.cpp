// The VPN half of page 2: the coordinator's address, the route commands run one after the other
// and waited for, and what is saved and shown for each way they end.
#include "main/pages/vpn_route.h"

#include <gtest/gtest.h>

#include "page_fixture.h"

namespace vel {
namespace {

// Routes() returns the field as it stands; nullopt plays a table that cannot be read.
class FakeRouteTable final : public RouteTable {
 public:
  // Starts as a readable, empty table, so rows that never set it see no routes rather than a
  // failure.
  std::optional<std::vector<Ipv4Route>> routes = std::vector<Ipv4Route>{};
  std::optional<std::vector<Ipv4Route>> Routes() override { return routes; }
};

// "Требуется повышение." as the console writes it, in code page 866.
constexpr const char* kElevationCp866 =
    "\x92\xE0\xA5\xA1\xE3\xA5\xE2\xE1\xEF \xAF\xAE\xA2\xEB\xE8\xA5\xAD\xA8\xA5.\r\n";

// The system's route program by its full path, never a route.exe of the working directory.
const std::string kRoute = "\"C:\\WINDOWS\\system32\\route.exe\"";
const std::string kDelete = kRoute + " delete 192.178.44.0";
// The add gives the destination, its mask, the coordinator's address as gateway, and -p, route's
// switch for a route kept across restarts; the delete names the destination alone.
const std::string kAdd = kRoute + " add 192.178.44.0 mask 255.255.255.0 10.0.0.1 -p";

// Builds an outcome whose command ran and exited with a code and its output. The rows for a time
// limit or a command that could not start instead leave the code nullopt and put the failure text
// in the third field.
CommandOutcome Exited(std::uint32_t code, std::string output = "") { return {code, std::move(output), ""}; }

TEST(IsDottedIpv4, OnlyFourDecimalNumbersUpTo255) {
  for (const char* yes : {"10.0.0.1", "0.0.0.0", "255.255.255.255", "192.178.44.4"}) {
    SCOPED_TRACE(yes);
    EXPECT_TRUE(IsDottedIpv4(yes));
  }
  for (const char* no : {"", "10.0.0", "10.0.0.256", "1.2.3.4 -p", "1.2.3.4&calc", "10.0.0.1.", ".10.0.0.1", "10..0.1",
                         "10.0.0.1.5", "010.0.0.1", "1.2.3.-4", "1.2.3.4\r\n", "0x0A.0.0.1", "1000.0.0.1"}) {
    SCOPED_TRACE(no);
    EXPECT_FALSE(IsDottedIpv4(no));
  }
}

// Both lines are compared whole, so the quoted program path, the spacing and the switch order are
// all fixed.
TEST(RouteCommands, ExactLines) {
  EXPECT_EQ(RouteDeleteCommand(kRoute), kDelete);
  EXPECT_EQ(RouteAddCommand(kRoute, "10.0.0.1"), kAdd);
}

// The test build's portal and file host are both "127.0.0.1" once their ports are dropped; here
// the file host has a name of its own, so the two lines cannot change places unseen.
TEST(RouteSetMessage, ThePortalsLineThenTheFileHosts) {
  const auto names = [](net::ServerHost host) -> std::string {
    return host == net::ServerHost::kPortal ? "127.0.0.1:18082"
           : host == net::ServerHost::kFile ? "localhost:18081"
                                            : "";
  };
  EXPECT_EQ(RouteSetMessage(names),
            "Маршрут установлен \r\n\r\nПропишите в файле c:\\windows\\system32\\drivers\\etc\\hosts следующие "
            "строчки\r\n\r\n192.178.44.4 127.0.0.1\r\n192.178.44.4 localhost");
}

class VpnRouteTest : public testing::PageTest {
 protected:
  // The page reads routes through route_table; it is pointed at this fixture's fake before any row
  // opens the page.
  VpnRouteTest() { route_table = &table; }
  // Each row starts from an address saved earlier, on page 2, nothing run or shown yet.
  void OpenPageWithAddressStored() {
    registry.SetString(testing::kSettingsKey, "vipnet_ip", "10.0.0.9");
    Form().Dispatch("N12");
    // Opening the page may itself show or launch things; the lists are cleared so a row checks
    // only what its button does.
    dialogs.shown.clear();
    launcher.hidden.clear();
  }
  FakeRouteTable table;
};

// An empty or malformed address stops at a warning before any command runs. Otherwise the delete
// always runs first and its result is ignored; the address is saved only when the add exits 0.
TEST_F(VpnRouteTest, SetUpRoute) {
  const std::string route_set =
      "Маршрут установлен \r\n\r\nПропишите в файле c:\\windows\\system32\\drivers\\etc\\hosts следующие строчки"
      "\r\n\r\n192.178.44.4 127.0.0.1\r\n192.178.44.4 127.0.0.1";
  struct Row {
    const char* name;
    const char* address;
    CommandOutcome delete_outcome;
    CommandOutcome add_outcome;
    std::vector<std::string> commands;
    fakes::ShownBox shown;
    const char* saved;
  } rows[] = {
      {"no address: only the warning",
       "",
       {},
       {},
       {},
       {"information", "Не указан IP адрес VipNET координатора!", ""},
       "10.0.0.9"},
      {"an address with a command behind it",
       "1.2.3.4&calc",
       {},
       {},
       {},
       {"information", "Неверный IP адрес VipNET координатора!", ""},
       "10.0.0.9"},
      {"an address with a switch behind it",
       "1.2.3.4 -p",
       {},
       {},
       {},
       {"information", "Неверный IP адрес VipNET координатора!", ""},
       "10.0.0.9"},
      {"route set", "10.0.0.1", Exited(0), Exited(0), {kDelete, kAdd}, {"information", route_set, ""}, "10.0.0.1"},
      {"nothing to delete first is no failure",
       "10.0.0.1",
       Exited(1, "Element not found.\r\n"),
       Exited(0),
       {kDelete, kAdd},
       {"information", route_set, ""},
       "10.0.0.1"},
      {"refused: route's own report, nothing saved",
       "10.0.0.1",
       Exited(0),
       Exited(1, kElevationCp866),
       {kDelete, kAdd},
       {"error", "Не удалось установить маршрут\r\nТребуется повышение.", ""},
       "10.0.0.9"},
      {"failed without a word",
       "10.0.0.1",
       Exited(0),
       Exited(5),
       {kDelete, kAdd},
       {"error", "Не удалось установить маршрут\r\nКод завершения route: 5.", ""},
       "10.0.0.9"},
      {"stopped at its time limit",
       "10.0.0.1",
       Exited(0),
       {std::nullopt, "", "Команда не завершилась за 30 с"},
       {kDelete, kAdd},
       {"error", "Не удалось установить маршрут\r\nКоманда не завершилась за 30 с.", ""},
       "10.0.0.9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenPageWithAddressStored();
    launcher.answer_hidden = [&row](const std::string& line) {
      // The outcome is chosen by the line: one beginning with the add gets add_outcome, any other
      // line gets delete_outcome; rows stopped by a warning run nothing, so their empty outcomes
      // are never used.
      return line.starts_with(kRoute + " add") ? row.add_outcome : row.delete_outcome;
    };
    Field("Edit3") = row.address;
    Form().Dispatch("SpeedButton5");
    EXPECT_EQ(launcher.hidden, row.commands);
    // programs records visible launches; it stays empty when both route lines go through the
    // hidden launcher.
    EXPECT_TRUE(launcher.programs.empty());  // never a console window
    // Exactly one box per press. A failure's second line is route's own output if there is any,
    // otherwise its exit code, otherwise the launcher's text, each with a full stop; for example,
    // Exited(5) gives "Код завершения route: 5.".
    EXPECT_EQ(dialogs.shown, std::vector<fakes::ShownBox>{row.shown});
    EXPECT_EQ(Saved("vipnet_ip"), row.saved);
  }
}

// Only the delete runs. When it fails, the route table decides: if no entry matches ours, the
// removal counts as done and the address is emptied; if ours is still listed, or the table cannot
// be read, route's report is shown and the address stays.
TEST_F(VpnRouteTest, RemoveRoute) {
  // These hold the destination, mask and gateway of kAdd, with the first octet in the top byte.
  const Ipv4Route ours{0xC0B22C00, 0xFFFFFF00, 0x0A000001};
  const Ipv4Route wider{0xC0B20000, 0xFFFF0000, 0x0A000001};       // 192.178.0.0/16
  // The same destination under a different mask must not be taken for our route.
  const Ipv4Route other_mask{0xC0B22C00, 0xFFFFFFFF, 0x0A000001};  // the host route only
  struct Row {
    const char* name;
    CommandOutcome outcome;
    std::optional<std::vector<Ipv4Route>> table;
    fakes::ShownBox shown;
    const char* saved;
  } rows[] = {
      {"removed", Exited(0), std::vector{ours}, {"information", "Маршрут удален", ""}, ""},
      {"route failed, the route is not there",
       Exited(1, "Element not found.\r\n"),
       std::vector{wider, other_mask},
       {"information", "Маршрут удален", ""},
       ""},
      {"route failed, the route is still there",
       Exited(1, kElevationCp866),
       std::vector{wider, ours},
       {"error", "Не удалось удалить маршрут\r\nТребуется повышение.", ""},
       "10.0.0.9"},
      {"route failed, the table cannot be read",
       Exited(1, kElevationCp866),
       std::nullopt,
       {"error", "Не удалось удалить маршрут\r\nТребуется повышение.", ""},
       "10.0.0.9"},
      {"route could not start, the route is still there",
       {std::nullopt, "", "Не удается найти указанный файл"},
       std::vector{ours},
       {"error", "Не удалось удалить маршрут\r\nНе удается найти указанный файл.", ""},
       "10.0.0.9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OpenPageWithAddressStored();
    // Every line gets the same outcome, since only the delete is expected to run.
    launcher.answer_hidden = [&row](const std::string&) { return row.outcome; };
    table.routes = row.table;
    Form().Dispatch("SpeedButton7");
    EXPECT_EQ(launcher.hidden, std::vector<std::string>{kDelete});
    EXPECT_EQ(dialogs.shown, std::vector<fakes::ShownBox>{row.shown});
    EXPECT_EQ(Saved("vipnet_ip"), row.saved);  // exists, empty once removed
  }
}

}  // namespace
}  // namespace vel
