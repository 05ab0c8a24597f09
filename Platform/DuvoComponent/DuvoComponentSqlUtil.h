#pragma once
// Reads and maintenance of the component database (SQLite).
//
// A category stands for itself and, where asked, for every category below it.
// Failures (missing file, not a component database, null category) answer false or
// an empty result after a debug warning; nothing is thrown.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DuvoProjectSettingComponent.h"
#include "IDuvoCategoryInfo.h"
#include "IDuvoProjectSettingComponent.h"
#include "tesk/OwnerPtr.h"

namespace duvo {

// The add-in's record; callers that pass products include DuvoCombinedProduct.h.
struct DuvoCombinedProduct;

class DuvoComponentSqlUtil {
public:
    using ComponentHandle = tesk::OwnerPtr<IDuvoProjectSettingComponent>;
    using TextMap = std::map<std::wstring, std::wstring>;

    // The versions of one published component in the category or below it, by
    // version; an empty version list asks for every version.
    static std::map<int, ComponentHandle> ReadOneComponent(const std::wstring& databasePath,
                                                           const IDuvoCategoryInfo* category,
                                                           std::int64_t publicComponentId,
                                                           const std::vector<int>& versions);

    // Appends the components of each category under its standard code; every category
    // asked for gets an entry. Null categories are skipped.
    static bool ReadComponentList(const std::wstring& databasePath,
                                  const std::vector<const IDuvoCategoryInfo*>& categories,
                                  std::map<std::wstring, std::vector<ComponentHandle>>& components,
                                  bool withChildCategories);

    // Appends the components of the category whose properties hold every condition
    // (property name to value); no condition matches every component.
    static bool ReadComponentListWithCondition(const std::wstring& databasePath, const IDuvoCategoryInfo* category,
                                               const TextMap& conditions, std::vector<ComponentHandle>& components,
                                               bool withChildCategories);

    // Renames component ids (old to new) and type ids (old to new) everywhere in the
    // database, in one transaction. Entries with an empty text or an unchanged id are
    // ignored; a new id that clashes with a component kept under its id changes nothing
    // and answers false.
    static bool UpdateAllComponentId(const std::wstring& databasePath, const TextMap& componentIds,
                                     const TextMap& typeIds);

    // Creates the database and its tables when missing and stores the components,
    // replacing those with the same id.
    static bool SaveComponentList(const std::wstring& databasePath,
                                  const std::vector<const DuvoProjectSettingComponent*>& components);

    // Combined products are keyed by their category code (CategoryStandardCode) and ID.
    //
    // Stores the products in one transaction, creating the database and its tables
    // when missing; a product whose key is already stored is replaced. createdIds is
    // set to the ids that were not stored before, in product order, each once. A
    // product without code or ID stores nothing at all: false, createdIds empty.
    static bool InsertCombinedProduct(std::wstring databasePath, std::vector<DuvoCombinedProduct> products,
                                      std::vector<std::wstring>& createdIds);
    // Removes the products with these ids of one category in one transaction; ids
    // that are not stored are passed over. The category text travels with the call
    // for the host's own bookkeeping; the key is the code and the id.
    static bool RemoveCombinedProduct(std::wstring databasePath, std::wstring categoryText, std::wstring categoryCode,
                                      std::vector<std::wstring> ids);
    // Appends the stored products of one category, in the order they were first stored.
    static bool ReadCombinedProductList(const std::wstring& databasePath, const std::wstring& categoryCode,
                                        std::vector<DuvoCombinedProduct>& products);
};

}  // namespace duvo
