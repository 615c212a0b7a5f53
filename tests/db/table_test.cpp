// DBF tables: the file layout, values of every field type, code pages and bad input.
#include <cstring>

#include "core/date.h"
#include "core/text.h"
#include "db_fixture.h"

namespace xb::test {
namespace {

// Reads a little-endian 32-bit value from the four bytes starting at `at`. Each byte goes through
// unsigned char first, so bytes above 0x7F are not sign-extended into the higher bits.
uint32_t le32(const std::string& d, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(d[at + static_cast<size_t>(i)])} << (8 * i);
  return v;
}
// Reads a little-endian 16-bit value, the same way as le32. The tests use it for the header length
// at offset 8 and the record length at offset 10.
uint16_t le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}
// Byte offset of a field of a record in the raw file.
size_t rawOffset(const std::string& d, uint32_t recno, int fieldOffset) {
  // The result is the header length, plus (recno - 1) whole records, plus the field's offset
  // inside its record. A record's first byte comes before its first field, so the first field sits
  // at offset 1. For example, with a 161-byte header and 40-byte records, offset 21 of record 2 is
  // at 161 + 40 + 21 = 222.
  return le16(d, 8) + static_cast<size_t>(recno - 1) * le16(d, 10) + static_cast<size_t>(fieldOffset);
}

using DbTableTest = DbTest;

// Record 1 gets a value of every type and record 2 gets only NAME. The table is then reopened
// read-only to check the values, the numeric width and decimals, and what fields that were never
// written hold.
TEST_F(DbTableTest, WrittenValuesComeBackWithTheirTypesAndWidths) {
  std::string file = makeCustomers();
  const std::string name = cp("Jürgen Öztürk");
  const int32_t born = dayNumber(1970, 2, 28);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", name);
  FieldPut("AMOUNT", -1234.5);
  FieldPut("BORN", Value::date(born));
  FieldPut("ACTIVE", true);
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", "Zweiter");
  DbCloseArea();
  ASSERT_TRUE(errors.empty());

  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  EXPECT_EQ(LastRec(), 2u);
  // NAME is 20 wide, so the text comes back padded with blanks on the right to that width.
  EXPECT_EQ(FieldGet("NAME").str(), name + std::string(20 - name.size(), ' '));
  // Position 2 is AMOUNT, here read by number instead of by name. Its width of 10 and its 2
  // decimals come from the field definition, not from the value written.
  Value amount = FieldGet(2);
  EXPECT_EQ(amount.num(), -1234.5);
  EXPECT_EQ(amount.number().width, 10);
  EXPECT_EQ(amount.number().decimals, 2);
  EXPECT_EQ(FieldGet("BORN").date(), born);
  EXPECT_TRUE(FieldGet("ACTIVE").isTrue());
  DbSkip();
  EXPECT_EQ(FieldGet("AMOUNT").num(), 0);
  // A date field that was never written is still of date type, with day number 0, and is not nil.
  EXPECT_TRUE(FieldGet("BORN").isDate());
  EXPECT_EQ(FieldGet("BORN").date(), 0);
  EXPECT_FALSE(FieldGet("ACTIVE").isTrue());
  EXPECT_TRUE(errors.empty());
}

