// Insulation serie ("ISS"), sizing method ("PSM") and balancing method ("BMD")
// records. These settings stay in the local file: nothing here touches the
// change-status log or the cloud.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "MepTabulaUtil.h"
#include "RecordKindHelpers.h"
#include "tesk/UniIdentity.h"

namespace duvo {
namespace {

namespace InsulationField {
// The writer and the reader of each kind share these field numbers, so a number changed here no
// longer finds the values already stored in existing files.
constexpr short Code = 1600;
constexpr short Description = 1601;
constexpr short InsulationType = 1180;
// The list read filters on this field and on InsulationType. The writer must therefore set both,
// or the added record will not match a later list read.
constexpr short Discipline = 1181;
constexpr short CircularSizes = 1612;
constexpr short RectSizes = 1613;
constexpr short ThermalConductivity = 1340;
}  // namespace InsulationField

namespace SizingField {
// Same number as the insulation code. The numbers are only meaningful together with the class code
// of the record they sit in.
constexpr short Code = 1600;
constexpr short Description = 1601;
constexpr short KeepConnectTerminalSize = 1102;
constexpr short MethodType = 1101;
constexpr short UseStaticRegain = 1103;
constexpr short MinWPerHRatio = 1369;
// Binary list of 10-byte items; write_sizingmethod_att and read_sizingmethod_att must agree on the
// offsets inside an item.
constexpr short DimensionMethods = 1621;
}  // namespace SizingField

namespace BalancingField {
// Field 1601 is the name here, while the insulation and sizing kinds keep their description in it;
// the description of this kind is in 1501. Copying field numbers between kinds would mix the two
// texts up.
constexpr short Name = 1601;
constexpr short Description = 1501;
constexpr short Dev1DpMax = 1371;
constexpr short Dev1DpMin = 1315;
constexpr short Dev2DpMax = 1370;
constexpr short Dev2DpMin = 1316;
constexpr short ThrottlingLimit1Max = 1173;
constexpr short ThrottlingLimit1Min = 1172;
constexpr short ThrottlingLimit2Max = 1171;
constexpr short ThrottlingLimit2Min = 1170;
constexpr short IsWarningNearRoot = 1005;
// Used as the filter of readBalancingMethodList, with the same number as the insulation
// discipline.
constexpr short Discipline = 1181;
}  // namespace BalancingField

// Item sizes of the binary lists; the circular item drops the second value.
constexpr std::size_t kCircularSizeItem = 4;
// Three 16-bit values at offsets 0, 2 and 4. The size has to cover the last offset plus its width,
// here 4 + 2 = 6.
constexpr std::size_t kRectSizeItem = 6;
// A 16-bit method at offset 0 and two 32-bit floats at 2 and 6, so 2 + 4 + 4 = 10 bytes with no
// padding. The first float is not on a 4-byte boundary, so the items cannot simply be overlaid
// with an ordinary struct.
constexpr std::size_t kDimensionMethodItem = 10;

// These kinds' warnings carry their own date.
constexpr wchar_t kLocalSettingWarnDate[] = L"2024-06-10";

// What the shared add, list read and delete need to know of one kind.
template <class Value>
struct LocalSettingKind {
    // Passed to positioning, member scan, existence check and delete alike, so the three
    // operations of a kind work on the same class of records.
    const char* classCode;
    // A plain function pointer, so the MepTabulaUtil function put here has to be a static member.
    // It fills the current record and does not save it; AddLocalSetting does that.
    bool (*write)(CTabula*, const Value&);
    // Fills a value the caller has already created. False makes the list read drop the record.
    bool (*read)(CTabula*, tesk::OwnerPtr<Value>&);
    // The three names only go into warnings and to OpenRecordSession, so a message points to the
    // public function and not to the shared template.
    const wchar_t* addFunction;
    const wchar_t* readFunction;
    const wchar_t* deleteFunction;
};

// The initialisers follow the member order of LocalSettingKind. The last three are all plain
// strings, so the compiler would not notice if two of them were swapped.
const LocalSettingKind<DataSetInsulationSerie> kInsulationSerie{"ISS",
                                                                &MepTabulaUtil::write_insulation_serie_att,
                                                                &MepTabulaUtil::read_insulation_serie_att,
                                                                L"MepTabulaUtil::addInsulationSerie",
                                                                L"MepTabulaUtil::readInsulationSerieList",
                                                                L"MepTabulaUtil::deleteInsulationSerieList"};

const LocalSettingKind<DataSetSizingMethod> kSizingMethod{"PSM",
                                                          &MepTabulaUtil::write_sizingmethod_att,
                                                          &MepTabulaUtil::read_sizingmethod_att,
                                                          L"MepTabulaUtil::addSizingMethod",
                                                          L"MepTabulaUtil::readSizingMethodList",
                                                          L"MepTabulaUtil::deleteSizingMethodList"};

const LocalSettingKind<DataSetBalancingMethod> kBalancingMethod{"BMD",
                                                                &MepTabulaUtil::write_balancingmethod_att,
                                                                &MepTabulaUtil::read_balancingmethod_att,
                                                                L"MepTabulaUtil::addBalancingMethod",
                                                                L"MepTabulaUtil::readBalancingMethodList",
                                                                L"MepTabulaUtil::deleteBalancingMethodList"};

// Opens a session, positions on the record of the value's id, writes the fields, saves and closes.
// True needs every one of these steps to succeed; a step that fails before the close has its own
// warning text, so the log tells which one it was.
template <class Value>
bool AddLocalSetting(const LocalSettingKind<Value>& kind, const std::wstring& dataPath, const std::wstring& ddtPath,
                     const Value& value) {
    TabulaSession tb = OpenRecordSession(kind.addFunction, dataPath, ddtPath, true, true, kLocalSettingWarnDate);
    if (!tb) return false;

    // The value is const: an empty id only names the record, the value keeps it empty.
    std::wstring id = value.GetId();
    // Without this, values with no id would all be positioned under the same empty id. The new id
    // is not handed back, so a caller who needs it has to give the value an id first or find it
    // through a list read.
    if (id.empty()) id = tesk::NewIdText(false);

    // Stays false when the record cannot be positioned, so that branch needs no return of its own
    // and still reaches the close.
    bool saved = false;
    if (PositionRecord(tb.get(), kind.classCode, id)) {
        const bool written = kind.write(tb.get(), value);
        if (!written) WarnRecordStore(kind.addFunction, L"字段写入失败", kLocalSettingWarnDate);
        const bool stored = tb->saveRec();
        if (!stored) WarnRecordStore(kind.addFunction, L"saveRec失败", kLocalSettingWarnDate);
        // Both are needed: a successful save says nothing about a field that was refused before
        // it.
        saved = stored && written;
    } else {
        WarnRecordStore(kind.addFunction, L"记录定位失败", kLocalSettingWarnDate);
    }
    // The commit happens at close, so its result belongs to the answer. It is kept in a variable
    // of its own so that the close runs even when saved is already false.
    const bool committed = tb.Close();
    return saved && committed;
}

// Scans the records of one class that pass the filters and copies the readable ones into out.
// setFilters runs once before the scan; complete runs on each value read and can supply what the
// reader does not take from the record. False means that the session did not open or that no
// record was read, so an empty result also answers false.
template <class Value, class SetFilters, class Complete>
bool ReadLocalSettingList(const LocalSettingKind<Value>& kind, const std::wstring& dataPath,
                          const std::wstring& ddtPath, std::vector<Value>& out, SetFilters setFilters,
                          Complete complete) {
    TabulaSession tb = OpenRecordSession(kind.readFunction, dataPath, ddtPath, false, false, kLocalSettingWarnDate);
    if (!tb) return false;

    // Cleared only once the session is open: after a failed open the caller's vector still has its
    // old content.
    out.clear();
    // Filters left on the connection would narrow this scan too, so they go before the kind's own
    // are set. Both steps must come before fetchFirstMember.
    tb->resetFilters();
    setFilters(*tb.get());
    // The step sits in the loop header, so the two continue statements below still move on to the
    // next record.
    for (bool more = tb->fetchFirstMember(kind.classCode); more; more = tb->fetchNextMember()) {
        // The nothrow form gives null instead of an exception when memory runs out, which is what
        // the check below relies on.
        tesk::OwnerPtr<Value> value(new (std::nothrow) Value());
        if (!value) {
            WarnRecordStore(kind.readFunction, L"pValue为空", kLocalSettingWarnDate);
            continue;
        }
        // One unreadable record does not end the scan; the others are still returned.
        if (!kind.read(tb.get(), value)) continue;
        complete(*value);
        // A copy goes into the vector, and the owner pointer releases the original at the end of
        // each pass.
        out.push_back(*value);
    }
    tb.Close();
    return !out.empty();
}

// Deletes the records whose ids the values carry; the other members of a value are not looked at.
// An empty vector deletes nothing and answers with the result of the close.
template <class Value>
bool DeleteLocalSettings(const LocalSettingKind<Value>& kind, const std::wstring& dataPath, const std::wstring& ddtPath,
                         const std::vector<Value>& values) {
    TabulaSession tb = OpenRecordSession(kind.deleteFunction, dataPath, ddtPath, true, false, kLocalSettingWarnDate);
    if (!tb) return false;

    bool deleted = true;
    for (const Value& value : values) {
        const std::wstring id = value.GetId();
        // A value without an id or without a stored record counts as already gone, not as a
        // failure. An id listed twice is therefore harmless: the second time there is no record
        // left to find.
        if (id.empty() || !tb->existRec(kind.classCode, id)) continue;
        if (!tb->deleteRec(kind.classCode, id)) {
            WarnRecordStore(kind.deleteFunction, L"deleteRec失败: " + id, kLocalSettingWarnDate);
            // Remembered rather than returned, so the remaining values are still tried. With three
            // ids of which the second fails, the first and third are deleted and the answer is
            // false.
            deleted = false;
        }
    }
    const bool committed = tb.Close();
    return deleted && committed;
}

// Values from -32768 to 32767 are stored unchanged. Beyond that they wrap: 40000 - 65536 gives
// -25536, and 70000 - 65536 gives 4464.
std::int16_t ToStoredShort(std::int32_t value) {
    // Only the low 16 bits fit the field; the conversion is modular.
    return static_cast<std::int16_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Writers

bool MepTabulaUtil::write_insulation_serie_att(CTabula* tb, const DataSetInsulationSerie& serie) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::write_insulation_serie_att", L"tb为空", kLocalSettingWarnDate);
        return false;
    }
    // In the lines below the setter stands before "&& done", so it is called even after an earlier
    // one failed. With "done" first, && would skip every field after the first failure.
    bool done = tb->setWsz(InsulationField::Code, serie.GetCode(), -1);
    done = tb->setWsz(InsulationField::Description, serie.GetDescription(), -1) && done;
    done = tb->setShort(InsulationField::InsulationType, static_cast<short>(serie.GetInsulationType())) && done;
    done = tb->setShort(InsulationField::Discipline, static_cast<short>(serie.GetDisciplineId())) && done;
    done = WriteRecordItemList(tb, InsulationField::CircularSizes, kCircularSizeItem, serie.GetCircularMaxSizes(),
                               [](RecordItemWriter& w, const DataSetInsulationMaxSize& size) {
                                   // Value2 is not stored for a circular size: {15, 7, 20} is
                                   // written as 15 and 20 and reads back as {15, 0, 20}.
                                   w.Int16(0, size.Value1);
                                   w.Int16(2, size.Value3);
                               }) &&
           done;
    done = WriteRecordItemList(tb, InsulationField::RectSizes, kRectSizeItem, serie.GetRectMaxSizes(),
                               [](RecordItemWriter& w, const DataSetInsulationMaxSize& size) {
                                   w.Int16(0, size.Value1);
                                   w.Int16(2, size.Value2);
                                   w.Int16(4, size.Value3);
                               }) &&
           done;
    // Stored as well, so the value read back is the one that was added.
    done = tb->setFloat(InsulationField::ThermalConductivity, serie.GetThermalConductivity()) && done;
    // False when at least one field was refused; which one it was is not recorded.
    return done;
}

// Sets the fields of the current record, trying each one even after a failure, and leaves the
// saving to the caller. The method type is also the filter field of readSizingMethodList, so the
// record is later found under the type written here.
bool MepTabulaUtil::write_sizingmethod_att(CTabula* tb, const DataSetSizingMethod& method) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::write_sizingmethod_att", L"tb为空", kLocalSettingWarnDate);
        return false;
    }
    bool done = tb->setWsz(SizingField::Code, method.GetCode(), -1);
    done = tb->setWsz(SizingField::Description, method.GetDesc(), -1) && done;
    done = tb->setShort(SizingField::KeepConnectTerminalSize, method.GetKeepConnectTerminalSize() ? 1 : 0) && done;
    done = tb->setShort(SizingField::MethodType, static_cast<short>(method.GetMethodType())) && done;
    done = tb->setShort(SizingField::UseStaticRegain, method.GetUseStaticRegain() ? 1 : 0) && done;
    done = tb->setFloat(SizingField::MinWPerHRatio, method.GetMinWPerHRatio()) && done;
    done = WriteRecordItemList(tb, SizingField::DimensionMethods, kDimensionMethodItem, method.GetDimensionMethods(),
                               [](RecordItemWriter& w, const DataSetDimensionMethodItem& item) {
                                   // Offsets 0, 2 and 6 must match those in read_sizingmethod_att
                                   // and stay within kDimensionMethodItem.
                                   w.Int16(0, item.Method);
                                   w.Float(2, item.Value1);
                                   w.Float(6, item.Value2);
                               }) &&
           done;
    return done;
}

