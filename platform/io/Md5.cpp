#include "platform/io/Md5.h"

#include <openssl/evp.h>

namespace platform {

namespace {

// Fetched once: EVP_md5() is looked up in the provider store on every use, which takes a shared lock that
// threads hashing at the same time (the bundle cache's workers and the main thread) all contend for.
const EVP_MD* Md5Method() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

}  // namespace

Hash128 Md5(std::string_view bytes) {
    Hash128 out{};
    unsigned int len = 0;
    const EVP_MD* md = Md5Method();
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, md ? md : EVP_md5(), nullptr);
    return out;
}

std::string HexString(const Hash128& hash, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    s.reserve(32);
    for (auto b : hash) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

bool ParseHash128(std::string_view hex, Hash128& out) {
    if (hex.size() != 32) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < 16; ++i) {
        int hi = val(hex[2 * i]), lo = val(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace platform
