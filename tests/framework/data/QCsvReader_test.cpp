/*
 * Checks how ReadCsv splits text into records and how it words its failures. The tests pass
 * literal text and compare the cells through a helper that leaves line numbers out, then check
 * those numbers on their own. Cells stay strings throughout, and the header line is a record like
 * the others.
 */
#include "framework/data/QCsvReader.h"

#include <gtest/gtest.h>

namespace {

using qelto::QCsvRecord;
using qelto::ReadCsv;

// Strips each record down to its cells, so one EXPECT_EQ can compare a whole table with a literal.
std::vector<std::vector<std::string>> Cells(const std::vector<QCsvRecord>& records) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : records) out.push_back(r.cells);
    return out;
}

TEST(QCsvReader, ReadsQuotedCellsLineBreaksAndEmptyCells) {
    std::vector<QCsvRecord> records;
    std::string error;
    // BOM, CRLF, a quoted cell with a comma, an escaped quote and a line break, empty cells, a blank line,
    // no final line break.
    std::string text =
        "\xEF\xBB\xBFkey,name,chinese\r\n"
        "1,\"a, b\",\"say \"\"hi\"\"\"\r\n"
        "\r\n"
        "2,\"two\nlines\",\n"
        ",,\n"
        "3,文字,last";
    ASSERT_TRUE(ReadCsv(text, records, &error)) << error;
    EXPECT_EQ(Cells(records), (std::vector<std::vector<std::string>>{
                                  {"key", "name", "chinese"},
                                  {"1", "a, b", "say \"hi\""},
                                  {"2", "two\nlines", ""},
                                  {"", "", ""},
                                  {"3", "文字", "last"},
                              }));
    // Records know the line they start on, quoted line breaks counted.
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].line, 4);
    EXPECT_EQ(records[3].line, 6);
    EXPECT_EQ(records[4].line, 7);
}

TEST(QCsvReader, LoneCarriageReturnsEndRecordsToo) {
    std::vector<QCsvRecord> records;
    ASSERT_TRUE(ReadCsv("a,b\rc,d\r", records));
    // The final carriage return ends the second record and opens no empty third one.
    EXPECT_EQ(Cells(records), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(records[1].line, 2);
}

TEST(QCsvReader, MalformedTextNamesTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"a,b\n1,\"open\n2,3\n", "line 2: a quoted cell is not closed"},
        {"a,b\n1,\"x\"y\n", "line 2: text after the closing quote"},
        {"a,b\n\n1,x\"y\n", "line 3: a quote inside an unquoted cell"},
        {"a,b\n1,\xff\n", "line 2: the text is not UTF-8"},
        {"a,b\n1,\"\xC0\xAF\"\n", "line 2: the text is not UTF-8"},  // overlong '/'
        {"a\n\xED\xA0\x80\n", "line 2: the text is not UTF-8"},      // a surrogate
        {"a\n\xE6\x96\n", "line 2: the text is not UTF-8"},          // cut short
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::vector<QCsvRecord> records;
        std::string error;
        EXPECT_FALSE(ReadCsv(text, records, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(QCsvReader, EmptyTextHasNoRecords) {
    std::vector<QCsvRecord> records;
    EXPECT_TRUE(ReadCsv("", records));
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(ReadCsv("\n\r\n\n", records));
    EXPECT_TRUE(records.empty());
}

}  // namespace
