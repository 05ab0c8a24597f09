// Connection serie records ("COS") and the renaming of fitting component ids.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoComponentSqlUtil.h"
#include "FileHeader.h"
#include "IDuvoDataSetFactory.h"
#include "IDuvoProjectSettingComponent.h"
#include "IProjectSettingConnectionSerie.h"
#include "MepTabulaUtil.h"
#include "RecordItemLayouts.h"
#include "RecordKindHelpers.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

// The class name and the field numbers are the storage contract: the writer, the reader, the list
// filters and the renaming share these constants, so changing one cuts the code off from records
// already stored.
constexpr char kConnectionSerieClass[] = "COS";
constexpr short kNameField = 1601;
constexpr short kConnectorTypeField = 1105;
constexpr short kObjectTypeField = 1104;
// Field and item size come from FittingRecordItem because the renaming works on raw bytes and must
// step through them in the same layout the item reader and writer use.
constexpr short kFittingsField = FittingRecordItem::kField;
constexpr std::size_t kFittingItemSize = FittingRecordItem::kSize;

using ComponentMap = std::map<std::wstring, tesk::OwnerPtr<IDuvoProjectSettingComponent>>;

// The components of one category (and its children) by id; the first of two
// equal ids wins. False on a null component in the database's answer.
bool read_category_components(const IDuvoCategoryInfoUtils& utils, const std::wstring& componentDbPath,
                              const std::wstring& categoryCode, ComponentMap& components) {
    tesk::OwnerPtr<IDuvoCategoryInfo> category;
    // An unknown category is no error: the map stays empty, and the caller then leaves out the
    // fittings of that category.
    if (!utils.FindCategoryByCode(categoryCode, category) || !category) return true;
    std::vector<tesk::OwnerPtr<IDuvoProjectSettingComponent>> list;
    DuvoComponentSqlUtil::ReadComponentListWithCondition(componentDbPath, category.get(),
                                                         std::map<std::wstring, std::wstring>(), list, true);
    for (auto& component : list) {
        if (!component) {
            WarnRecordStore(L"MepTabulaUtil::read_connection_serie_att", L"retComponents[j]为空");
            return false;
        }
        // The id is copied out first, because the handle is given away in the next statement.
        const std::wstring id = component->GetId();
        components.emplace(id, std::move(component));
    }
    return true;
}

// Reads the current member into a new serie of the factory; null after a
// warning when the factory yields none, an empty handle when the record does not read.
bool read_scanned_serie(CTabula* tb, const std::wstring& componentDbPath, MEPConnectorType connectorType,
                        tesk::OwnerPtr<IProjectSettingConnectionSerie>& serie) {
    IDuvoDataSetFactory* factory = IDuvoDataSetFactory::Get();
    // A missing factory and a factory that yields nothing both end as an empty handle and share
    // the warning below.
    serie = factory ? factory->CreateConnectionSerie() : tesk::OwnerPtr<IProjectSettingConnectionSerie>();
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::ReadConectionSerieList", L"ptempConnSerie为空");
        return false;
    }
    // Set before the record is read, so it is only a default: a connector type stored in the
    // record replaces it.
    serie->SetConnectionType(connectorType);
    // An unreadable record empties the handle but still returns true. The list readers rely on
    // this difference: they skip such a record, while false ends their whole scan.
    if (!MepTabulaUtil::read_connection_serie_att(tb, componentDbPath, serie)) serie.reset();
    return true;
}

}  // namespace

// Tells whether each fitting has a component, which the writer dereferences without a further
// test. A null serie gives false without a warning; a serie with no fittings passes. The function
// name is passed in so that the warning names the caller.
bool MepTabulaUtil::CanStoreConnectionSerie(const IProjectSettingConnectionSerie* serie, const wchar_t* function) {
    if (!serie) return false;
    for (const IDuvoProjectSettingFittingComponentConst& fitting : serie->GetProducts()) {
        if (!fitting.m_pComponent) {
            WarnRecordStore(function, L"fittingList[i].m_pComponent为空");
            return false;
        }
    }
    return true;
}

