// Combined products on the cloud: their rows and the created, edited and removed
// sends of one combination category.
#include <utility>

#include "CollaborationProjectSettingForPS.h"
#include "CombinedProductRow.h"
#include "MepProjectSettingHttpEncoders.h"
#include "MepProjectSettingHttpRequest.h"
#include "MepProjectSettingHttpUtility.h"
#include "tesk/DebugMessageMgr.h"

namespace duvo {
namespace {

namespace Key = CombinedProductKey;

// Row of a product described by a spacing and a list of parts. The parts become a nested array in
// their own order, and a product without parts gets an empty array rather than a missing key.
web::json::value SpacingRow(const DuvoCombinedProduct& product) {
    web::json::value row = web::json::value::object();
    row[Key::ID] = JsonText(product.ID);
    row[Key::Name] = JsonText(product.Name);
    row[Key::Spacing] = web::json::value::number(product.Spacing);
    // The parts' category texts stay local.
    web::json::value list = web::json::value::array(product.List.size());
    for (std::size_t i = 0; i < product.List.size(); ++i) {
        const CombinedProductPart& part = product.List[i];
        web::json::value item = web::json::value::object();
        item[Key::CategoryStandardCode] = JsonText(part.CategoryStandardCode);
        item[Key::ComponentId] = JsonText(part.ComponentId);
        item[Key::ComponentTypeId] = JsonText(part.ComponentTypeId);
        // The slot exists already because the array was created at full length, and item is built
        // anew for each part, so it can be moved.
        list[i] = std::move(item);
    }
    row[Key::List] = std::move(list);
    return row;
}

// Flat row of one equipment with a supply and a return air terminal, the ids of each under keys of
// their own. Spacing and List of the product are not written in this form.
web::json::value AirTerminalRow(const DuvoCombinedProduct& product) {
    web::json::value row = web::json::value::object();
    row[Key::ID] = JsonText(product.ID);
    row[Key::Name] = JsonText(product.Name);
    row[Key::EquipmentComponentId] = JsonText(product.Equipment.ComponentId);
    row[Key::EquipmentComponentTypeId] = JsonText(product.Equipment.ComponentTypeId);
    row[Key::EquipmentCategoryStandardCode] = JsonText(product.Equipment.CategoryStandardCode);
    row[Key::SupplyAirTerminalComponentId] = JsonText(product.SupplyAirTerminal.ComponentId);
    row[Key::SupplyAirTerminalComponentTypeId] = JsonText(product.SupplyAirTerminal.ComponentTypeId);
    // One code stands for both terminals: the supply terminal's.
    row[Key::AirTerminalCategoryStandardCode] = JsonText(product.SupplyAirTerminal.CategoryStandardCode);
    row[Key::ReturnAirTerminalComponentId] = JsonText(product.ReturnAirTerminal.ComponentId);
    row[Key::ReturnAirTerminalComponentTypeId] = JsonText(product.ReturnAirTerminal.ComponentTypeId);
    row[Key::SupplySystemTypeId] = JsonText(product.SupplySystemTypeId);
    row[Key::SupplyAirTerminalDist1] = web::json::value::number(product.SupplyAirTerminalDist1);
    row[Key::SupplyAirTerminalDist2] = web::json::value::number(product.SupplyAirTerminalDist2);
    row[Key::SupplyAirTerminalNumber] = web::json::value::number(product.SupplyAirTerminalNumber);
    row[Key::SupplyDuctTypeId] = JsonText(product.SupplyDuctTypeId);
    row[Key::SupplyHoseLength] = web::json::value::number(product.SupplyHoseLength);
    row[Key::ReturnSystemTypeId] = JsonText(product.ReturnSystemTypeId);
    row[Key::ReturnDuctTypeId] = JsonText(product.ReturnDuctTypeId);
    row[Key::ReturnHoseLength] = web::json::value::number(product.ReturnHoseLength);
    return row;
}

// The category code alone chooses the row form, once for the whole list. The products are not
// compared with it, so the fields that the other form would use are dropped without a warning.
web::json::value CombinationRows(const std::wstring& categoryCode, const std::vector<DuvoCombinedProduct>& products,
                                 bool wrapEdited) {
    // One null per product to begin with. When the code has no row form the loop below is skipped
    // and the nulls remain, so the answer still has as many rows as products.
    web::json::value rows = web::json::value::array(products.size());
    const CombinedProductRowForm form = GetCombinedProductRowForm(categoryCode);
    if (form != CombinedProductRowForm::None) {
        for (std::size_t i = 0; i < products.size(); ++i) {
            const DuvoCombinedProduct& product = products[i];
            web::json::value row =
                form == CombinedProductRowForm::Spacing ? SpacingRow(product) : AirTerminalRow(product);
            // Row i belongs to product i in both forms. The wrapper repeats the product's ID
            // outside the row: a product "a" becomes {"id": "a", "data": {"ID": "a", ...}} if the
            // ID key is spelled that way.
            rows[i] = wrapEdited ? IdDataWrapper(product.ID, row) : std::move(row);
        }
    }
    web::json::value answer = web::json::value::object();
    answer["rows"] = std::move(rows);
    return answer;
}

// Gate of the three sends below. It asks the same function that CombinationRows uses to choose the
// form, so a code accepted here also gets real rows there.
bool IsCombinationCategory(const std::wstring& categoryCode) {
    return GetCombinedProductRowForm(categoryCode) != CombinedProductRowForm::None;
}

// The host's working project; empty when there is none, after a warning when the
// collaboration settings are missing altogether.
std::wstring WorkingProjectId(const wchar_t* function) {
    CollaborationProjectSettingForPS* settings = CollaborationProjectSettingForPS::Instance();
    if (!settings) {
        TESK_DEBUG_WARN(function, L"pSettings为空", kCloudWarnAuthor, L"2021-02-01");
        return {};
    }
    // An empty id from existing settings passes without a warning; the callers stop on it.
    return settings->GetWorkingProjectId();
}

// Common end of the created and edited sends, which differ only in function name, path and row
// form. The rows arrive already encoded, and the working project is looked up afterwards, still
// before any request is built.
bool SendCombinationRows(const DuvoProjectSettingHttpUtility& client, const wchar_t* function, const wchar_t* path,
                         const std::wstring& categoryCode, const web::json::value& rows) {
    const std::wstring host = client.GetProjectSettingAPIHost();
    const std::wstring projectId = WorkingProjectId(function);
    // The project comes from the host's settings and not from the caller, so a send can fail here
    // although its own arguments were accepted.
    if (projectId.empty()) return false;
    return client.RunRequest(CloudTableSend(function, host, path, projectId, categoryCode, CloudRowListBody(rows)));
}

}  // namespace

web::json::value GetCreatedCombinationListJasonValue(std::wstring categoryCode,
                                                     std::vector<DuvoCombinedProduct> products) {
    return CombinationRows(categoryCode, products, false);
}

web::json::value GetEditedCombinationListJasonValue(std::wstring categoryCode,
                                                    std::vector<DuvoCombinedProduct> products) {
    return CombinationRows(categoryCode, products, true);
}

bool DuvoProjectSettingHttpUtility::SendCreatedCombinationList(std::wstring categoryCode,
                                                               std::vector<DuvoCombinedProduct> products) const {
    // Another code would leave every row null, and a null row creates nothing.
    if (products.empty() || !IsCombinationCategory(categoryCode)) return false;
    // Only products may be moved into the encoder. The category code is copied for it, because
    // SendCombinationRows holds a reference to the same string and still needs its text for the
    // request.
    return SendCombinationRows(*this, L"duvo::DuvoProjectSettingHttpUtility::SendCreatedCombinationList",
                               L"/api/CreateCombinations", categoryCode,
                               GetCreatedCombinationListJasonValue(categoryCode, std::move(products)));
}

// Same gate and route as the created send. The path for edits goes with the wrapped rows and the
// path for creation with the bare ones, so path and encoder have to be changed as a pair.
bool DuvoProjectSettingHttpUtility::SendEditedCombinationList(std::wstring categoryCode,
                                                              std::vector<DuvoCombinedProduct> products) const {
    if (products.empty() || !IsCombinationCategory(categoryCode)) return false;
    return SendCombinationRows(*this, L"duvo::DuvoProjectSettingHttpUtility::SendEditedCombinationList",
                               L"/api/EditCombinations", categoryCode,
                               GetEditedCombinationListJasonValue(categoryCode, std::move(products)));
}

// Removal needs no product data. It therefore builds its own body, {"ids": ["a", "b"]} for two
// ids, and calls RunRequest directly instead of passing through SendCombinationRows.
bool DuvoProjectSettingHttpUtility::SendRemovedCombinationList(std::wstring categoryCode,
                                                               std::vector<std::wstring> ids) const {
    if (ids.empty() || !IsCombinationCategory(categoryCode)) return false;
    const wchar_t* function = L"duvo::DuvoProjectSettingHttpUtility::SendRemovedCombinationList";
    const std::wstring projectId = WorkingProjectId(function);
    // Tested before the body is built, so nothing is encoded when there is no working project.
    if (projectId.empty()) return false;
    web::json::value body = web::json::value::object();
    // The ids are passed on as given; only an empty list was refused above, not an empty id within
    // it.
    body["ids"] = JsonTextArray(ids);
    return RunRequest(CloudTableSend(function, GetProjectSettingAPIHost(), L"/api/RemoveCombinations", projectId,
                                     categoryCode, std::move(body)));
}

}  // namespace duvo
