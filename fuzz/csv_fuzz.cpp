// The CSV reader and the sheet builder on arbitrary sources: never a crash, and whatever builds reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/data/QCsvReader.h"
#include "game/sheets/Sheets.h"
#include "tools/pipeline/QSheetBuild.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The guide sheet has a column of nearly every kind.
const char* kGuideHeader =
    "key,triggerConditions,triggerParams,completeConditions,completeParams,archiveConditions,archiveParams,"
    "clickMask,mask,targetType,targetParams,tipType,side,offset,content,angle\n";

void Build(const std::string& csv) {
    static const archery::GuideSheetData prototype;
    std::string bytes;
    qelto::QSheetBuildReport report;
    bool built = qelto::BuildSheetAsset(prototype, "fuzz", csv, "fuzz.csv", bytes, report);
    Check(built == report.errors.empty());
    if (!built) return;
    std::string error;
    auto sheet = qelto::ReadSheetAsset(bytes, &error);
    Check(sheet != nullptr);
    Check(sheet->RowCount() == report.rowCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<qelto::QCsvRecord> records;
    std::string error;
    if (qelto::ReadCsv(text, records, &error)) {
        for (const auto& r : records) {
            for (const auto& cell : r.cells) Check(qelto::IsValidUtf8(cell));
        }
    } else {
        Check(error.rfind("line ", 0) == 0);
    }
    // As a whole source (its own header) and as rows under the guide sheet's header.
    Build(text);
    Build(kGuideHeader + text);
    return 0;
}