// Sets the fields of the current record but does not call saveRec, so saving is left to the
// caller. False can also mean that part of the data was set, for example all fittings but one.
bool MepTabulaUtil::write_connection_serie_att(CTabula* tb, const IProjectSettingConnectionSerie* serie) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::write_connection_serie_att", L"tb为空");
        return false;
    }
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::write_connection_serie_att", L"pConnSerie为空");
        return false;
    }
    // Checked before the first field is set, so a serie with a null component leaves the record
    // untouched.
    if (!CanStoreConnectionSerie(serie, L"MepTabulaUtil::write_connection_serie_att")) return false;

    // In the lines below the setter stands left of &&, so it runs even after an earlier one
    // failed. Swapping the operands would skip the remaining fields after the first failure.
    bool stored = true;
    const std::wstring name = serie->GetName();
    // An empty name keeps the one the record already has.
    if (!name.empty()) stored = tb->setWsz(kNameField, name, -1) && stored;
    stored = tb->setShort(kConnectorTypeField, static_cast<short>(serie->GetConnectionType())) && stored;
    stored = tb->setShort(kObjectTypeField, static_cast<short>(serie->GetObjectType())) && stored;

    // A fitting whose texts do not fit is left out, not cut: the serie keeps every
    // other fitting, and the answer tells the caller that one is missing.
    std::vector<FittingRecordItem> items;
    for (const IDuvoProjectSettingFittingComponentConst& fitting : serie->GetProducts()) {
        FittingRecordItem item;
        item.categoryCode = fitting.m_pComponent->GetCategoryCode();
        item.partType = fitting.m_partType;
        item.ruleGroup = fitting.m_ruleGroupType;
        item.componentId = fitting.m_pComponent->GetId();
        // The limits are stored in single precision, so 0.1 reads back as about 0.100000001; do
        // not compare them for exact equality.
        item.min = static_cast<float>(fitting.m_min);
        item.max = static_cast<float>(fitting.m_max);
        if (!item.TextsFit()) {
            WarnRecordStore(L"MepTabulaUtil::write_connection_serie_att",
                            L"构件分类编码或ID超出字段长度，未保存该管件: " + item.componentId);
            stored = false;
            continue;
        }
        items.push_back(std::move(item));
    }
    // Runs even when a fitting was left out or the list is empty; only the result carries the
    // earlier failure on.
    stored = WriteRecordItems<FittingRecordItem>(tb, items) && stored;
    return stored;
}

// Fills an existing serie from the current record. A field that cannot be read leaves the serie's
// own value in place. False means a missing argument, a missing buffer or a null component; a
// serie that merely lacks fittings still gives true.
bool MepTabulaUtil::read_connection_serie_att(CTabula* tb, std::wstring componentDbPath,
                                              tesk::OwnerPtr<IProjectSettingConnectionSerie>& serie) {
    if (!tb) {
        WarnRecordStore(L"MepTabulaUtil::read_connection_serie_att", L"tb为空");
        return false;
    }
    if (!serie) {
        WarnRecordStore(L"MepTabulaUtil::read_connection_serie_att", L"retConnSerie为空");
        return false;
    }
    std::wstring id;
    if (tb->getObjId(id)) serie->SetId(id);
    std::wstring name;
    if (tb->getWsz(kNameField, name, -1)) serie->SetName(name);
    short value = 0;
    if (tb->getShort(kConnectorTypeField, value)) serie->SetConnectionType(static_cast<MEPConnectorType>(value));
    if (tb->getShort(kObjectTypeField, value))
        serie->SetObjectType(static_cast<DuvoProjectSettingMEPObjectType>(value));

    std::vector<FittingRecordItem> items;
    const RecordListRead read = ReadRecordItems<FittingRecordItem>(tb, items);
    // A negative part type marks an item that is not a fitting to load; the renaming below drops
    // such items by the same test.
    std::erase_if(items, [](const FittingRecordItem& item) { return item.partType < 0; });
    if (read == RecordListRead::NoBuffer) {
        WarnRecordStore(L"MepTabulaUtil::read_connection_serie_att", L"pFitting为空");
        return false;
    }
    if (items.empty()) return true;

    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    // Without the category library no component can be found, so the serie is returned with its
    // own fields but no fittings.
    if (!utils) return true;

    // Each fitting is looked up among the components of its own category; every
    // category is read from the database once per record.
    std::map<std::wstring, ComponentMap> componentsByCategory;
    for (const FittingRecordItem& item : items) {
        auto found = componentsByCategory.find(item.categoryCode);
        if (found == componentsByCategory.end()) {
            // The empty map is entered before it is filled, so even a category without components
            // is looked up once. Three fittings with codes A, A, B cause two reads.
            found = componentsByCategory.emplace(item.categoryCode, ComponentMap()).first;
            if (!read_category_components(*utils, componentDbPath, item.categoryCode, found->second)) return false;
        }
        const auto component = found->second.find(item.componentId);
        // A fitting whose component is not in the database under its category is left out without
        // a warning, and the rest of the serie still loads.
        if (component == found->second.end()) continue;
        if (!component->second) {
            WarnRecordStore(L"MepTabulaUtil::read_connection_serie_att", L"fittingComponentMap[strProdId]为空");
            return false;
        }
        // The map keeps its component, as several fittings may use the same id; each gets its own
        // clone. A failed clone leaves out just that fitting.
        tesk::OwnerPtr<IDuvoProjectSettingComponent> copy = component->second->Clone();
        if (!copy) continue;
        serie->AddFitting(static_cast<FittingPartType>(item.partType),
                          static_cast<RoutingPreferenceRuleGroupType>(item.ruleGroup), copy, item.min, item.max);
    }
    return true;
}

