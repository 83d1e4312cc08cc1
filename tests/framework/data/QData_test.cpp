/*
 * Exercises QDataDict, a list of keyed records with lookups by key, and QData, a record that finds
 * its configuration row through the sheet registry. Records go in through AddData or
 * platform::ReadFields and come out as shared pointers or as JSON, so the tests can compare
 * identity as well as content. The row tests fill QSheetRegistry first, because row() looks there
 * until it has found a row.
 */
#include "framework/data/QData.h"

#include <gtest/gtest.h>

#include "tests/framework/data/SheetTestTypes.h"

namespace {

using platform::LogLevel;
using qelto::QSheetRegistry;
using sheet_test::FruitRow;
using sheet_test::Fruits;
using sheet_test::FruitSheet;

using FruitDataBase = qelto::QData<FruitRow, FruitSheet>;

// A level-like record: fields of its own after "_key".
class FruitData : public FruitDataBase {
    QTYPE(FruitData, FruitDataBase)
public:
    FruitData() = default;
    explicit FruitData(int key) : FruitDataBase(key) {}
    int playTimes = 0;
    bool isReward = false;
    bool unlockClue = false;
    void VisitFields(platform::FieldVisitor& v) override {
        // The base goes first so that "_key" leads each written object; the exact JSON texts below
        // depend on this order.
        FruitDataBase::VisitFields(v);
        v("playTimes", playTimes);
        v("isReward", isReward);
        v("unlockClue", unlockClue);
    }
};

class FruitDataDict : public qelto::QDataDict<FruitRow, FruitSheet, FruitData> {};

// Makes a new object on each call, so two calls with the same key give two distinct records, which
// the identity checks rely on.
std::shared_ptr<FruitData> Data(int key, int playTimes = 0) {
    auto d = std::make_shared<FruitData>(key);
    d->playTimes = playTimes;
    return d;
}

std::string Dump(FruitDataDict& dict) {
    return platform::DumpJson(platform::WriteFields(dict));
}

class QDataTest : public sheet_test::SheetFixture {};

TEST_F(QDataTest, RecordsAreHeldByObjectSoTheSameKeyMayHoldSeveral) {
    FruitDataDict dict;
    auto first = Data(7, 1), second = Data(7, 2), other = Data(3);

    EXPECT_TRUE(dict.AddData(first));
    EXPECT_TRUE(dict.AddData(first)) << "adding a held record again succeeds";
    EXPECT_EQ(dict.GetDatas().size(), 1u) << "and changes nothing";
    EXPECT_TRUE(dict.AddData(other));
    EXPECT_TRUE(dict.AddData(second));

    // With two records under key 7, the single lookup returns the one added first.
    EXPECT_EQ(dict.GetData(7), first);
    EXPECT_EQ(dict.GetDatas(7), (FruitDataDict::DataList{first, second}));
    EXPECT_EQ(dict.GetDatas(), (FruitDataDict::DataList{first, other, second}));
    // Keys come out distinct and ascending, although 7 was added before 3 and twice.
    EXPECT_EQ(dict.GetKeys(), (std::vector<int>{3, 7}));
    EXPECT_TRUE(dict.HasData(second));
    EXPECT_FALSE(dict.HasData(Data(7))) << "an equal record that is not held";

    // Removal goes by object too: taking out the first record leaves the second as the answer for
    // key 7, and the key vanishes only with its last record.
    EXPECT_TRUE(dict.DelData(first));
    EXPECT_FALSE(dict.DelData(first)) << "no longer held";
    EXPECT_EQ(dict.GetData(7), second);
    EXPECT_TRUE(dict.DelData(second));
    EXPECT_FALSE(dict.HasData(7));
    EXPECT_EQ(dict.GetKeys(), (std::vector<int>{3}));
    EXPECT_EQ(dict.GetData(7), nullptr);
    EXPECT_TRUE(dict.GetDatas(7).empty());

    // Null is refused everywhere, silently.
    EXPECT_FALSE(dict.AddData(nullptr));
    EXPECT_FALSE(dict.DelData(nullptr));
    EXPECT_FALSE(dict.HasData(nullptr));
    EXPECT_FALSE(dict.DelData(Data(99)));
    EXPECT_TRUE(log().Entries().empty()) << Lines();
}

TEST_F(QDataTest, ResultsAreFreshCopiesOfTheHeldRecords) {
    FruitDataDict dict;
    auto a = Data(1), b = Data(2);
    dict.AddData(a);
    dict.AddData(b);

    // Each result is changed by the caller and the collection is asked again: sizes 2 and 1 and
    // the absence of key 42 show that the containers are separate.
    auto all = dict.GetDatas();
    all.clear();
    auto ones = dict.GetDatas(1);
    ones.push_back(b);
    auto keys = dict.GetKeys();
    keys.push_back(42);
    EXPECT_EQ(dict.GetDatas().size(), 2u);
    EXPECT_EQ(dict.GetDatas(1).size(), 1u);
    EXPECT_FALSE(dict.HasData(42));
    // The records in them are the held ones.
    dict.GetDatas(2).front()->playTimes = 5;
    EXPECT_EQ(b->playTimes, 5);
}

TEST_F(QDataTest, JsonShapeIsTheRecordListWithKeyFirst) {
    FruitDataDict empty;
    EXPECT_EQ(Dump(empty), R"({"_dataList":[]})");

    FruitDataDict levels;
    auto level = Data(3, 2);
    level->isReward = true;
    levels.AddData(level);
    levels.GetKeys();  // an index exists: it is never written
    EXPECT_EQ(Dump(levels), R"({"_dataList":[{"_key":3,"playTimes":2,"isReward":true,"unlockClue":false}]})");
}

TEST_F(QDataTest, ReadingKeepsEveryElementAndRepeatedKeys) {
    FruitDataDict dict;
    // The unknown member of the third element is ignored and does not fail the read.
    ASSERT_TRUE(platform::ReadFields(
        dict, *platform::ParseJson(
                  R"({"_dataList":[{"_key":4,"playTimes":1},{"_key":4},{"_key":9,"unknown":1}]})")));
    EXPECT_EQ(dict.GetKeys(), (std::vector<int>{4, 9}));
    auto fours = dict.GetDatas(4);
    ASSERT_EQ(fours.size(), 2u);
    EXPECT_NE(fours[0], fours[1]);
    EXPECT_EQ(fours[0]->playTimes, 1);
    EXPECT_EQ(fours[1]->playTimes, 0) << "a missing member keeps the default";
    EXPECT_EQ(Dump(dict), R"({"_dataList":[{"_key":4,"playTimes":1,"isReward":false,"unlockClue":false},)"
                          R"({"_key":4,"playTimes":0,"isReward":false,"unlockClue":false},)"
                          R"({"_key":9,"playTimes":0,"isReward":false,"unlockClue":false}]})");
}

TEST_F(QDataTest, ABadElementCostsOnlyItselfAndIsReported) {
    FruitDataDict dict;
    std::string error;
    EXPECT_FALSE(platform::ReadFields(
        dict,
        *platform::ParseJson(
            R"({"_dataList":[{"_key":1,"playTimes":"many"},7,null,{"_key":2,"playTimes":3}]})"),
        &error));
    // Errors name an element by its position: 7 and null at positions 1 and 2 are dropped, while
    // position 0 fails in one field alone, so two of the four elements remain.
    EXPECT_NE(error.find("[0]"), std::string::npos) << error;
    EXPECT_NE(error.find("[1] not an object"), std::string::npos) << error;
    EXPECT_NE(error.find("[2] not an object"), std::string::npos) << error;
    ASSERT_EQ(dict.GetDatas().size(), 2u);
    EXPECT_EQ(dict.GetData(1)->playTimes, 0) << "the bad field keeps its default, the record stays";
    EXPECT_EQ(dict.GetData(2)->playTimes, 3);

    EXPECT_FALSE(platform::ReadFields(dict, *platform::ParseJson(R"({"_dataList":{"_key":1}})"), &error));
    EXPECT_EQ(dict.GetDatas().size(), 2u) << "a list that is no list changes nothing";
}

TEST_F(QDataTest, ReadingIntoAnIndexedCollectionRebuildsTheIndex) {
    FruitDataDict dict;
    dict.AddData(Data(1));
    // Looking up a key before the read gives an index of the old records the chance to exist; if
    // it survived, key 1 would still be found and key 5 would not.
    ASSERT_TRUE(dict.HasData(1));
    ASSERT_TRUE(platform::ReadFields(dict, *platform::ParseJson(R"({"_dataList":[{"_key":5}]})")));
    // Reading replaces the old records rather than adding to them, so key 1 must be gone.
    EXPECT_FALSE(dict.HasData(1));
    EXPECT_TRUE(dict.HasData(5));
    EXPECT_EQ(dict.GetData(5), dict.GetDatas().front());
}

TEST_F(QDataTest, RowComesFromTheDefaultSheetAndAMissIsAskedAgain) {
    FruitData record(2);
    qelto::Q::logEnable = true;
    EXPECT_EQ(record.row(), nullptr) << "no sheet at all";
    EXPECT_TRUE(log().Contains(LogLevel::Error, "无法获取数据表 sheet_test::FruitSheet")) << Lines();

    auto sheet = Fruits("dataoff", {{1, "apple"}});
    ASSERT_TRUE(QSheetRegistry::Register(sheet));
    log().Clear();
    EXPECT_EQ(record.row(), nullptr) << "no row of that key";
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "配置表sheet_test::FruitSheet 无法找到配置行 2"))
        << Lines();
    // A failed lookup must leave nothing cached, or the row added next would stay hidden from this
    // record.
    EXPECT_EQ(record.row(), nullptr);

    // The sheet gains the row: the next use finds it, and keeps it.
    sheet->SetRows({{1, "apple"}, {2, "pear"}});
    auto row = record.row();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, "pear");
    // With the registry empty a fresh lookup would fail, so getting the same pointer shows that
    // the row came from the record itself.
    QSheetRegistry::Clear();
    EXPECT_EQ(record.row(), row) << "a found row is cached for the record's life";
}

TEST_F(QDataTest, RowIgnoresTheVariantAndReadsTheFirstRegisteredSheet) {
    // Both sheets hold key 4 with different names, so the name tells which one was read;
    // registration order decides, and "off" was registered first.
    ASSERT_TRUE(QSheetRegistry::Register(Fruits("dataoff_choose5", {{4, "off"}})));
    ASSERT_TRUE(QSheetRegistry::Register(Fruits("dataon_choose5", {{4, "on"}})));
    FruitData record(4);
    ASSERT_NE(record.row(), nullptr);
    EXPECT_EQ(record.row()->name, "off");
}

}  // namespace