// Same pattern as the other two writers, but this kind has no code and no binary list. Its
// discipline is written here but not read back by read_balancingmethod_att; the list read sets it
// from its own argument.
bool MepTabulaUtil::write_balancingmethod_att(CTabula* tb, const DataSetBalancingMethod& method) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::write_balancingmethod_att", L"tb为空", kLocalSettingWarnDate);
        return false;
    }
    bool done = tb->setWsz(BalancingField::Name, method.GetName(), -1);
    done = tb->setWsz(BalancingField::Description, method.GetDesc(), -1) && done;
    done = tb->setFloat(BalancingField::Dev1DpMax, method.GetDev1DpMax()) && done;
    done = tb->setFloat(BalancingField::Dev1DpMin, method.GetDev1DpMin()) && done;
    done = tb->setFloat(BalancingField::Dev2DpMax, method.GetDev2DpMax()) && done;
    done = tb->setFloat(BalancingField::Dev2DpMin, method.GetDev2DpMin()) && done;
    // The four limits are 32-bit in the value and 16-bit in the record, hence the explicit
    // narrowing.
    done = tb->setShort(BalancingField::ThrottlingLimit1Max, ToStoredShort(method.GetThrottlingLimit1Max())) && done;
    done = tb->setShort(BalancingField::ThrottlingLimit1Min, ToStoredShort(method.GetThrottlingLimit1Min())) && done;
    done = tb->setShort(BalancingField::ThrottlingLimit2Max, ToStoredShort(method.GetThrottlingLimit2Max())) && done;
    done = tb->setShort(BalancingField::ThrottlingLimit2Min, ToStoredShort(method.GetThrottlingLimit2Min())) && done;
    done = tb->setByte(BalancingField::IsWarningNearRoot, method.GetIsWarningNearRoot() ? 1 : 0) && done;
    done = tb->setShort(BalancingField::Discipline, static_cast<short>(method.disciplineId())) && done;
    return done;
}