TEST_F(DbTableTest, FileHasTheCommonHeaderAndCp850Marker) {
  std::string file = makeCustomers();
  fill(file, {{cp("Müller"), 12.5}, {"B", 1}});
  std::string d = readFile(file);
  EXPECT_EQ(static_cast<unsigned char>(d[0]), 0x03);
  EXPECT_EQ(le32(d, 4), 2u);
  // The header is the 32-byte file header, then one 32-byte descriptor for each of the four
  // fields, then one terminator byte: 161 bytes.
  EXPECT_EQ(le16(d, 8), 32 + 4 * 32 + 1);
  // A record is one leading byte plus the widths of NAME, AMOUNT, BORN and ACTIVE (20, 10, 8 and
  // 1): 40 bytes.
  EXPECT_EQ(le16(d, 10), 1 + 20 + 10 + 8 + 1);
  EXPECT_EQ(static_cast<unsigned char>(d[29]), 0x02);
  // The last header byte, just before record 1, is the field-list terminator.
  EXPECT_EQ(static_cast<unsigned char>(d[le16(d, 8) - 1]), 0x0D);
  // Two 40-byte records follow the header, then one end-of-file byte: 161 + 80 + 1 = 242 bytes.
  EXPECT_EQ(d.size(), le16(d, 8) + 2u * le16(d, 10) + 1);
  EXPECT_EQ(d.back(), '\x1A');
  EXPECT_EQ(d.substr(rawOffset(d, 1, 1), 6), cp("Müller"));
  // Numbers are stored right-aligned in their width with the field's 2 decimals, so 12.5 becomes
  // five blanks followed by "12.50".
  EXPECT_EQ(d.substr(rawOffset(d, 1, 21), 10), "     12.50");
}

// One code-page variant. label names the test instance, ldid is written into header byte 29, cpg
// (when set) is written as a .cpg file next to the table, raw is the stored bytes and utf8 is the
// same text in readable form.
struct CodePageCase {
  const char* label;
  uint8_t ldid;
  const char* cpg;      // nullptr: no .cpg file
  std::string raw;      // bytes stored in the file for the text
  std::string utf8;     // the same text, readable
};

class DbCodePageTest : public DbTest, public ::testing::WithParamInterface<CodePageCase> {};

// A table marked with another code page is converted on read and on write; fields that
// are not written keep their bytes.
TEST_P(DbCodePageTest, ConvertsOnReadAndWrite) {
  const auto& c = GetParam();
  std::string file = makeCustomers();
  fill(file, {{"x", 1}, {"keep", 2}});
  std::string d = readFile(file);
  d[29] = static_cast<char>(c.ldid);
  // Both records get the same padded raw NAME. Record 1 is rewritten later and record 2 is never
  // touched, so record 2 shows whether fields left alone keep their bytes.
  std::string field = c.raw + std::string(20 - c.raw.size(), ' ');
  d.replace(rawOffset(d, 1, 1), 20, field);
  d.replace(rawOffset(d, 2, 1), 20, field);
  writeFile(file, d);
  if (c.cpg) writeFile(path("cust.cpg"), c.cpg);

  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  std::string text = FieldGet("NAME").str();
  // Trailing blanks are stripped before comparing, because raw can be shorter than 20 and the
  // padding is not part of the text.
  EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), cp(c.utf8));
  // Writing the same text back must give exactly the raw bytes again. AMOUNT is also written, so
  // the record is changed for certain.
  FieldPut("NAME", cp(c.utf8));
  FieldPut("AMOUNT", 5);
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << errors.front()->description;
  std::string after = readFile(file);
  // `field` still holds the padded raw bytes, so both records must match it byte for byte after
  // the close.
  EXPECT_EQ(after.substr(rawOffset(after, 1, 1), 20), field);
  EXPECT_EQ(after.substr(rawOffset(after, 2, 1), 20), field);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DbCodePageTest,
    ::testing::Values(CodePageCase{"cp850", 0x02, nullptr, "M\x81ller \xE1", "Müller ß"},
                      CodePageCase{"unmarked", 0x00, nullptr, "M\x81ller", "Müller"},
                      CodePageCase{"cp1252", 0x57, nullptr, "M\xFCller \xDF", "Müller ß"},
                      CodePageCase{"cp437", 0x01, nullptr, "\x8E\x99\x9A", "ÄÖÜ"},
                      CodePageCase{"cpgUtf8", 0x02, "UTF-8", "M\xC3\xBCller", "Müller"},
                      CodePageCase{"cpgAnsi", 0x00, "ANSI 1252", "\xC4pfel", "Äpfel"}),
    [](const auto& info) { return std::string(info.param.label); });

