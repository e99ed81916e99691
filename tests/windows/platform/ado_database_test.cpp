// The ADO database for real: Wine's ADO over Wine's MSDASQL over the host's driver manager and
// its SQLite ODBC driver, with the tables made through the same connection; and the product's
// own provider, which Wine has not. Wine's MSDASQL connects without the data source's name (the
// driver manager's default, SQLite in memory here) and its rowset gives Wine's recordset no
// rows, so the row count itself is covered by the native tests of the page.
#include "platform/win32/ado_database.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "main/pages/database_contract.h"
#include "platform/failure.h"

namespace vel::win32 {
namespace {

constexpr const char* kSqliteSource = "Provider=MSDASQL;Data Source=vel_sqlite";

class AdoDatabaseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (database_.Connected()) database_.Close();
  }
  AdoDatabase database_;
};

TEST_F(AdoDatabaseTest, OpensRunsCommandsAndQueriesAndCloses) {
  database_.Open(kSqliteSource);
  ASSERT_TRUE(database_.Connected());
  database_.Execute("CREATE TABLE ci003 (code INTEGER, name TEXT)");
  database_.Execute("INSERT INTO ci003 VALUES (1, 'врач')");
  EXPECT_NO_THROW(database_.Execute("SELECT * from ci003"));
  EXPECT_NO_THROW(database_.CountRows("SELECT * from ci003"));
  database_.Close();
  EXPECT_FALSE(database_.Connected());
  EXPECT_NO_THROW(database_.Close());  // closing a closed connection is no failure
}

TEST_F(AdoDatabaseTest, AMissingTableFailsAndTheConnectionStaysOpen) {
  database_.Open(kSqliteSource);
  const std::pair<const char*, void (*)(AdoDatabase&)> rows[] = {
      {"as a command", [](AdoDatabase& db) { db.Execute("SELECT * from ci003"); }},
      {"as a result", [](AdoDatabase& db) { db.CountRows("SELECT * from ci003"); }},
  };
  for (const auto& [name, step] : rows) {
    SCOPED_TRACE(name);
    try {
      step(database_);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STRNE(failure.what(), "");
    }
    EXPECT_TRUE(database_.Connected());
  }
}

TEST_F(AdoDatabaseTest, TheProductsProviderIsMissingAndTheOpenSaysWhy) {
  try {
    database_.Open(database::ConnectionString("C:\\Регистратура\\База данных"));
    FAIL() << "opened without the provider";
  } catch (const Failure& failure) {
    // Wine's OLE DB layer: the provider's name is no registered class, and no text is left.
    EXPECT_STREQ(failure.what(), "OLE error 800401F3");
  }
  EXPECT_FALSE(database_.Connected());
  // The same components open a good source afterwards.
  database_.Open(kSqliteSource);
  EXPECT_TRUE(database_.Connected());
}

}  // namespace
}  // namespace vel::win32