// ---------------------------------------------------------------------------
// Readers

bool MepTabulaUtil::read_insulation_serie_att(CTabula* tb, tesk::OwnerPtr<DataSetInsulationSerie>& serie) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_insulation_serie_att";
    if (!tb || !serie) {
        WarnRecordStore(kFunction, !tb ? L"tb为空" : L"pSerie为空", kLocalSettingWarnDate);
        return false;
    }
    std::wstring id;
    if (tb->getObjId(id)) serie->SetId(id);

    std::wstring text;
    // The code is required: without it the record is refused before the other fields are read. The
    // description and the conductivity are optional and keep the value's defaults when they cannot
    // be read.
    if (!tb->getWsz(InsulationField::Code, text, 1)) return false;
    serie->SetCode(text);
    if (tb->getWsz(InsulationField::Description, text, 1)) serie->SetDescription(text);
    float conductivity = 0.0f;
    if (tb->getFloat(InsulationField::ThermalConductivity, conductivity)) serie->SetThermalConductivity(conductivity);

    // The circular item has no second value; it reads back as 0.
    const RecordListRead circular =
        ReadRecordItemList(tb, InsulationField::CircularSizes, kCircularSizeItem, [&](const RecordItemReader& r) {
            serie->AddCircularSize(DataSetInsulationMaxSize{r.Int16(0), 0, r.Int16(2)});
        });
    // The rectangular list is not attempted once the circular one found no buffer. Passing
    // NoBuffer on lets the single check below cover both lists.
    const RecordListRead rect =
        circular == RecordListRead::NoBuffer
            ? RecordListRead::NoBuffer
            : ReadRecordItemList(tb, InsulationField::RectSizes, kRectSizeItem, [&](const RecordItemReader& r) {
                  serie->AddRectSize(DataSetInsulationMaxSize{r.Int16(0), r.Int16(2), r.Int16(4)});
              });
    // Only NoBuffer refuses the record; every other result of the two list reads is accepted.
    if (rect == RecordListRead::NoBuffer) {
        WarnRecordStore(kFunction, L"pSize为空", kLocalSettingWarnDate);
        return false;
    }
    // Insulation type and discipline are not read here. readInsulationSerieList fills them in from
    // the values it filtered by; any other caller has to set them itself.
    return true;
}

