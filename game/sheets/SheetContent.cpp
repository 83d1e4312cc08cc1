/*
 * Joins the sheet factory and the bundle folder into one content builder.
 */
#include "game/sheets/SheetContent.h"

#include "game/sheets/Sheets.h"

namespace archery {

platform::ContentBuilder GameSheetContentBuilder() {
    return qelto::SheetContentBuilder(NewGameSheet, kSheetBundleFolder);
}

}  // namespace archery
