// Engines and sessions.
#include "core/object.h"
#include "core/ops.h"
#include "db_fixture.h"

namespace xb::test {
namespace {

using DbEngineTest = DbTest;

std::vector<std::string> engineNames(bool all) {
  std::vector<std::string> out;
  Value list = DbeList(all);
  for (auto& e : list.array()->items()) out.push_back(e.array()->at(1).str());
  return out;
}

TEST_F(DbEngineTest, StartUpSequenceLoadsFourAndBuildsTheComposite) {
  EXPECT_TRUE(DbeLoad("DBFDBE", true));
  EXPECT_TRUE(DbeLoad("NTXDBE", true));
  EXPECT_TRUE(DbeLoad("DELDBE", false));
  EXPECT_TRUE(DbeLoad("SDFDBE", false));
  EXPECT_TRUE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
  EXPECT_EQ(engineNames(true), (std::vector<std::string>{"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE", "DBFNTX"}));
  EXPECT_EQ(engineNames(false), (std::vector<std::string>{"DELDBE", "SDFDBE", "DBFNTX"}));
  EXPECT_EQ(DbeSetDefault(), "DBFNTX");

  // The default engine keeps indexes; a table opened with the plain DBF engine does not.
  std::string file = makeCustomers();
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_TRUE(OrdCreate(path("name"), "NAME"));
  DbCloseAll();
  ASSERT_TRUE(DbUseArea(true, "DBFDBE", file, "", false));
  EXPECT_FALSE(OrdCreate(path("name2"), "NAME"));
  EXPECT_EQ(lastGenCode(), gen::kNoEngine);
}

TEST_F(DbEngineTest, WhatCannotBeLoadedOrBuiltAnswersFalse) {
  EXPECT_FALSE(DbeLoad("CDXDBE"));
  EXPECT_FALSE(DbeLoad(""));
  EXPECT_FALSE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));  // nothing loaded yet
  EXPECT_TRUE(DbeLoad("DBFDBE"));
  EXPECT_FALSE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
  EXPECT_TRUE(DbeLoad("NTXDBE"));
  EXPECT_TRUE(DbeLoad("DELDBE"));
  EXPECT_FALSE(DbeBuild("DBFNTX", "NTXDBE", "DBFDBE"));  // table engine first
  EXPECT_FALSE(DbeBuild("DELNTX", "DELDBE", "NTXDBE"));  // text tables keep no index
  EXPECT_FALSE(DbeBuild("DBFDBE", "DBFDBE", "NTXDBE"));  // a name of a plain engine
  EXPECT_TRUE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));

  db::setEngineUnavailableForTesting("NTXDBE");
  db::resetForTesting();
  db::setEngineUnavailableForTesting("NTXDBE");
  EXPECT_TRUE(DbeLoad("DBFDBE", true));
  EXPECT_FALSE(DbeLoad("NTXDBE", true));
  EXPECT_FALSE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
}

// Start-up where the composite cannot be built: the text engines are loaded and visible,
// yet a table named with or without ".dbf" still opens as a DBF table.
TEST_F(DbEngineTest, WithoutTheCompositeTheDefaultStaysTheDbfEngine) {
  std::string file = makeCustomers();
  db::resetForTesting();
  db::setEngineUnavailableForTesting("NTXDBE");
  EXPECT_TRUE(DbeLoad("DBFDBE", true));
  EXPECT_FALSE(DbeLoad("NTXDBE", true));
  EXPECT_TRUE(DbeLoad("DELDBE", false));
  EXPECT_TRUE(DbeLoad("SDFDBE", false));
  EXPECT_FALSE(DbeBuild("DBFNTX", "DBFDBE", "NTXDBE"));
  EXPECT_EQ(DbeSetDefault(), "DBFDBE");

  for (std::string name : {file, path("cust")}) {
    ASSERT_TRUE(DbUseArea(true, "", name, "", true)) << name;
    EXPECT_EQ(FCount(), 4) << name;
    EXPECT_EQ(FieldName(1), "NAME") << name;
    DbCloseArea();
  }
  EXPECT_TRUE(errors.empty());

  // A text engine chosen on purpose is the default only then.
  EXPECT_EQ(DbeSetDefault("DELDBE"), "DBFDBE");
  EXPECT_EQ(DbeSetDefault(), "DELDBE");
}