// Reads the current record into an existing value. No single field is required, not even the code:
// what cannot be read keeps its default. Only a null argument or a missing buffer for the item
// list gives false.
bool MepTabulaUtil::read_sizingmethod_att(CTabula* tb, tesk::OwnerPtr<DataSetSizingMethod>& method) {
    constexpr const wchar_t* kFunction = L"MepTabulaUtil::read_sizingmethod_att";
    if (!tb || !method) {
        WarnRecordStore(kFunction, !tb ? L"tb为空" : L"pMethod为空", kLocalSettingWarnDate);
        return false;
    }
    std::wstring id;
    if (tb->getObjId(id)) method->SetId(id);

    std::wstring text;
    if (tb->getWsz(SizingField::Code, text, 1)) method->SetCode(text);
    if (tb->getWsz(SizingField::Description, text, 1)) method->SetDesc(text);
    short value = 0;
    if (tb->getShort(SizingField::KeepConnectTerminalSize, value)) method->SetKeepConnectTerminalSize(value != 0);
    // The stored number is cast without a range check, so a number with no matching enumerator is
    // passed on as it is.
    if (tb->getShort(SizingField::MethodType, value)) method->SetMethodType(static_cast<DuvoSizingMethodType>(value));
    if (tb->getShort(SizingField::UseStaticRegain, value)) method->SetUseStaticRegain(value != 0);
    float ratio = 0.0f;
    if (tb->getFloat(SizingField::MinWPerHRatio, ratio)) method->SetMinWPerHRatio(ratio);

    const RecordListRead items =
        ReadRecordItemList(tb, SizingField::DimensionMethods, kDimensionMethodItem, [&](const RecordItemReader& r) {
            // Braces fill the members in declaration order, so the offsets 0, 2 and 6 follow
            // Method, Value1, Value2.
            method->AddDimensionMethod(DataSetDimensionMethodItem{r.Int16(0), r.Float(2), r.Float(6)});
        });
    if (items == RecordListRead::NoBuffer) {
        WarnRecordStore(kFunction, L"pItem为空", kLocalSettingWarnDate);
        return false;
    }
    return true;
}

