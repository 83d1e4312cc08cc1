// Hands the text sheet to the language-text lookup of QTools: rows of the first sheet holding a TextRowBase
// row class, found the way Q.RowData / Q.RowDataByIndex find them (with their errors when logging is on).
#include "framework/core/QTools.h"
#include "framework/data/QSheetRegistry.h"

namespace qelto {

void QSheetRegistry::InstallTextSource() {
    // QTools only reads the rows it is given; its seam predates read-only rows, hence the const cast.
    QTools::SetTextRowSource({
        [](int key) -> std::shared_ptr<platform::Record> {
            return std::const_pointer_cast<TextRowBase>(RowData<TextRowBase>(key));
        },
        [](int index) -> std::shared_ptr<platform::Record> {
            return std::const_pointer_cast<TextRowBase>(RowDataByIndex<TextRowBase>(index));
        },
    });
}

namespace {
[[maybe_unused]] const bool kInstalled = [] {
    QSheetRegistry::InstallTextSource();
    return true;
}();
}  // namespace

}  // namespace qelto