// An engine that cannot read the file says so instead of making up a structure.
TEST_F(DbEngineTest, ATableOfAnotherFormatIsAnError) {
  DbeLoad("DELDBE");
  DbeLoad("SDFDBE");
  std::string dbf = makeCustomers();
  std::string csv = path("plain.txt");
  writeFile(csv, "\"Ann\",12.50\r\n\"Bob\",3.00\r\n");
  struct Case {
    const char* engine;
    std::string file;
  } cases[] = {{"DELDBE", dbf}, {"SDFDBE", dbf}, {"DBFDBE", csv}};
  const std::string dbfBytes = readFile(dbf), csvBytes = readFile(csv);
  for (auto& c : cases) {
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, c.engine, c.file, "", true)) << c.engine << " " << c.file;
    ASSERT_EQ(errors.size(), 1u) << c.engine;
    EXPECT_EQ(lastGenCode(), gen::kCorruption) << c.engine;
    EXPECT_NE(lastError().description.find(fs::path(c.file).filename().string()), std::string::npos)
        << lastError().description;
    EXPECT_EQ(Used(), false);
  }
  EXPECT_EQ(readFile(dbf), dbfBytes);
  EXPECT_EQ(readFile(csv), csvBytes);
}

TEST_F(DbEngineTest, OpeningWithAnEngineNotLoadedIsAnError) {
  std::string file = makeCustomers();  // the DBF engine is always at hand as the default
  EXPECT_FALSE(DbUseArea(true, "SDFDBE", file, "", true));
  EXPECT_EQ(lastGenCode(), gen::kNoEngine);
  EXPECT_EQ(lastError().subSystem, "SDFDBE");
  EXPECT_FALSE(DbUseArea(true, "NTXDBE", file, "", true));
  EXPECT_TRUE(DbUseArea(true, "", file, "", true));
  db::resetForTesting();
  EXPECT_TRUE(DbUseArea(true, "DBFDBE", file, "", true));  // named without being loaded
}

TEST_F(DbEngineTest, SessionsRecordTheLastErrorOfTheLayer) {
  Value current = DbSession();
  ASSERT_TRUE(current.isObject());
  Value cls = DacSession();
  ASSERT_TRUE(IsMethod(cls, "getDefault"));
  Value byDefault = Send(cls, "getDefault");
  EXPECT_EQ(current.object(), byDefault.object());
  EXPECT_EQ(Send(current, "getLastError").num(), 0);

  EXPECT_FALSE(DbUseArea(true, "", path("missing.dbf"), "", true));
  EXPECT_EQ(Send(current, "GETLASTERROR").num(), gen::kNoFile);
  EXPECT_NE(Send(current, "getLastMessage").str().find("missing.dbf"), std::string::npos);

  // The next operation that succeeds clears it.
  std::string file = makeCustomers();
  EXPECT_TRUE(DbUseArea(true, "", file, "", true));
  EXPECT_EQ(Send(current, "getLastError").num(), 0);
  EXPECT_EQ(Send(current, "getLastMessage").str(), "");
}

// The handler reads the session for every error. A database error it settled must not
// come back with the next error that has nothing to do with the database.
TEST_F(DbEngineTest, AnIgnoredDatabaseErrorIsNotSeenByALaterOtherError) {
  Value session = DbSession();
  std::vector<std::pair<int, int>> seen;  // genCode, the session's last error meanwhile
  answer = [&](const ErrorRef& e) {
    seen.emplace_back(e->genCode, static_cast<int>(Send(session, "getLastError").num()));
    return Value(e->genCode == gen::kNumError ? Value(0) : Value(false));
  };
  EXPECT_FALSE(DbUseArea(true, "", path("missing.dbf"), "", true));  // answered: ignore
  EXPECT_EQ(Send(session, "getLastError").num(), gen::kNoFile);      // still there after it
  EXPECT_EQ(Divide(1, 0).num(), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(gen::kNoFile, gen::kNoFile));
  EXPECT_EQ(seen[1], std::make_pair(gen::kNumError, 0));
  EXPECT_EQ(Send(session, "getLastError").num(), 0);
  EXPECT_EQ(Send(session, "getLastMessage").str(), "");
}

}  // namespace
}  // namespace xb::test
