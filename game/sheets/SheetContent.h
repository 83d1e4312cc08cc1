#pragma once
// The content build's data-sheet builder for the game: every CSV of content/sheets/ becomes one data-sheet
// bundle of the game's bundle folder (see framework/data/QSheetBuild.h for names and rules).
#include "framework/data/QSheetBuild.h"

namespace archery {

inline constexpr const char* kSheetBundleFolder = "uiproject";

platform::ContentBuilder GameSheetContentBuilder();

}  // namespace archery
