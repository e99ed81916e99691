/*
 * Tests SettingsKey over a fake registry. Constructing it opens the key, first with full access
 * and create-if-missing, then read-only as a fallback, and otherwise leaves it closed. Reads
 * return string and expand-string values as text up to their first zero byte, read missing values
 * and closed keys as empty, and fail for other types. Writes store string values, and each refusal
 * throws a Failure that names the value and tells through ForLackOfRights whether rights were
 * missing. Tests seed the fake through Store before constructing SettingsKey, and the tests'
 * checks show the open happening at construction.
 */
#include "settings/settings_key.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_registry.h"
#include "platform/failure.h"

namespace vel {
namespace {

constexpr const char* kPath = "Software\\VelServer\\";

class SettingsKeyTest : public ::testing::Test {
 protected:
  // Puts raw bytes with a registry type straight under kPath without going through SettingsKey, so
  // reads can be tested on data it did not write.
  void Store(const char* name, std::uint32_t type, std::string data) {
    registry.keys[kPath][name] = {type, std::move(data)};
  }
  fakes::FakeRegistry registry;
};

TEST_F(SettingsKeyTest, ReadsStoredTextByTheRulesOfStringValues) {
  struct Row {
    const char* name;
    std::uint32_t type;
    std::string stored;
    std::string expected;
  };
  // A zero-length value reads as empty even with a number type, while a four-byte number fails in
  // the next test; an expand string comes back with its variables untouched.
  const Row rows[] = {
      {"plain", reg_type::kString, "Иванов", "Иванов"},
      {"with terminating zero", reg_type::kString, std::string("abc\0", 4), "abc"},
      {"ends at first zero", reg_type::kString, std::string("ab\0cd", 5), "ab"},
      {"expand left unexpanded", reg_type::kExpandString, "%systemroot%\\x", "%systemroot%\\x"},
      {"zero length string", reg_type::kString, "", ""},
      {"zero length number", reg_type::kDword, "", ""},
      {"multi-line log", reg_type::kString, "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
  };
  for (const Row& row : rows) Store(row.name, row.type, row.stored);
  SettingsKey settings(registry, kPath);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(settings.Read(row.name), row.expected);
  }
  // A value that was never stored reads as empty text rather than failing.
  EXPECT_EQ(settings.Read("never written"), "");
}

TEST_F(SettingsKeyTest, ReadFailuresNameTheValue) {
  Store("record_cnt", reg_type::kDword, std::string("\x05\0\0\0", 4));
  Store("raw", reg_type::kBinary, "xy");
  // A value listed in growing_values must end the read with "Failed to get data for" and its name,
  // not with partial data.
  registry.growing_values.insert("log_sql");
  SettingsKey settings(registry, kPath);
  const std::pair<const char*, const char*> rows[] = {
      {"record_cnt", "Invalid data type for 'record_cnt'"},
      {"raw", "Invalid data type for 'raw'"},
      {"log_sql", "Failed to get data for 'log_sql'"},
  };
  for (const auto& [name, text] : rows) {
    SCOPED_TRACE(name);
    try {
      settings.Read(name);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), text);
    }
  }
}

TEST_F(SettingsKeyTest, WritesStringsThatReadBackUnchanged) {
  SettingsKey settings(registry, kPath);
  settings.Write("log_global", "строка 1\r\nстрока 2");
  // An empty text is still stored, and as a string value, rather than skipped.
  settings.Write("vipnet_ip", "");
  EXPECT_EQ(settings.Read("log_global"), "строка 1\r\nстрока 2");
  ASSERT_TRUE(registry.keys[kPath].contains("vipnet_ip"));
  EXPECT_EQ(registry.keys[kPath]["vipnet_ip"].type, reg_type::kString);
  EXPECT_EQ(settings.Read("vipnet_ip"), "");
}

TEST_F(SettingsKeyTest, CreatesAMissingKey) {
  SettingsKey settings(registry, kPath);
  EXPECT_TRUE(settings.IsOpen());
  EXPECT_TRUE(registry.keys.contains(kPath));
}

