// The content build's guide-sheet check: a row that a first launch retires unseen because its GuideComplete
// names a row further down is reported, and only that.
#include "game/progression/GuideFirstLaunch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/sheets/Sheets.h"
#include "tests/support/TestFiles.h"
#include "tools/pipeline/QSheetBuild.h"

namespace archery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Row fills these sixteen columns by position, so a change in their order or number has to be made
// in both places.
const std::string kHeader =
    "key,triggerConditions,triggerParams,completeConditions,completeParams,archiveConditions,archiveParams,"
    "clickMask,mask,targetType,targetParams,tipType,side,offset,content,angle\n";

// A guide row with these archive conditions and parameters ("2|2" and "1001|1002").
std::string Row(int key, const std::string& archive, const std::string& params) {
    // Only the key and the two archive columns vary. The other thirteen values are fixed, so a
    // difference between two cases comes from the archive conditions, their parameters or the row
    // order.
    return std::to_string(key) + ",2,1,2,-1," + archive + "," + params + ",0,1,1,a|a,3,1,0|0,280001,0\n";
}

// Builds the rows as a Guide sheet and returns the build's warnings. The build must still succeed,
// so a reported row is a warning and not an error. `sheet` changes only the name given to the
// build; the columns are still read by the Guide prototype.
std::vector<std::string> Warnings(const std::string& rows, const char* sheet = "Guide") {
    qelto::QSheetBuildReport report;
    std::string bytes;
    auto prototype = NewGameSheet("Guide");
    EXPECT_TRUE(qelto::BuildSheetAsset(*prototype, "", kHeader + rows, "Guide.csv", bytes, report, sheet,
                                       CheckGameSheetRows))
        << (report.errors.empty() ? "" : report.errors.front());
    return report.warnings;
}

TEST(GuideFirstLaunchTest, ARowRetiredByALaterRowIsReported) {
    struct Case {
        const char* name;
        std::string rows;
        std::vector<std::string> warnings;
    };
    const std::string laterWarning =
        "Guide.csv: guide row 1001 retires with row 1002, which comes after it: a first launch retires it "
        "unseen";
    // Row order decides the result. In the last case 1001 names 1009, which has no row, so it is
    // retired without a warning. Row 1002 then finds 1001 already retired and goes on to 1003, a
    // later row, so 1002 alone is reported.
    const std::vector<Case> cases = {
        {"names a later row", Row(1001, "2", "1002") + Row(1002, "2", "1002"), {laterWarning}},
        {"names itself", Row(1001, "2", "1001") + Row(1002, "2", "1002"), {}},
        {"names an earlier row", Row(1001, "2", "1001") + Row(1002, "2", "1001"), {}},
        {"names no row", Row(1001, "2", "1009"), {}},
        {"a later row, then itself", Row(1001, "2|2", "1002|1001") + Row(1002, "2", "1002"), {}},
        {"a later row, then a kind the walk stops at",
         Row(1001, "2|1", "1002|-1") + Row(1002, "2", "1002"),
         {}},
        {"an earlier row retired unseen, then a later one",
         Row(1001, "2", "1009") + Row(1002, "2|2", "1001|1003") + Row(1003, "2", "1003"),
         {"Guide.csv: guide row 1002 retires with row 1003, which comes after it: a first launch retires it "
          "unseen"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Warnings(c.rows), c.warnings) << c.name;
}

TEST(GuideFirstLaunchTest, OtherSheetsAndTheShippedGuidePass) {
    // The same two rows give a warning in the first case above; under the name Text they must give
    // none.
    EXPECT_THAT(Warnings(Row(1001, "2", "1002") + Row(1002, "2", "1002"), "Text"), IsEmpty());
    const std::string shipped = testing_support::ReadAll(ARCHERY_SOURCE_DIR "/content/sheets/Guide.csv");
    // The shipped file's own header line is cut off because Warnings puts kHeader in front of the
    // rows.
    EXPECT_THAT(Warnings(shipped.substr(shipped.find('\n') + 1)), IsEmpty());
}

}  // namespace
}  // namespace archery
