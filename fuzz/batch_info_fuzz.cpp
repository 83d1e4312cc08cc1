// The batch info reader on arbitrary bytes (a downloaded batch info is outside input): never a crash, a batch
// info that decodes is consistent and reads back the same, and the batch arithmetic stays within its names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/resources/QAssetsBatchInfo.h"
#include "platform/assets/BatchInfo.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto decoded = platform::BatchInfoData::Decode(text, &error);
    if (!decoded) {
        Check(!error.empty());
        return 0;
    }
    Check(!decoded->indexList.empty() && decoded->indexList.front() == 0);
    Check(decoded->indexList.back() == static_cast<int>(decoded->bundleNameList.size()));
    auto again = platform::BatchInfoData::Decode(decoded->Encode());
    Check(again && again->indexList == decoded->indexList &&
          again->bundleNameList == decoded->bundleNameList);

    auto info = std::make_shared<qelto::QAssetsBatchInfo>(*decoded);
    for (int index : {-3, -2, -1, 0, 1, 2, 1000, 2147483647, -2147483647 - 1}) {
        Check(info->CacheStateNames(index).size() <= info->bundleNameList.size());
        Check(info->LaunchLoaderNames(index).size() <= info->bundleNameList.size());
        Check(info->BackgroundNames(index).size() <= info->bundleNameList.size());
    }
    return 0;
}