// A character the table's code page cannot hold makes FieldPut fail with a data-type error. After
// a commit and a re-read, record 1 still has its old NAME.
TEST_F(DbTableTest, TextThatTheTablesCodePageCannotHoldIsRefused) {
  std::string file = makeCustomers();
  fill(file, {{"alt", 1}});
  std::string d = readFile(file);
  d[29] = 0x57;  // CP1252 has no box-drawing characters
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  FieldPut("NAME", std::string("a\xB3" "b"));
  EXPECT_EQ(lastGenCode(), gen::kDataType);
  // Committing and going back to record 1 shows the refused value was not kept in the record
  // buffer either.
  DbCommit();
  DbGoto(1);
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 3), "alt");
}

// Each case writes one value that is too wide, of the wrong type, or aimed at a field that does
// not exist. Each must raise exactly one error that carries the file, the DBFDBE subsystem, and
// the field name in its description.
TEST_F(DbTableTest, ValuesThatDoNotFitAreErrorsAndLeaveTheFieldAlone) {
  std::string file = makeCustomers();
  fill(file, {{"Original", 7.25}});
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  struct Case {
    const char* field;
    Value value;
    int genCode;
  };
  // 21 characters exceed NAME's width of 20. 12345678.9 needs 11 characters with 2 decimals, but
  // AMOUNT is 10 wide. The text "7", the date given as text, and 1 for a logical field are all
  // refused by type.
  const Case cases[] = {
      {"NAME", std::string(21, 'x'), gen::kDataWidth},
      {"NAME", 12, gen::kDataType},
      {"AMOUNT", 12345678.9, gen::kDataWidth},
      {"AMOUNT", "7", gen::kDataType},
      {"BORN", "19700101", gen::kDataType},
      {"ACTIVE", 1, gen::kDataType},
      {"NOSUCH", 1, gen::kNoField},
  };
  for (auto& c : cases) {
    errors.clear();
    FieldPut(c.field, c.value);
    ASSERT_EQ(errors.size(), 1u) << c.field;
    EXPECT_EQ(lastError().genCode, c.genCode) << c.field;
    EXPECT_EQ(lastError().fileName, file);
    EXPECT_EQ(lastError().subSystem, "DBFDBE");
    EXPECT_NE(lastError().description.find(c.field), std::string::npos) << lastError().description;
  }
  errors.clear();
  // Twenty y's plus blanks fit, because blanks beyond the width are dropped. 9999999.99 is exactly
  // 10 characters, the largest value that still fits AMOUNT.
  FieldPut("NAME", std::string(20, 'y') + "    ");  // blanks beyond the width lose nothing
  FieldPut("AMOUNT", 9999999.99);
  EXPECT_TRUE(errors.empty());
  // The rollback discards these accepted writes, so after reopening the record must still hold its
  // original values.
  DBRROLLBACK();
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 8), "Original");
  EXPECT_EQ(FieldGet("AMOUNT").num(), 7.25);
}

TEST_F(DbTableTest, GarbageInAFieldIsAnErrorNamingFileAndField) {
  std::string file = makeCustomers();
  fill(file, {{"Gut", 1}, {"Kaputt", 2}});
  std::string d = readFile(file);
  // Record 2's BORN (offset 31, 8 wide) and AMOUNT (offset 21, 10 wide) get text that is neither a
  // valid date nor a valid number.
  d.replace(rawOffset(d, 2, 31), 8, "2024AB01");
  d.replace(rawOffset(d, 2, 21), 10, "   1x.5   ");
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  // Record 1 is undamaged. Its BORN was never filled, so it reads as day 0 without any error.
  EXPECT_EQ(FieldGet("BORN").date(), 0);
  EXPECT_TRUE(errors.empty());
  DbSkip();
  // Each damaged field must give exactly one corruption error that names both the field and the
  // file. NAME in the same record must still read normally.
  for (const char* field : {"BORN", "AMOUNT"}) {
    errors.clear();
    FieldGet(field);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(lastError().genCode, gen::kCorruption);
    EXPECT_NE(lastError().description.find(field), std::string::npos);
    EXPECT_NE(lastError().description.find(file), std::string::npos);
  }
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 6), "Kaputt");
}

