#pragma once
// A strict CSV reader for sheet sources: UTF-8 text, comma-separated cells, records ending in LF, CRLF or CR.
// A cell may be quoted ("..."), with "" standing for one quote; a quoted cell may span lines. A leading UTF-8
// byte-order mark is skipped and blank lines are ignored. Anything else (a stray quote, text after a closing
// quote, an unclosed quote, bytes that are not UTF-8) is an error naming the line.
#include <string>
#include <string_view>
#include <vector>

namespace qelto {

struct QCsvRecord {
    int line = 0;  // 1-based line the record starts on
    std::vector<std::string> cells;
};

// False with "line N: ..." in `error` on malformed text; `records` then holds what was read before the fault.
bool ReadCsv(std::string_view text, std::vector<QCsvRecord>& records, std::string* error = nullptr);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace qelto
