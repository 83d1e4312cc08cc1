#pragma once
// A bundle folder's batch info: the folder's bundle names ordered by asset batch, with cumulative counts
// (indexList[i] is the number of leading names that batches 0 to i-1 cover). The main asset "AssetBatchInfo"
// of the folder's bundle "assets/qbundles/assetbatchinfo.asset"; its wire form is platform::BatchInfoData.
//
// The batch arithmetic: batch k and every earlier batch are the first indexList[k+1] names. Its three users
// bound it differently, each with its own accessor below.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetLoad.h"
#include "platform/assets/BatchInfo.h"

namespace qelto {

class QAssetsBatchInfo : public platform::Asset {
    QTYPE(QAssetsBatchInfo, platform::Asset)
public:
    QAssetsBatchInfo() = default;
    explicit QAssetsBatchInfo(platform::BatchInfoData data)
        : indexList(std::move(data.indexList)), bundleNameList(std::move(data.bundleNameList)) {}

    std::vector<int> indexList;
    std::vector<std::string> bundleNameList;

    // The first n names (n clamped to 0..count).
    std::vector<std::string> FirstNames(int n) const;
    // The caching state, for requested index k: every name when k is negative or k >= indexList count - 1,
    // else the first indexList[k+1].
    std::vector<std::string> CacheStateNames(int k) const;
    // The launch loader, for the requested index r: j = r + 1; the first indexList[j] when j is a position of
    // indexList, else every name.
    std::vector<std::string> LaunchLoaderNames(int r) const;
    // The background caching, for the valid index b: j = b + 2; as the launch loader.
    std::vector<std::string> BackgroundNames(int b) const;

    // Makes batch info entries of bundle archives load as this type (done once at start-up).
    static void RegisterDecoder();

protected:
    void OnRelease() override {
        indexList.clear();
        bundleNameList.clear();
    }

private:
    std::vector<std::string> NamesAtPosition(long long j) const;
};

}  // namespace qelto