// Number texts as other programs write them.
TEST_F(DbTableTest, NumberTextsOfOtherWritersAreRead) {
  // The cases cover a comma as decimal separator, a leading plus, left-aligned text with trailing
  // blanks, a missing integer part, a missing fraction part, all blanks read as 0, and ten nines
  // filling the whole width.
  std::string file = makeCustomers();
  fill(file, {{"A", 1}});
  const std::pair<const char*, double> cases[] = {
      {"     12.50", 12.5}, {"-1234.5678", -1234.5678}, {"0.12345678", 0.12345678},
      {"      1,25", 1.25}, {"      +7.5", 7.5},         {"  -0.00   ", 0},
      {"        .5", 0.5},  {"        5.", 5},           {"          ", 0},
      {"9999999999", 9999999999.0}};
  for (auto& [text, expected] : cases) {
    // The file is patched and the table reopened read-only for each case, so every text is read
    // fresh from disk. The reported width stays 10 whatever the text looks like.
    std::string d = readFile(file);
    d.replace(rawOffset(d, 1, 21), 10, text);
    writeFile(file, d);
    ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
    Value v = FieldGet("AMOUNT");
    EXPECT_DOUBLE_EQ(v.num(), expected) << text;
    EXPECT_EQ(v.number().width, 10);
    DbCloseArea();
  }
  EXPECT_TRUE(errors.empty());
}

// Twenty digits are more than an exact integer holds; they are read the long way.
TEST_F(DbTableTest, WidestNumberFieldIsRead) {
  std::string file = path("wide.dbf");
  // A one-field table of numeric width 20. Twenty nines equal 1e20 - 1, which a double cannot hold
  // exactly, so the check allows the nearest double.
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"N", "N", 20, 0})})));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  // A blank record is appended and the table closed, so that the digits can be put straight into
  // the file bytes.
  DbAppend();
  DbCloseArea();
  std::string d = readFile(file);
  d.replace(rawOffset(d, 1, 1), 20, "99999999999999999999");
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  EXPECT_DOUBLE_EQ(FieldGet(1).num(), 1e20);
  EXPECT_TRUE(errors.empty());
}

// One damage case: label names the instance, damage edits the file's bytes in place, and genCode
// is the error expected when opening.
struct CorruptCase {
  const char* label;
  std::function<void(std::string&)> damage;
  int genCode;
};

class DbCorruptTableTest : public DbTest, public ::testing::WithParamInterface<CorruptCase> {};

// A damaged file is refused with a clear error and is not touched.
TEST_P(DbCorruptTableTest, RefusedWithoutTouchingTheFile) {
  std::string file = makeCustomers();
  fill(file, {{"A", 1}, {"B", 2}, {"C", 3}});
  std::string d = readFile(file);
  // Offsets used by the damage functions: 4 is the record count and 10 the record length. The
  // first field descriptor starts at 32, with its type byte at 32 + 11. The terminator follows
  // four descriptors, at 32 + 4 * 32.
  GetParam().damage(d);
  writeFile(file, d);
  // Both the shared and the exclusive open must fail with exactly one error, naming the file, and
  // leave no table in use.
  for (bool shared : {true, false}) {
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, "", file, "", shared));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(lastError().genCode, GetParam().genCode) << lastError().description;
    EXPECT_EQ(lastError().fileName, file);
    EXPECT_NE(lastError().description.find(file), std::string::npos);
    EXPECT_FALSE(Used());
  }
  // The file still equals the damaged bytes, so neither failed open wrote anything.
  EXPECT_EQ(readFile(file), d);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DbCorruptTableTest,
    ::testing::Values(
        CorruptCase{"RecordLengthDoesNotMatchFields", [](std::string& d) { d[10] = static_cast<char>(d[10] + 1); }, gen::kCorruption},
        CorruptCase{"CountBeyondFileEnd", [](std::string& d) { d[4] = 9; }, gen::kCorruption},
        CorruptCase{"FieldNameWithoutTerminator", [](std::string& d) { d.replace(32, 11, "ABCDEFGHIJK"); }, gen::kCorruption},
        CorruptCase{"FieldListWithoutEndMark", [](std::string& d) { d[32 + 4 * 32] = 'X'; }, gen::kCorruption},
        CorruptCase{"UnknownFieldType", [](std::string& d) { d[32 + 11] = 'Q'; }, gen::kCorruption},
        CorruptCase{"MemoFieldOfWrongWidth", [](std::string& d) { d[32 + 11] = 'M'; }, gen::kCorruption},
        CorruptCase{"NotATable", [](std::string& d) { d = "Dies ist keine Tabelle, nur ein Text.\r\n"; }, gen::kCorruption},
        CorruptCase{"TruncatedHeader", [](std::string& d) { d.resize(40); }, gen::kCorruption},
        CorruptCase{"EmptyFile", [](std::string& d) { d.clear(); }, gen::kCorruption}),
    [](const auto& info) { return std::string(info.param.label); });