// Collects the series of one object type for several connector types, keyed by id. Only the keys
// of connectorTypes are used here. The result is true only if at least one serie was found.
bool MepTabulaUtil::ReadConectionSerieList(
    std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath, DuvoProjectSettingMEPObjectType type,
    std::map<MEPConnectorType, std::wstring> connectorTypes,
    std::map<std::wstring, tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series) {
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::ReadConectionSerieList", dataPath, ddtPath, false, false);
    if (!tb) return false;
    // Cleared only once the session is open, so a failed opening leaves the caller's map as it
    // was.
    series.clear();
    for (const auto& connector : connectorTypes) {
        // Each pass sets both filters anew; without the reset, the connector condition of the pass
        // before could remain beside the new one.
        tb->resetFilters();
        tb->setFilter(kObjectTypeField, "=", type);
        tb->setFilter(kConnectorTypeField, "=", connector.first);
        for (bool more = tb->fetchFirstMember(kConnectionSerieClass); more; more = tb->fetchNextMember()) {
            tesk::OwnerPtr<IProjectSettingConnectionSerie> serie;
            if (!read_scanned_serie(tb.get(), componentDbPath, connector.first, serie)) {
                tb.Close();
                return false;
            }
            if (!serie) continue;
            // The id is read before the handle is moved. If two records share an id, the one
            // scanned first stays, as emplace does not replace an entry.
            const std::wstring id = serie->GetId();
            series.emplace(id, std::move(serie));
        }
    }
    tb.Close();
    return !series.empty();
}

// Variant for one connector type that does not filter by object type. Series are appended in scan
// order without clearing the vector, and equal ids are not merged.
bool MepTabulaUtil::ReadConectionSerieList(std::wstring dataPath, std::wstring ddtPath, std::wstring componentDbPath,
                                           MEPConnectorType connectorType,
                                           std::vector<tesk::OwnerPtr<IProjectSettingConnectionSerie>>& series) {
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::ReadConectionSerieList", dataPath, ddtPath, false, false);
    if (!tb) return false;
    tb->setFilter(kConnectorTypeField, "=", connectorType);
    for (bool more = tb->fetchFirstMember(kConnectionSerieClass); more; more = tb->fetchNextMember()) {
        tesk::OwnerPtr<IProjectSettingConnectionSerie> serie;
        if (!read_scanned_serie(tb.get(), componentDbPath, connectorType, serie)) {
            tb.Close();
            return false;
        }
        if (serie) series.push_back(std::move(serie));
    }
    tb.Close();
    return !series.empty();
}