// Reads the current record into an existing value. The name is required and its absence gives
// false; the other fields are optional. The discipline is left to the caller.
bool MepTabulaUtil::read_balancingmethod_att(CTabula* tb, tesk::OwnerPtr<DataSetBalancingMethod>& method) {
    if (!tb || !method) {
        WarnRecordStore(L"MepTabulaUtil::read_balancingmethod_att", !tb ? L"tb为空" : L"pMethod为空",
                        kLocalSettingWarnDate);
        return false;
    }
    std::wstring id;
    if (tb->getObjId(id)) method->SetId(id);

    std::wstring text;
    if (!tb->getWsz(BalancingField::Name, text, 1)) return false;
    method->SetName(text);
    if (tb->getWsz(BalancingField::Description, text, 1)) method->SetDesc(text);
    unsigned char flag = 0;
    if (tb->getByte(BalancingField::IsWarningNearRoot, flag)) method->SetIsWarningNearRoot(flag != 0);

    float value = 0.0f;
    // The variable is shared by the four reads, so each setter must stay behind its own check;
    // otherwise a failed read could pass on the previous field's number.
    if (tb->getFloat(BalancingField::Dev1DpMax, value)) method->SetDev1Max(value);
    if (tb->getFloat(BalancingField::Dev1DpMin, value)) method->SetDev1Min(value);
    if (tb->getFloat(BalancingField::Dev2DpMax, value)) method->SetDev2Max(value);
    if (tb->getFloat(BalancingField::Dev2DpMin, value)) method->SetDev2Min(value);

    short limit = 0;
    if (tb->getShort(BalancingField::ThrottlingLimit1Max, limit)) method->SetThrottlingLimit1Max(limit);
    if (tb->getShort(BalancingField::ThrottlingLimit1Min, limit)) method->SetThrottlingLimit1Min(limit);
    if (tb->getShort(BalancingField::ThrottlingLimit2Max, limit)) method->SetThrottlingLimit2Max(limit);
    if (tb->getShort(BalancingField::ThrottlingLimit2Min, limit)) method->SetThrottlingLimit2Min(limit);
    return true;
}