// Every header byte damaged in turn: the table opens or is refused, its records read or
// give errors, nothing crashes and nothing is written.
TEST_F(DbTableTest, DamagedHeaderBytesNeverCrashOrWrite) {
  // Every header byte is tried with each of 0x00, 0x7F and 0xFF. The table is opened read-only
  // each time.
  std::string file = makeCustomers();
  fill(file, {{"A", 1}, {"B", 2}});
  const std::string good = readFile(file);
  const size_t hdrLen = le16(good, 8);
  for (size_t pos = 0; pos < hdrLen; ++pos) {
    for (unsigned char bad : {0x00, 0x7F, 0xFF}) {
      // A byte that already has the value is skipped, because that run would test the undamaged
      // file.
      if (static_cast<unsigned char>(good[pos]) == bad) continue;
      std::string d = good;
      d[pos] = static_cast<char>(bad);
      writeFile(file, d);
      // If the open succeeds, every field of every record is read; errors are allowed there. If it
      // is refused, the error must name the file.
      if (DbUseArea(true, "", file, "", true, true)) {
        for (DbGoTop(); !Eof(); DbSkip())
          for (int f = 1; f <= FCount(); ++f) FieldGet(f);
        DbCloseArea();
      } else {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(lastError().fileName, file);
      }
      // Whichever way the attempt went, the file must still be exactly what was written.
      ASSERT_EQ(readFile(file), d) << "byte " << pos;
    }
  }
}

// A count one beyond the records present is what a writer leaves that dies between
// writing the count and the record: the records present are the table.
TEST_F(DbTableTest, CountOneBeyondTheRecordsTrustsTheRecords) {
  std::string file = makeCustomers();
  fill(file, {{"A", 1}, {"B", 2}, {"C", 3}});
  std::string d = readFile(file);
  // The header count is set to 4 while only 3 records of data follow.
  d[4] = 4;
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", true, true));
  EXPECT_EQ(LastRec(), 3u);
  DbGoBottom();
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 1), "C");
  DbCloseArea();
  EXPECT_TRUE(errors.empty());
  // The read-only open reports 3 records but does not repair the count on disk.
  EXPECT_EQ(readFile(file), d);
  // The next append puts its record where the lost one would have been.
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  // A shared append becomes record 4, and afterwards the count and the data agree again.
  ASSERT_TRUE(DbAppend());
  FieldPut("NAME", "D");
  DbCloseArea();
  ASSERT_TRUE(DbUseArea(true, "", file, "", true));
  EXPECT_EQ(LastRec(), 4u);
  DbGoBottom();
  EXPECT_EQ(FieldGet("NAME").str().substr(0, 1), "D");
}