TEST_F(SettingsKeyTest, KeyWithoutRightsReadsEmptyAndRefusesEveryWrite) {
  Store("id", reg_type::kString, "123");
  // refused_paths makes every open of kPath fail, so the key ends up closed even though a value
  // exists under it.
  registry.refused_paths.insert(kPath);
  SettingsKey settings(registry, kPath);
  EXPECT_FALSE(settings.IsOpen());
  EXPECT_EQ(settings.Read("id"), "");
  // The inner try checks the message and rethrows, so EXPECT_THROW still confirms the exception's
  // type.
  EXPECT_THROW(
      {
        try {
          settings.Write("id", "1");
        } catch (const Failure& failure) {
          EXPECT_STREQ(failure.what(), "Failed to set data for 'id'");
          throw;
        }
      },
      Failure);
}

TEST_F(SettingsKeyTest, KeyReadableWithoutFullAccessShowsItsValuesAndRefusesEveryWrite) {
  Store("id", reg_type::kString, "123");
  Store("log_zapis", reg_type::kString, "a\r\nb");
  registry.read_only_paths.insert(kPath);
  SettingsKey settings(registry, kPath);
  ASSERT_TRUE(settings.IsOpen());
  // Full access with create-if-missing comes first; reading is the fallback.
  EXPECT_EQ(registry.opens, (std::vector<std::pair<std::string, RegistryAccess>>{{kPath, RegistryAccess::kFull},
                                                                                 {kPath, RegistryAccess::kRead}}));
  EXPECT_EQ(settings.Read("id"), "123");
  EXPECT_EQ(settings.Read("log_zapis"), "a\r\nb");
  for (const char* name : {"id", "sysmessage", "test"}) {
    SCOPED_TRACE(name);
    try {
      settings.Write(name, "1");
      ADD_FAILURE() << "the write went through";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.what(), "Failed to set data for '" + std::string(name) + "'");
    }
  }
  // Nothing reached the fake's writes, so a key open only for reading refuses before any write
  // call is made.
  EXPECT_TRUE(registry.writes.empty());
  EXPECT_EQ(settings.Read("id"), "123");
}

TEST_F(SettingsKeyTest, RefusedWriteOnAnOpenKeyFails) {
  registry.refused_writes.insert("proxy");
  SettingsKey settings(registry, kPath);
  settings.Write("id", "1");
  EXPECT_THROW(settings.Write("proxy", "10.0.0.1"), Failure);
  // A refused write does not undo earlier writes to the same key.
  EXPECT_EQ(settings.Read("id"), "1");  // written before the failure stays
}

// Every way a write can be refused, and whether the failure tells a lack of rights apart: a
// user without administrator rights gets a read-only key, or none when it does not exist yet.
TEST_F(SettingsKeyTest, AWriteRefusedForLackOfRightsFailsAsSuch) {
  using Arrange = void (*)(fakes::FakeRegistry&);
  const struct {
    const char* name;
    Arrange arrange;
    // The fake's calls are numbered from 0; an empty fail_at injects no call fault and leaves the
    // refusal to arrange.
    std::optional<std::size_t> fail_at;  // call 0 opens with full access, call 1 writes
    bool fail_for_rights;
    // The expected ForLackOfRights for the row; a key opened read-only or not at all counts as a
    // lack of rights even without an injected fault.
    bool for_rights;
  } rows[] = {
      {"key readable only", [](fakes::FakeRegistry& r) { r.read_only_paths.insert(kPath); }, {}, false, true},
      {"key refusing any access", [](fakes::FakeRegistry& r) { r.refused_paths.insert(kPath); }, {}, false, true},
      {"value denied", [](fakes::FakeRegistry& r) { r.denied_writes.insert("test"); }, {}, false, true},
      {"value refused otherwise", [](fakes::FakeRegistry& r) { r.refused_writes.insert("test"); }, {}, false, false},
      {"full open denied, key missing", nullptr, 0, true, true},
      {"full open refused otherwise, key missing", nullptr, 0, false, false},
      {"write denied", nullptr, 1, true, true},
      {"write refused otherwise", nullptr, 1, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh registry and fault set per row so no arrangement or call count carries into the next
    // row.
    fakes::FakeRegistry fresh;
    fakes::CallFaults faults;
    faults.fail_at = row.fail_at;
    faults.for_lack_of_rights = row.fail_for_rights;
    fresh.faults = &faults;
    if (row.arrange) row.arrange(fresh);
    SettingsKey settings(fresh, kPath);
    try {
      settings.Write("test", "1");
      ADD_FAILURE() << "the write went through";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Failed to set data for 'test'");
      // Only the rows refused "otherwise" must report false; every other way a write is refused
      // must report a lack of rights.
      EXPECT_EQ(failure.ForLackOfRights(), row.for_rights);
    }
  }
}

}  // namespace
}  // namespace vel
