/*
 * Checks how insulation series, sizing methods and balancing methods are kept in the local
 * settings file, as record classes ISS, PSM and BMD. Builders create filled values, the add
 * functions store them, and the fixture's list helpers read them back through a filter for
 * comparison. Round trips alone would miss an error made alike in both directions, so other tests
 * open the record itself and check field ids, types and bytes. The rest covers edge cases: emptied
 * lists, narrowed numbers, absent ids, missing files and definitions that lack a class or field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "MepTabulaUtil.h"
#include "RecordTestFixture.h"

namespace {

using namespace duvo;

// The sizes include a negative value and 32767, the largest signed 16-bit number, to exercise the
// stored width. The nonzero second values of the circular sizes, 7 and 9, are not stored, so a
// full comparison must expect 0 there.
DataSetInsulationSerie Insulation(const std::wstring& code, DuvoInsulationSerieType type, MEPDisciplineId discipline) {
    DataSetInsulationSerie serie;
    serie.SetCode(code);
    // Text outside ASCII makes a lossy text conversion visible in the round trip.
    serie.SetDescription(code + L" 保温");
    serie.SetThermalConductivity(0.035f);
    serie.SetInsulationType(type);
    serie.SetDisciplineType(discipline);
    serie.AddCircularSize({15, 7, 40});
    serie.AddCircularSize({-25, 9, 32767});
    serie.AddRectSize({100, -200, 30});
    return serie;
}

// Fills a method with two dimension rows, one of them with negative numbers, so sign and row order
// are both covered by ExpectSame.
DataSetSizingMethod Sizing(const std::wstring& code, DuvoSizingMethodType type) {
    DataSetSizingMethod method;
    method.SetCode(code);
    method.SetDesc(L"比摩阻法");
    method.SetKeepConnectTerminalSize(true);
    method.SetUseStaticRegain(true);
    method.SetMinWPerHRatio(0.25f);
    method.SetMethodType(type);
    method.AddDimensionMethod({3, 1.5f, 2.5f});
    method.AddDimensionMethod({-1, -0.5f, 1e6f});
    return method;
}

// Uses a different number for each bound and limit, so a mix-up between min and max, or between
// the first and second pair, shows in the comparison.
DataSetBalancingMethod Balancing(const std::wstring& name, MEPDisciplineId discipline) {
    DataSetBalancingMethod method;
    method.SetName(name);
    method.SetDesc(L"近端报警");
    method.SetDev1Min(1500.0f);
    method.SetDev1Max(8000.5f);
    method.SetDev2Min(1200.0f);
    method.SetDev2Max(9000.0f);
    method.SetThrottlingLimit1Min(10);
    method.SetThrottlingLimit1Max(90);
    method.SetThrottlingLimit2Min(-5);
    method.SetThrottlingLimit2Max(95);
    method.SetIsWarningNearRoot(true);
    method.setDisciplineType(discipline);
    return method;
}

// The id is compared too, so a value must return under the identity it was stored with. The size
// lists are compared whole, including their order.
void ExpectSame(const DataSetInsulationSerie& got, const DataSetInsulationSerie& want) {
    EXPECT_EQ(got.GetId(), want.GetId());
    EXPECT_EQ(got.GetCode(), want.GetCode());
    EXPECT_EQ(got.GetDescription(), want.GetDescription());
    EXPECT_FLOAT_EQ(got.GetThermalConductivity(), want.GetThermalConductivity());
    EXPECT_EQ(got.GetInsulationType(), want.GetInsulationType());
    EXPECT_EQ(got.GetDisciplineId(), want.GetDisciplineId());
    EXPECT_EQ(got.GetCircularMaxSizes(), want.GetCircularMaxSizes());
    EXPECT_EQ(got.GetRectMaxSizes(), want.GetRectMaxSizes());
}

// Uses non-fatal checks, so one differing field does not hide the others. The ratio is compared
// with gtest's float tolerance, the dimension rows with their own equality.
void ExpectSame(const DataSetSizingMethod& got, const DataSetSizingMethod& want) {
    EXPECT_EQ(got.GetId(), want.GetId());
    EXPECT_EQ(got.GetCode(), want.GetCode());
    EXPECT_EQ(got.GetDesc(), want.GetDesc());
    EXPECT_EQ(got.GetKeepConnectTerminalSize(), want.GetKeepConnectTerminalSize());
    EXPECT_EQ(got.GetUseStaticRegain(), want.GetUseStaticRegain());
    EXPECT_FLOAT_EQ(got.GetMinWPerHRatio(), want.GetMinWPerHRatio());
    EXPECT_EQ(got.GetMethodType(), want.GetMethodType());
    EXPECT_EQ(got.GetDimensionMethods(), want.GetDimensionMethods());
}

// The setters and getters differ in name: what SetDev1Min stored is read with GetDev1DpMin.
void ExpectSame(const DataSetBalancingMethod& got, const DataSetBalancingMethod& want) {
    EXPECT_EQ(got.GetId(), want.GetId());
    EXPECT_EQ(got.GetName(), want.GetName());
    EXPECT_EQ(got.GetDesc(), want.GetDesc());
    EXPECT_FLOAT_EQ(got.GetDev1DpMin(), want.GetDev1DpMin());
    EXPECT_FLOAT_EQ(got.GetDev1DpMax(), want.GetDev1DpMax());
    EXPECT_FLOAT_EQ(got.GetDev2DpMin(), want.GetDev2DpMin());
    EXPECT_FLOAT_EQ(got.GetDev2DpMax(), want.GetDev2DpMax());
    EXPECT_EQ(got.GetThrottlingLimit1Min(), want.GetThrottlingLimit1Min());
    EXPECT_EQ(got.GetThrottlingLimit1Max(), want.GetThrottlingLimit1Max());
    EXPECT_EQ(got.GetThrottlingLimit2Min(), want.GetThrottlingLimit2Min());
    EXPECT_EQ(got.GetThrottlingLimit2Max(), want.GetThrottlingLimit2Max());
    EXPECT_EQ(got.GetIsWarningNearRoot(), want.GetIsWarningNearRoot());
    EXPECT_EQ(got.disciplineId(), want.disciplineId());
}

// The list helpers test the reader's answer along with its output, while OnRecord gives access to
// one record without the code under test.
class LocalSettingRecordsTest : public test::RecordTest {
protected:
    // The reader must answer true when something matches and false when nothing does. Tests for
    // the empty case pass expectFound as false and may ignore the returned list.
    std::vector<DataSetInsulationSerie> Insulations(MEPDisciplineId discipline, DuvoInsulationSerieType type,
                                                    bool expectFound = true) const {
        std::vector<DataSetInsulationSerie> out;
        EXPECT_EQ(MepTabulaUtil::readInsulationSerieList(DataPath(), DdtPath(), discipline, type, out), expectFound);
        return out;
    }
    std::vector<DataSetSizingMethod> Sizings(DuvoSizingMethodType type, bool expectFound = true) const {
        std::vector<DataSetSizingMethod> out;
        EXPECT_EQ(MepTabulaUtil::readSizingMethodList(DataPath(), DdtPath(), type, out), expectFound);
        return out;
    }
    std::vector<DataSetBalancingMethod> Balancings(MEPDisciplineId discipline, bool expectFound = true) const {
        std::vector<DataSetBalancingMethod> out;
        EXPECT_EQ(MepTabulaUtil::readBalancingMethodList(DataPath(), DdtPath(), discipline, out), expectFound);
        return out;
    }

    // Runs fn on the current record classCode/id inside a session of the settings file.
    void OnRecord(const char* classCode, const std::wstring& id, bool create,
                  const std::function<void(CTabula&)>& fn) const {
        // Positions on one record, runs fn and then saves and closes. With create false the record
        // must already exist. The ASSERT macros need a function returning void, so callers bring
        // results out through captured variables; a failure leaves just this helper, not the
        // calling test.
        CTabula tb;
        ASSERT_TRUE(MepTabulaUtil::OpenTabulaSession(DataPath(), DdtPath(), &tb, true, true));
        ASSERT_TRUE(create ? tb.createRec(classCode, id) : tb.fetchEqualRec(classCode, id));
        fn(tb);
        tb.saveRec();
        ASSERT_TRUE(tb.closeDatabase());
    }

    std::vector<std::uint8_t> StoredBytes(const char* classCode, const std::wstring& id, short field) const {
        std::vector<std::uint8_t> bytes;
        // The bytes are copied inside the callback, while buffer still exists. An absent field
        // gives an empty vector, the same as a field without content; HasField tells the two
        // apart.
        OnRecord(classCode, id, false, [&](CTabula& tb) {
            CByteBuffer buffer;
            if (tb.getBinaryArray(field, buffer)) bytes.assign(buffer.data(), buffer.data() + buffer.dataLen());
        });
        return bytes;
    }

    bool HasField(const char* classCode, const std::wstring& id, short field) const {
        bool has = false;
        // Asks for presence rather than content, which is how a test can see that an emptied list
        // removed its field.
        OnRecord(classCode, id, false, [&](CTabula& tb) { has = tb.hasField(field); });
        return has;
    }
};

// Stores one value of each kind in the same file and reads it back. None of the three may appear
// in another kind's list, as each read expects one result.
TEST_F(LocalSettingRecordsTest, EachKindReadsBackWhatWasAdded) {
    struct Case {
        const char* kind;
        std::function<void()> run;
    };
    // The checks sit in lambdas, so a failed ASSERT ends that kind alone and the loop goes on to
    // the next.
    const std::vector<Case> cases = {
        {"insulation serie",
         [&] {
             const DataSetInsulationSerie serie = Insulation(L"ISO-1", InsulationSerieType_Duct, MEPDiscipline_HVAC);
             ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));
             // A circular item has no room for the second value: it comes back as 0.
             DataSetInsulationSerie want = serie;
             // Rebuilds the circular list as it can be stored: {15, 7, 40} returns as {15, 0, 40}.
             // The rectangular size keeps all three values and needs no change.
             want.DeleteAllCircularSize();
             want.AddCircularSize({15, 0, 40});
             want.AddCircularSize({-25, 0, 32767});
             const auto got = Insulations(MEPDiscipline_HVAC, InsulationSerieType_Duct);
             ASSERT_EQ(got.size(), 1u);
             ExpectSame(got[0], want);
         }},
        {"sizing method",
         [&] {
             const DataSetSizingMethod method = Sizing(L"SZ-1", SizingMethodType_Duct);
             ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), method));
             const auto got = Sizings(SizingMethodType_Duct);
             ASSERT_EQ(got.size(), 1u);
             ExpectSame(got[0], method);
         }},
        {"balancing method",
         [&] {
             const DataSetBalancingMethod method = Balancing(L"BM-1", MEPDiscipline_HVAC);
             ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), method));
             const auto got = Balancings(MEPDiscipline_HVAC);
             ASSERT_EQ(got.size(), 1u);
             ExpectSame(got[0], method);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.run();
    }
    // Adding these records must not produce a change-status file.
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
}

// Pins the packed form of the three list fields, low byte first and without padding between
// values.
TEST_F(LocalSettingRecordsTest, ListsAreStoredInTheRecordItemLayout) {
    DataSetInsulationSerie serie;
    serie.SetCode(L"L");
    // 0x7777 is a marker for the value that must not be stored. The item shrinks to two 16-bit
    // numbers: 0x0102 gives 02 01 and -2 gives FE FF.
    serie.AddCircularSize({0x0102, 0x7777, -2});
    serie.AddRectSize({1, 2, 3});
    DataSetSizingMethod method;
    method.AddDimensionMethod({3, 1.5f, 2.5f});
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), method));

    EXPECT_EQ(StoredBytes("ISS", serie.GetId(), 1612), (std::vector<std::uint8_t>{0x02, 0x01, 0xFE, 0xFF}));
    EXPECT_EQ(StoredBytes("ISS", serie.GetId(), 1613), (std::vector<std::uint8_t>{1, 0, 2, 0, 3, 0}));
    // Ten bytes for one row: the 16-bit 3, then 1.5f (0x3FC00000) and 2.5f (0x40200000). A struct
    // written with its usual alignment would take twelve.
    EXPECT_EQ(StoredBytes("PSM", method.GetId(), 1621),
              (std::vector<std::uint8_t>{0x03, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0x40}));
}

// Other readers of the file know the fields only by id and type, so a value
// stored under a wrong id (or read back through the same wrong id) must show.
TEST_F(LocalSettingRecordsTest, ScalarFieldsAreStoredUnderTheirIdsAndTypes) {
    DataSetInsulationSerie serie;
    serie.SetCode(L"ISO-F");
    serie.SetDescription(L"desc-F");
    serie.SetThermalConductivity(0.04f);
    serie.SetInsulationType(InsulationSerieType_Duct);
    serie.SetDisciplineType(MEPDiscipline_HVAC);

    DataSetSizingMethod sizing;
    sizing.SetCode(L"SZ-F");
    sizing.SetDesc(L"sd");
    // The two flags get opposite values, so swapping their fields would be seen: 1102 must hold 1
    // and 1103 must hold 0.
    sizing.SetKeepConnectTerminalSize(true);
    sizing.SetUseStaticRegain(false);
    sizing.SetMinWPerHRatio(0.75f);
    sizing.SetMethodType(SizingMethodType_Duct);

    DataSetBalancingMethod balancing;
    balancing.SetName(L"BM-F");
    balancing.SetDesc(L"bd");
    // The numbers 11 to 14 and 21 to 24 are all different, which ties each one to a single field.
    // The field ids do not follow the order of the setters, so they cannot be derived from it.
    balancing.SetDev1Max(11.0f);
    balancing.SetDev1Min(12.0f);
    balancing.SetDev2Max(13.0f);
    balancing.SetDev2Min(14.0f);
    balancing.SetThrottlingLimit1Max(21);
    balancing.SetThrottlingLimit1Min(22);
    balancing.SetThrottlingLimit2Max(23);
    balancing.SetThrottlingLimit2Min(24);
    balancing.SetIsWarningNearRoot(true);
    balancing.setDisciplineType(MEPDiscipline_HVAC);

    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), sizing));
    ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), balancing));

    using Stored = std::variant<std::wstring, short, float, unsigned char>;
    // The alternative held by want states the stored type as well as the value. It also decides
    // which typed getter reads the field.
    struct Field {
        const char* classCode;
        std::wstring id;
        short field;
        Stored want;
    };
    // Enum values are given as plain numbers, because the file holds numbers: the duct types are 2
    // and HVAC is 1. The casts and braces matter, as they select the short or byte alternative
    // instead of leaving an int.
    const std::vector<Field> fields = {
        {"ISS", serie.GetId(), 1600, std::wstring(L"ISO-F")},
        {"ISS", serie.GetId(), 1601, std::wstring(L"desc-F")},
        {"ISS", serie.GetId(), 1180, short{2}},
        {"ISS", serie.GetId(), 1181, short{1}},
        {"ISS", serie.GetId(), 1340, 0.04f},
        {"PSM", sizing.GetId(), 1600, std::wstring(L"SZ-F")},
        {"PSM", sizing.GetId(), 1601, std::wstring(L"sd")},
        {"PSM", sizing.GetId(), 1102, short{1}},
        {"PSM", sizing.GetId(), 1101, short{2}},
        {"PSM", sizing.GetId(), 1103, short{0}},
        {"PSM", sizing.GetId(), 1369, 0.75f},
        {"BMD", balancing.GetId(), 1601, std::wstring(L"BM-F")},
        {"BMD", balancing.GetId(), 1501, std::wstring(L"bd")},
        {"BMD", balancing.GetId(), 1371, 11.0f},
        {"BMD", balancing.GetId(), 1315, 12.0f},
        {"BMD", balancing.GetId(), 1370, 13.0f},
        {"BMD", balancing.GetId(), 1316, 14.0f},
        {"BMD", balancing.GetId(), 1173, short{21}},
        {"BMD", balancing.GetId(), 1172, short{22}},
        {"BMD", balancing.GetId(), 1171, short{23}},
        {"BMD", balancing.GetId(), 1170, short{24}},
        {"BMD", balancing.GetId(), 1005, static_cast<unsigned char>(1)},
        {"BMD", balancing.GetId(), 1181, short{1}},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(testing::Message() << f.classCode << " field " << f.field);
        // Stays empty unless the getter succeeds. Without it a missing field 1103 would pass,
        // since a default short equals the expected 0.
        std::optional<Stored> got;
        OnRecord(f.classCode, f.id, false, [&](CTabula& tb) {
            std::visit(
                [&](const auto& want) {
                    // Decay strips const and reference from the visited alternative, giving a
                    // writable variable of the same type for the getter to fill.
                    std::decay_t<decltype(want)> value{};
                    bool read = false;
                    // The branch is chosen at compile time, so only the getter that accepts this
                    // type is compiled for it.
                    if constexpr (std::is_same_v<decltype(value), std::wstring>)
                        read = tb.getWsz(f.field, value, 1);
                    else if constexpr (std::is_same_v<decltype(value), short>)
                        read = tb.getShort(f.field, value);
                    else if constexpr (std::is_same_v<decltype(value), float>)
                        read = tb.getFloat(f.field, value);
                    else
                        read = tb.getByte(f.field, value);
                    if (read) got = value;
                },
                f.want);
        });
        ASSERT_TRUE(got.has_value());
        // Variants are equal when both the alternative and the value match. Floats are compared
        // exactly here, as 0.04f must return with the same bits.
        EXPECT_EQ(*got, f.want);
    }
}

// A second add with the same id updates the record instead of making another. A list that has
// become empty must lose its field, or the old sizes would come back on the next read.
TEST_F(LocalSettingRecordsTest, AddingAgainUpdatesInPlaceAndAnEmptiedListLosesItsField) {
    DataSetInsulationSerie serie = Insulation(L"A", InsulationSerieType_Pipe, MEPDiscipline_Plumbing);
    DataSetSizingMethod method = Sizing(L"S", SizingMethodType_Pipe);
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), method));

    serie.SetCode(L"B");
    // Only the circular list is emptied; the rectangular one stays, so the test also shows that
    // removing field 1612 leaves 1613 alone.
    serie.DeleteAllCircularSize();
    method.DeleteAllDimensionMethod();
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), method));

    const auto series = Insulations(MEPDiscipline_Plumbing, InsulationSerieType_Pipe);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].GetCode(), L"B");
    EXPECT_TRUE(series[0].GetCircularMaxSizes().empty());
    EXPECT_EQ(series[0].GetRectMaxSizes().size(), 1u);
    EXPECT_FALSE(HasField("ISS", serie.GetId(), 1612));
    EXPECT_TRUE(HasField("ISS", serie.GetId(), 1613));

    const auto methods = Sizings(SizingMethodType_Pipe);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_TRUE(methods[0].GetDimensionMethods().empty());
    EXPECT_FALSE(HasField("PSM", method.GetId(), 1621));
}

// P2 shares its discipline with D2 and its type with P1, so a reader that ignored either half of
// the filter would return two series.
TEST_F(LocalSettingRecordsTest, ListReadsKeepOnlyTheirFilterAndClearTheOutputFirst) {
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(),
                                                  Insulation(L"P2", InsulationSerieType_Pipe, MEPDiscipline_Plumbing)));
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(),
                                                  Insulation(L"D2", InsulationSerieType_Duct, MEPDiscipline_Plumbing)));
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(),
                                                  Insulation(L"P1", InsulationSerieType_Pipe, MEPDiscipline_HVAC)));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), Sizing(L"duct", SizingMethodType_Duct)));
    ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), Balancing(L"hvac", MEPDiscipline_HVAC)));

    auto pipes = Insulations(MEPDiscipline_Plumbing, InsulationSerieType_Pipe);
    ASSERT_EQ(pipes.size(), 1u);
    EXPECT_EQ(pipes[0].GetCode(), L"P2");
    ASSERT_EQ(Sizings(SizingMethodType_Duct).size(), 1u);
    ASSERT_EQ(Balancings(MEPDiscipline_HVAC).size(), 1u);

    // Starts with an entry to show that the output is cleared even if nothing matches and the
    // answer is false.
    std::vector<DataSetBalancingMethod> stale{DataSetBalancingMethod()};
    EXPECT_FALSE(MepTabulaUtil::readBalancingMethodList(DataPath(), DdtPath(), MEPDiscipline_Plumbing, stale));
    EXPECT_TRUE(stale.empty());
    std::vector<DataSetSizingMethod> staleSizing{DataSetSizingMethod()};
    EXPECT_FALSE(MepTabulaUtil::readSizingMethodList(DataPath(), DdtPath(), SizingMethodType_Pipe, staleSizing));
    EXPECT_TRUE(staleSizing.empty());
}

// The limits are wider in memory than in the file. 70000 is 0x11170 and keeps 0x1170, or 4464;
// 40000 becomes 40000 - 65536 = -25536. The add still answers true.
TEST_F(LocalSettingRecordsTest, ThrottlingLimitsKeepTheirLow16Bits) {
    DataSetBalancingMethod method = Balancing(L"wide", MEPDiscipline_Plumbing);
    method.SetThrottlingLimit1Max(70000);  // 0x11170
    method.SetThrottlingLimit2Max(40000);  // 0x9C40, negative as 16 bits
    ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), method));

    const auto got = Balancings(MEPDiscipline_Plumbing);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetThrottlingLimit1Max(), 0x1170);
    EXPECT_EQ(got[0].GetThrottlingLimit2Max(), -25536);
}

// These records are written by hand, because the add functions would fill in more fields. The
// numbers match the filters used below, so a skipped record is due to its missing text and not to
// the filter.
TEST_F(LocalSettingRecordsTest, RecordsWithoutTheirRequiredTextAreSkipped) {
    OnRecord("ISS", L"no-code", true, [](CTabula& tb) {
        tb.setShort(1180, 1);
        tb.setShort(1181, 2);
    });
    OnRecord("BMD", L"no-name", true, [](CTabula& tb) { tb.setShort(1181, 2); });
    // A sizing method needs no field; the missing ones keep their defaults.
    OnRecord("PSM", L"bare", true, [](CTabula& tb) { tb.setShort(1101, 1); });

    Insulations(MEPDiscipline_Plumbing, InsulationSerieType_Pipe, false);
    Balancings(MEPDiscipline_Plumbing, false);
    // The record without fields beyond its type is returned, with the flag false and the ratio 0.
    const auto sizing = Sizings(SizingMethodType_Pipe);
    ASSERT_EQ(sizing.size(), 1u);
    EXPECT_EQ(sizing[0].GetId(), L"bare");
    EXPECT_FALSE(sizing[0].GetKeepConnectTerminalSize());
    EXPECT_FLOAT_EQ(sizing[0].GetMinWPerHRatio(), 0.0f);
}

// The record needs an id, so an empty one is replaced on storing, but the caller's value is not
// updated. The caller must read the list to learn the id, since the value can no longer address
// its own record.
TEST_F(LocalSettingRecordsTest, AnEmptyIdIsStoredUnderAFreshIdThatTheValueNeverLearns) {
    DataSetBalancingMethod method = Balancing(L"anonymous", MEPDiscipline_Plumbing);
    std::wstring empty;
    method.SetId(empty);
    ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), method));
    EXPECT_TRUE(method.GetId().empty());

    const auto stored = Balancings(MEPDiscipline_Plumbing);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].GetId().empty());

    // Deleting through the value finds nothing to remove.
    EXPECT_TRUE(MepTabulaUtil::deleteBalancingMethodList(DataPath(), DdtPath(), {method}));
    EXPECT_EQ(Balancings(MEPDiscipline_Plumbing).size(), 1u);
}

// Deleting goes by id, not by content: keep and gone differ in code and id but share the filter,
// and just one may remain.
TEST_F(LocalSettingRecordsTest, DeletesRemoveTheGivenIdsOnly) {
    const DataSetInsulationSerie keep = Insulation(L"keep", InsulationSerieType_Pipe, MEPDiscipline_Plumbing);
    const DataSetInsulationSerie gone = Insulation(L"gone", InsulationSerieType_Pipe, MEPDiscipline_Plumbing);
    const DataSetSizingMethod sizing = Sizing(L"s", SizingMethodType_Pipe);
    const DataSetBalancingMethod balancing = Balancing(L"b", MEPDiscipline_Plumbing);
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), keep));
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), gone));
    ASSERT_TRUE(MepTabulaUtil::addSizingMethod(DataPath(), DdtPath(), sizing));
    ASSERT_TRUE(MepTabulaUtil::addBalancingMethod(DataPath(), DdtPath(), balancing));

    // A value that was never stored is passed over.
    EXPECT_TRUE(MepTabulaUtil::deleteInsulationSerieList(DataPath(), DdtPath(), {gone, DataSetInsulationSerie()}));
    // The other two kinds have their own delete functions; the reads at the end expect false
    // because each list is then empty.
    EXPECT_TRUE(MepTabulaUtil::deleteSizingMethodList(DataPath(), DdtPath(), {sizing}));
    EXPECT_TRUE(MepTabulaUtil::deleteBalancingMethodList(DataPath(), DdtPath(), {balancing}));

    const auto left = Insulations(MEPDiscipline_Plumbing, InsulationSerieType_Pipe);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].GetId(), keep.GetId());
    Sizings(SizingMethodType_Pipe, false);
    Balancings(MEPDiscipline_Plumbing, false);
    // Deleting these records must leave no trace in a change-status file either.
    EXPECT_FALSE(std::filesystem::exists(StatusPath()));
}

// Without a settings file the read fails before it clears the output, unlike a read that opens the
// file and finds no match. Neither a read nor a delete may create the file.
TEST_F(LocalSettingRecordsTest, AMissingSettingsFileIsNeitherReadNorCreatedByReadsAndDeletes) {
    std::vector<DataSetInsulationSerie> untouched{DataSetInsulationSerie()};
    EXPECT_FALSE(MepTabulaUtil::readInsulationSerieList(DataPath(), DdtPath(), MEPDiscipline_Plumbing,
                                                        InsulationSerieType_Pipe, untouched));
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_FALSE(MepTabulaUtil::deleteSizingMethodList(DataPath(), DdtPath(), {DataSetSizingMethod()}));
    EXPECT_FALSE(std::filesystem::exists(DataPath()));
}

TEST_F(LocalSettingRecordsTest, AnAddWhoseRecordCannotBeMadeAnswersFalse) {
    // A definition without the class: the record can be neither fetched nor created.
    const std::filesystem::path ddt = m_dir.File("other.ddt");
    // The temporary stream is destroyed at the end of this statement, so the definition is
    // completely written before the first add opens it.
    std::ofstream(ddt) << "class XYZ\nfield 1600 text code\n";
    EXPECT_FALSE(MepTabulaUtil::addInsulationSerie(DataPath(), ddt.wstring(), DataSetInsulationSerie()));
    EXPECT_FALSE(MepTabulaUtil::addSizingMethod(DataPath(), ddt.wstring(), DataSetSizingMethod()));
    EXPECT_FALSE(MepTabulaUtil::addBalancingMethod(DataPath(), ddt.wstring(), DataSetBalancingMethod()));
    // The logged text says that positioning on the record failed, which separates this cause from
    // a failed field write.
    EXPECT_TRUE(m_recorders.AnyContains(L"记录定位失败"));
}

TEST_F(LocalSettingRecordsTest, AnAddWhoseFieldsCannotAllBeWrittenAnswersFalse) {
    // A definition that declares only one text field of each class.
    const std::filesystem::path ddt = m_dir.File("partial.ddt");
    std::ofstream(ddt) << "class ISS\nfield 1600 text code\n"
                          "class PSM\nfield 1600 text code\n"
                          "class BMD\nfield 1601 text name\n";
    // The record can be made here, as the class exists, but the fields the definition does not
    // declare cannot be set. One such field is enough for the answer false, even though the
    // declared text field exists.
    EXPECT_FALSE(MepTabulaUtil::addInsulationSerie(DataPath(), ddt.wstring(), DataSetInsulationSerie()));
    EXPECT_FALSE(MepTabulaUtil::addSizingMethod(DataPath(), ddt.wstring(), DataSetSizingMethod()));
    EXPECT_FALSE(MepTabulaUtil::addBalancingMethod(DataPath(), ddt.wstring(), DataSetBalancingMethod()));
    EXPECT_TRUE(m_recorders.AnyContains(L"字段写入失败"));
    // The failure must be reported as one of writing fields, not of saving the record.
    EXPECT_FALSE(m_recorders.AnyContains(L"saveRec失败"));
}

// A list beyond the limit is shortened, not refused: the add answers true, the cut is logged as a
// warning and the first items are kept.
TEST_F(LocalSettingRecordsTest, ALongListIsCutAtTheRecordLimit) {
    DataSetInsulationSerie serie;
    serie.SetCode(L"long");
    for (int i = 0; i < MepTabulaUtil::MaxRecordListItems + 5; ++i) {
        // The first value is the item's index, so the last item read tells where the list was cut.
        // The index has to fit in 16 bits.
        serie.AddRectSize({static_cast<std::int16_t>(i), 0, 0});
    }
    ASSERT_TRUE(MepTabulaUtil::addInsulationSerie(DataPath(), DdtPath(), serie));

    // The series sets neither discipline nor type, so this filter also depends on a new series
    // starting out as plumbing and pipe.
    const auto got = Insulations(MEPDiscipline_Plumbing, InsulationSerieType_Pipe);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].GetRectMaxSizes().size(), static_cast<std::size_t>(MepTabulaUtil::MaxRecordListItems));
    // With five items too many, the last index kept is the limit minus one, which shows that the
    // tail was dropped and not the beginning.
    EXPECT_EQ(got[0].GetRectMaxSizes().back().Value1, MepTabulaUtil::MaxRecordListItems - 1);
    EXPECT_FALSE(m_recorders.Warnings().empty());
}

}  // namespace
