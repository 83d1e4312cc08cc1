/*
 * Splits CSV text into records in one forward pass over a single index, which the line-break
 * lambda and both cell branches advance. Cells are copied one UTF-8 sequence at a time, so a
 * malformed byte is caught where it stands and reported with its line. A record is built locally
 * and handed to the caller only when its line is complete, so a fault keeps the earlier records
 * and drops the one in progress.
 */
#include "framework/data/QCsvReader.h"

#include <cstdint>

namespace qelto {

namespace {

// Length of the UTF-8 sequence at `at`, 0 when it is not well formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    // Where char is signed, a byte such as 0xE4 would be negative and pass the ASCII test below,
    // so bytes are compared as unsigned.
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t b0 = byte(at);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t min = 0, cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length. C0 80 decodes to 0, which is
        // below 0x80, and is refused as overlong.
        length = 2, min = 0x80, cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool ReadCsv(std::string_view text, std::vector<QCsvRecord>& records, std::string* error) {
    records.clear();
    auto fail = [&](int line, const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    // Left in place, the mark would become part of the first cell, and a quote right after it
    // would count as a quote inside an unquoted cell.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    int line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Consumes one line break at i (LF, CRLF or CR); false when there is none.
    auto lineBreak = [&]() {
        if (i < n && text[i] == '\r') {
            ++i;
            if (i < n && text[i] == '\n') ++i;
            ++line;
            return true;
        }
        if (i < n && text[i] == '\n') {
            ++i;
            ++line;
            return true;
        }
        return false;
    };

    while (i < n) {
        QCsvRecord record;
        record.line = line;
        bool blank = true;  // nothing but one empty, unquoted cell so far
        while (true) {
            std::string cell;
            if (i < n && text[i] == '"') {
                blank = false;
                // Line breaks in the cell advance the counter, so the opening line is kept for the
                // unclosed-quote error.
                int opened = line;
                ++i;
                bool closed = false;
                while (i < n) {
                    char c = text[i];
                    if (c == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == '\r' || c == '\n') {
                        // Line breaks inside a quoted cell are kept as LF.
                        lineBreak();
                        cell += '\n';
                        continue;
                    }
                    std::size_t len = Utf8SequenceLength(text, i);
                    if (len == 0) return fail(line, "the text is not UTF-8");
                    cell.append(text.substr(i, len));
                    i += len;
                }
                if (!closed) return fail(opened, "a quoted cell is not closed");
                // Only a comma, a line break or the end of the text may follow; the code after the
                // branches relies on this.
                if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    return fail(line, "text after the closing quote of a cell");
                }
            } else {
                while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"')
                        return fail(line, "a quote inside an unquoted cell (quote the whole cell)");
                    std::size_t len = Utf8SequenceLength(text, i);
                    if (len == 0) return fail(line, "the text is not UTF-8");
                    cell.append(text.substr(i, len));
                    i += len;
                }
                if (!cell.empty()) blank = false;
            }
            record.cells.push_back(std::move(cell));
            if (i < n && text[i] == ',') {
                // A comma always promises another cell, even at the end of the text: "a," gives
                // "a" and an empty cell, and a lone "," gives two empty cells.
                blank = false;
                ++i;
                continue;
            }
            lineBreak();
            break;
        }
        // A line holding just "" is kept as one empty cell, because the quote cleared the flag.
        if (!blank) records.push_back(std::move(record));
    }
    return true;
}

}  // namespace qelto