// A missing file and a missing directory have the system's own codes (2 and 3).
TEST_F(DbTableTest, MissingFileHasItsOwnCode) {
  // DELDBE is loaded so the missing-file cases can also run through that engine.
  DbeLoad("DELDBE");
  struct Case {
    const char* engine;
    std::string file;
    int osCode;
  } const cases[] = {{"", path("nothere.dbf"), oscode::kFileNotFound},
                     {"", path("nodir/nothere.dbf"), oscode::kPathNotFound},
                     {"DELDBE", path("nothere.txt"), oscode::kFileNotFound},
                     {"DELDBE", path("nodir/nothere.txt"), oscode::kPathNotFound}};
  // Each missing path must give one error with genCode kNoFile and the matching OS code. The file
  // name must be exactly as it was passed in.
  for (auto& c : cases) {
    errors.clear();
    EXPECT_FALSE(DbUseArea(true, c.engine, c.file, "", true));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(lastError().genCode, gen::kNoFile) << c.file;
    EXPECT_EQ(lastError().osCode, c.osCode) << c.file;
    EXPECT_EQ(lastError().fileName, c.file);
  }
  // Creating into a missing directory is reported as kCreate, with the path-not-found OS code.
  EXPECT_FALSE(DbCreate(path("nodir/new.dbf"), arrayValue({arrayValue({"NAME", "C", 5, 0})})));
  EXPECT_EQ(lastError().genCode, gen::kCreate);
  EXPECT_EQ(lastError().osCode, oscode::kPathNotFound);
}

TEST_F(DbTableTest, RetryAnswerOpensOnceTheFileIsThere) {
  std::string file = path("later.dbf");
  // The handler runs on the first failed open. It creates the file and returns true to ask for a
  // retry, so the open succeeds while its one error stays recorded.
  answer = [&](const ErrorRef&) {
    makeCustomers("later.dbf");
    return Value(true);
  };
  EXPECT_TRUE(DbUseArea(true, "", file, "", true));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Used());
}

TEST_F(DbTableTest, BadStructuresCreateNoFile) {
  struct Case {
    const char* label;
    Value structure;
  };
  // The cases are: two names that differ only in case, an 11-character name, the unknown type X, a
  // width of 0, 3 decimals in a width of 4, an empty field list, and a string instead of an array.
  const Case cases[] = {
      {"duplicate", arrayValue({arrayValue({"A", "C", 5, 0}), arrayValue({"a", "N", 5, 0})})},
      {"long name", arrayValue({arrayValue({"ELEVENCHARS", "C", 5, 0})})},
      {"unknown type", arrayValue({arrayValue({"NOTE", "X", 10, 0})})},
      {"zero width", arrayValue({arrayValue({"A", "C", 0, 0})})},
      {"decimals", arrayValue({arrayValue({"A", "N", 4, 3})})},
      {"no fields", arrayValue({})},
      {"not an array", Value("A,C,10")},
  };
  for (auto& c : cases) {
    errors.clear();
    EXPECT_FALSE(DbCreate(path("bad.dbf"), c.structure)) << c.label;
    EXPECT_EQ(errors.size(), 1u) << c.label;
    EXPECT_FALSE(fs::exists(path("bad.dbf"))) << c.label;
  }
  // Only the last case's code is checked, the one for the string given instead of an array.
  EXPECT_EQ(errors.back()->genCode, gen::kArgument);
}

TEST_F(DbTableTest, ReadOnlyTableRefusesWrites) {
  std::string file = makeCustomers();
  fill(file, {{"A", 1}});
  std::string before = readFile(file);
  // The sixth argument opens the table read-only. FieldPut and DbAppend must both fail with
  // kTableReadOnly, and the file must be unchanged after the close.
  ASSERT_TRUE(DbUseArea(true, "", file, "", false, true));
  FieldPut("NAME", "B");
  EXPECT_EQ(lastGenCode(), gen::kTableReadOnly);
  EXPECT_FALSE(DbAppend());
  EXPECT_EQ(lastGenCode(), gen::kTableReadOnly);
  DbCloseArea();
  EXPECT_EQ(readFile(file), before);
}