// ---------------------------------------------------------------------------
// Add, list read, delete

bool MepTabulaUtil::addInsulationSerie(std::wstring dataPath, std::wstring ddtPath,
                                       const DataSetInsulationSerie& serie) {
    return AddLocalSetting(kInsulationSerie, dataPath, ddtPath, serie);
}

bool MepTabulaUtil::addSizingMethod(std::wstring dataPath, std::wstring ddtPath, const DataSetSizingMethod& method) {
    return AddLocalSetting(kSizingMethod, dataPath, ddtPath, method);
}

bool MepTabulaUtil::addBalancingMethod(std::wstring dataPath, std::wstring ddtPath,
                                       const DataSetBalancingMethod& method) {
    return AddLocalSetting(kBalancingMethod, dataPath, ddtPath, method);
}

bool MepTabulaUtil::readInsulationSerieList(std::wstring dataPath, std::wstring ddtPath, MEPDisciplineId discipline,
                                            DuvoInsulationSerieType type, std::vector<DataSetInsulationSerie>& series) {
    // The filters compare with the same short casts that write_insulation_serie_att stores. Every
    // record that passes has this discipline and type, which is why the second lambda may set them
    // without reading the fields.
    return ReadLocalSettingList(
        kInsulationSerie, dataPath, ddtPath, series,
        [&](CTabula& tb) {
            tb.setFilter(InsulationField::Discipline, "=", static_cast<short>(discipline));
            tb.setFilter(InsulationField::InsulationType, "=", static_cast<short>(type));
        },
        [&](DataSetInsulationSerie& serie) {
            serie.SetInsulationType(type);
            serie.SetDisciplineType(discipline);
        });
}

// The type narrows the scan only. read_sizingmethod_att takes it from the record itself, so there
// is nothing left to complete.
bool MepTabulaUtil::readSizingMethodList(std::wstring dataPath, std::wstring ddtPath, DuvoSizingMethodType type,
                                         std::vector<DataSetSizingMethod>& methods) {
    return ReadLocalSettingList(
        kSizingMethod, dataPath, ddtPath, methods,
        [&](CTabula& tb) { tb.setFilter(SizingField::MethodType, "=", static_cast<short>(type)); },
        [](DataSetSizingMethod&) {});
}

// Filters by discipline and then sets it on each value, since read_balancingmethod_att does not
// read that field.
bool MepTabulaUtil::readBalancingMethodList(std::wstring dataPath, std::wstring ddtPath, MEPDisciplineId discipline,
                                            std::vector<DataSetBalancingMethod>& methods) {
    return ReadLocalSettingList(
        kBalancingMethod, dataPath, ddtPath, methods,
        [&](CTabula& tb) { tb.setFilter(BalancingField::Discipline, "=", static_cast<short>(discipline)); },
        [&](DataSetBalancingMethod& method) { method.setDisciplineType(discipline); });
}

// Only the ids of the series matter, so values from an earlier list read can be passed as they
// are.
bool MepTabulaUtil::deleteInsulationSerieList(std::wstring dataPath, std::wstring ddtPath,
                                              const std::vector<DataSetInsulationSerie>& series) {
    return DeleteLocalSettings(kInsulationSerie, dataPath, ddtPath, series);
}

bool MepTabulaUtil::deleteSizingMethodList(std::wstring dataPath, std::wstring ddtPath,
                                           const std::vector<DataSetSizingMethod>& methods) {
    return DeleteLocalSettings(kSizingMethod, dataPath, ddtPath, methods);
}

bool MepTabulaUtil::deleteBalancingMethodList(std::wstring dataPath, std::wstring ddtPath,
                                              const std::vector<DataSetBalancingMethod>& methods) {
    return DeleteLocalSettings(kBalancingMethod, dataPath, ddtPath, methods);
}

}  // namespace duvo