// Replaces component ids inside the stored fitting items of all connection series, then stamps the
// file header. It edits the bytes directly, so neither the component database nor the category
// library is needed. True requires that every rename was possible and that all saving, stamping
// and closing worked; false does not mean that nothing was changed.
bool MepTabulaUtil::ReplaceFittingComponentId(std::wstring dataPath, std::wstring ddtPath,
                                              std::map<std::wstring, std::wstring> oldToNewIds) {
    if (oldToNewIds.empty()) return false;
    // A new id that does not fit the item would be cut and never found again:
    // that rename is left out, every other one is made.
    bool allRenamed = true;
    // erase returns the next entry, so the loop advances only in the branch that keeps one. If no
    // entry is left, the file is still opened and stamped, and the answer is false.
    for (auto entry = oldToNewIds.begin(); entry != oldToNewIds.end();) {
        if (FittingRecordItem::ComponentIdFits(entry->second)) {
            ++entry;
            continue;
        }
        WarnRecordStore(L"MepTabulaUtil::ReplaceFittingComponentId",
                        L"新构件ID超出字段长度，未替换: " + entry->first + L" -> " + entry->second);
        allRenamed = false;
        entry = oldToNewIds.erase(entry);
    }
    TabulaSession tb = OpenRecordSession(L"MepTabulaUtil::ReplaceFittingComponentId", dataPath, ddtPath, true, false);
    if (!tb) return false;

    bool saved = true;
    // One buffer with room for the largest allowed list serves all records, which is why the
    // copying below must stop at MaxRecordListItems.
    std::vector<std::uint8_t> output(kFittingItemSize * static_cast<std::size_t>(MaxRecordListItems));
    for (bool more = tb->fetchFirstMember(kConnectionSerieClass); more; more = tb->fetchNextMember()) {
        CByteBuffer bytes;
        // A field that is absent or empty counts as length 0; the item loop then does not run and
        // the record is not written.
        const std::size_t length = tb->getBinaryArray(kFittingsField, bytes) && bytes.dataLen() > 0
                                       ? static_cast<std::size_t>(bytes.dataLen())
                                       : 0;
        if (length > 0 && !bytes.data()) {
            WarnRecordStore(L"MepTabulaUtil::ReplaceFittingComponentId", L"pFitting为空");
            tb.Close();
            return false;
        }
        // Cleared for each record so that no bytes of the previous one remain behind the kept
        // items.
        std::fill(output.begin(), output.end(), std::uint8_t{0});
        std::size_t total = 0;
        int kept = 0;
        bool changed = false;
        // The condition asks for a whole item, so leftover bytes at the end that are shorter than
        // one item are not read.
        for (std::size_t at = 0; at + kFittingItemSize <= length; at += kFittingItemSize) {
            const std::span<const std::uint8_t> stored(bytes.data() + at, kFittingItemSize);
            const RecordItemReader reader(stored);
            // Dropped items close the gap: with part types 2, -1, 3 the third item is copied to
            // the second place and kept ends at 2.
            if (reader.Int32(FittingRecordItem::kPartTypeOffset) < 0) continue;
            // total goes on counting past the limit while kept stops there; the difference is what
            // the truncation warning below reports.
            ++total;
            if (kept >= MaxRecordListItems) continue;
            // Kept items are copied byte for byte; only a renamed id is rewritten.
            const std::span<std::uint8_t> item(output.data() + static_cast<std::size_t>(kept) * kFittingItemSize,
                                               kFittingItemSize);
            std::copy(stored.begin(), stored.end(), item.begin());
            ++kept;
            const std::wstring componentId =
                reader.AnsiText(FittingRecordItem::kComponentIdOffset, FittingRecordItem::kComponentIdSize);
            // Each item is looked up once, by its stored id, so renames do not chain: with A to B
            // and B to C, an item holding A becomes B, not C. Two ids can therefore be swapped in
            // one call.
            const auto renamed = oldToNewIds.find(componentId);
            // Empty ids on either side are no renaming: an emptied id would
            // cut the fitting off from its component.
            if (renamed == oldToNewIds.end() || renamed->first.empty() || renamed->second.empty() ||
                renamed->second == componentId) {
                continue;
            }
            RecordItemWriter(item).AnsiText(FittingRecordItem::kComponentIdOffset, FittingRecordItem::kComponentIdSize,
                                            renamed->second);
            changed = true;
        }
        // A record without a renamed id is left exactly as stored, including its items with a
        // negative part type and those beyond the limit.
        if (!changed) continue;
        if (total > static_cast<std::size_t>(MaxRecordListItems)) {
            WarnRecordListTruncated(L"MepTabulaUtil::ReplaceFittingComponentId", kFittingsField, total);
        }
        // The earlier result stands last, so a failed record does not stop later ones from being
        // written. saveRec must follow each change before the scan moves to the next member.
        saved = tb->setBinaryArray(kFittingsField, output.data(), kept, static_cast<int>(kFittingItemSize)) &&
                tb->saveRec() && saved;
    }

    // The header is stamped even when no record changed. The three steps depend on each other:
    // position on the header, set the time point, save it; a failed step skips those after it.
    bool stamped = PositionFileHeader(tb.get(), true);
    stamped = stamped && !SetFileHeaderTimePoint(tb.get()).empty();
    stamped = stamped && tb->saveRec();
    // Closed before the result is formed, so the session is closed whatever failed before and a
    // failing close counts too.
    const bool closed = tb.Close();
    return allRenamed && saved && stamped && closed;
}

}  // namespace duvo