// FieldGetInto, which overwrites one value per field, gives what FieldGet gives for every
// field type, blank and odd field contents, also in a table of another code page, and
// reuses the text it holds instead of making a new one for each record.
class DbFieldGetIntoTest : public DbTest, public ::testing::WithParamInterface<CodePageCase> {};

// Record 1 gets a value of every type, record 2 stays blank, and record 3 gets values filling each
// width (20 characters, -9999, -123456.78). Record 4 is appended blank and then patched in the
// file.
TEST_P(DbFieldGetIntoTest, GivesWhatFieldGetGivesAndReusesTheText) {
  const auto& c = GetParam();
  std::string file = path("all.dbf");
  ASSERT_TRUE(DbCreate(file, arrayValue({arrayValue({"NAME", "C", 20, 0}), arrayValue({"COUNT", "N", 5, 0}),
                                         arrayValue({"AMOUNT", "N", 10, 2}), arrayValue({"BORN", "D", 8, 0}),
                                         arrayValue({"ACTIVE", "L", 1, 0})})));
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  DbAppend();
  FieldPut(1, "x");
  FieldPut(2, 3);
  FieldPut(3, -12.5);
  FieldPut(4, Value::date(2460000));
  FieldPut(5, true);
  DbAppend();  // all blank
  DbAppend();
  FieldPut(1, "Zwanzig Zeichen lang");
  FieldPut(2, -9999);
  FieldPut(3, -123456.78);
  FieldPut(4, Value::date(0));
  FieldPut(5, false);
  DbAppend();
  DbCloseArea();
  ASSERT_TRUE(errors.empty()) << errors.front()->description;
  // Record 1 in the table's code page, record 4 as other writers leave fields.
  std::string d = readFile(file);
  d[29] = static_cast<char>(c.ldid);
  // Field offsets follow from the widths 20, 5, 10 and 8: NAME at 1, COUNT at 21, AMOUNT at 26,
  // BORN at 36 and ACTIVE at 44.
  d.replace(rawOffset(d, 1, 1), 20, c.raw + std::string(20 - c.raw.size(), ' '));
  // Record 4 gets a leading plus, a comma as decimal separator, an all-zero date and "y" as a
  // logical value.
  d.replace(rawOffset(d, 4, 21), 5, "   +7");
  d.replace(rawOffset(d, 4, 26), 10, "   1,5    ");
  d.replace(rawOffset(d, 4, 36), 8, "00000000");
  d.replace(rawOffset(d, 4, 44), 1, "y");
  writeFile(file, d);

  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  const int fields = FCount();
  std::vector<Value> row(static_cast<size_t>(fields));
  std::vector<std::vector<Value>> seen;
  // A text longer than any field: kept (same buffer, same capacity) when it is reused,
  // while a new string would be allocated for the field's width.
  row[0] = std::string(100, '-');
  // The buffer address is kept, to show later that FieldGetInto wrote into the same string.
  const char* text = row[0].str().data();
  for (DbGoTop(); !Eof(); DbSkip()) {
    for (int f = 1; f <= fields; ++f) {
      Value& v = row[static_cast<size_t>(f) - 1];
      // FieldGet is read first as the reference, then FieldGetInto fills the reused Value, and the
      // two must match in type, value, width and decimals.
      Value fresh = FieldGet(f);
      ASSERT_TRUE(FieldGetInto(f, v));
      EXPECT_EQ(ValType(v), ValType(fresh)) << "record " << RecNo() << " field " << f;
      EXPECT_TRUE(exactlyEqual(v, fresh)) << "record " << RecNo() << " field " << f;
      EXPECT_EQ(v.number().width, fresh.number().width);
      EXPECT_EQ(v.number().decimals, fresh.number().decimals);
    }
    EXPECT_EQ(row[0].str().data(), text) << "record " << RecNo();
    EXPECT_GE(row[0].str().capacity(), 100u) << "record " << RecNo();
    // Copies of the row are stored, so each entry of seen holds that record's values.
    seen.push_back(row);
  }
  ASSERT_TRUE(errors.empty()) << errors.front()->description;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0][0].str(), cp(c.utf8) + std::string(20 - cp(c.utf8).size(), ' '));
  EXPECT_EQ(seen[0][2].num(), -12.5);
  EXPECT_EQ(seen[0][2].number().width, 10);
  EXPECT_EQ(seen[0][2].number().decimals, 2);
  EXPECT_EQ(seen[0][3].date(), 2460000);
  EXPECT_TRUE(seen[0][4].logical());
  EXPECT_EQ(seen[1][0].str(), std::string(20, ' '));
  EXPECT_EQ(seen[1][1].num(), 0);
  EXPECT_TRUE(seen[1][3].isDate());
  EXPECT_EQ(seen[1][3].date(), 0);
  EXPECT_FALSE(seen[1][4].logical());
  EXPECT_EQ(seen[2][0].str(), "Zwanzig Zeichen lang");
  EXPECT_EQ(seen[2][1].num(), -9999);
  EXPECT_EQ(seen[2][2].num(), -123456.78);
  EXPECT_EQ(seen[2][3].date(), 0);
  // "   +7" reads as 7, "1,5" as 1.5, "00000000" as date 0, and "y" as true.
  EXPECT_EQ(seen[3][1].num(), 7);
  EXPECT_EQ(seen[3][2].num(), 1.5);
  EXPECT_EQ(seen[3][3].date(), 0);
  EXPECT_TRUE(seen[3][4].logical());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DbFieldGetIntoTest,
    ::testing::Values(CodePageCase{"cp850", 0x02, nullptr, "M\x81ller \xE1", "Müller ß"},
                      CodePageCase{"cp1252", 0x57, nullptr, "M\xFCller \xDF", "Müller ß"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DbTableTest, FieldGetIntoReportsBadPositionsAndBadFields) {
  Value v = "old";
  // With no table open, FieldGetInto returns false with kNoTable and sets the target to nil.
  EXPECT_FALSE(FieldGetInto(1, v));
  EXPECT_EQ(lastGenCode(), gen::kNoTable);
  EXPECT_TRUE(v.isNil());

  std::string file = makeCustomers();
  fill(file, {{"Gut", 1}, {"Kaputt", 2}});
  std::string d = readFile(file);
  d.replace(rawOffset(d, 2, 21), 10, "   1x.5   ");
  writeFile(file, d);
  ASSERT_TRUE(DbUseArea(true, "", file, "", false));
  // Positions 0, -1 and 5 lie outside the four fields, so each one fails with kNoField and leaves
  // nil behind.
  for (int pos : {0, -1, 5}) {
    errors.clear();
    v = "old";
    EXPECT_FALSE(FieldGetInto(pos, v)) << pos;
    EXPECT_EQ(lastGenCode(), gen::kNoField) << pos;
    EXPECT_TRUE(v.isNil()) << pos;
  }
  // A fraction names no field (it is not cut to a position).
  errors.clear();
  EXPECT_TRUE(FieldGet(1.5).isNil());
  EXPECT_EQ(lastGenCode(), gen::kNoField);

  DbSkip();
  errors.clear();
  // v starts as a number, so finding nil afterwards shows the failed read cleared it. The
  // following read of field 1 shows the record can still be used.
  v = Value::number(1, 10, 2);
  EXPECT_FALSE(FieldGetInto(2, v));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(lastError().genCode, gen::kCorruption);
  EXPECT_NE(lastError().description.find("AMOUNT"), std::string::npos);
  EXPECT_TRUE(v.isNil());
  EXPECT_TRUE(FieldGetInto(1, v));
  EXPECT_EQ(v.str().substr(0, 6), "Kaputt");
}

}  // namespace
}  // namespace xb::test
