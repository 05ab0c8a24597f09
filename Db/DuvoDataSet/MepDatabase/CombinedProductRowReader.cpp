/*
 * Turns one cloud row of a combined product into a DuvoCombinedProduct. GetCombinedProductFromJson
 * is the boundary that catches everything; inside it ReadRow fills the parts common to all rows,
 * then picks the spacing or the air-terminal reader by category code. Failure travels in two ways:
 * an explicit check warns and returns false, while the Required* readers throw and the boundary
 * turns that into a warning and false. Category texts come from the shared category library, so
 * that library must be available before rows are read. The product is filled in place as reading
 * goes on, so after false it may be half filled and must be dropped.
 */
#include "CombinedProductRowReader.h"

#include <exception>
#include <utility>

#include "CombinedProductRow.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoCombinedProduct.h"
#include "MepTabulaSyncAppliers.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

namespace Key = CombinedProductKey;

// Warnings from the helpers are reported under the public entry's name too, so one name finds them
// all in the debug log.
constexpr wchar_t kFunction[] = L"GetCombinedProductFromJson";
constexpr wchar_t kAuthor[] = L"sync";
constexpr wchar_t kRowDate[] = L"2022-01-19";

// The date is a parameter because the warning about the missing category library passes its own.
void Warn(const std::wstring& message, const wchar_t* date = kRowDate) {
    TESK_DEBUG_WARN(kFunction, message, kAuthor, date);
}

struct CategoryTexts {
    std::wstring text1;
    std::wstring text2;
};

// The two texts a combined product and its parts carry for a category code:
// CategoryText1 is the category's standard-code text and CategoryText2 its name,
// as the category library answers them. A code it does not know gives empty texts.
CategoryTexts LookUpCategoryTexts(const IDuvoCategoryInfoUtils& utils, const std::wstring& code) {
    tesk::OwnerPtr<IDuvoCategoryInfo> category;
    // The answer and the handle are both tested, since the handle is dereferenced right after.
    if (!utils.FindCategoryByCode(code, category) || !category) return {};
    return {category->GetStandardCode(), category->GetName()};
}

CombinedProductPart MakePart(const IDuvoCategoryInfoUtils& utils, std::wstring code, std::wstring componentId,
                             std::wstring componentTypeId) {
    // The lookup has to come before the return statement, which moves the code into the part.
    CategoryTexts texts = LookUpCategoryTexts(utils, code);
    return CombinedProductPart(std::move(code), std::move(texts.text1), std::move(texts.text2), std::move(componentId),
                               std::move(componentTypeId));
}

// The key must be present; a value of the wrong kind throws.
bool ReadSpacingForm(const web::json::value& row, const IDuvoCategoryInfoUtils& utils, DuvoCombinedProduct& product) {
    // An absent key is tested by hand to get a warning that names it; a bad value goes the
    // exception way instead.
    if (!row.has_field(Key::Spacing)) {
        Warn(L"Spacing为空");
        return false;
    }
    product.Spacing = RequiredInt32(row, Key::Spacing);
    if (!row.has_field(Key::List)) {
        Warn(L"List为空");
        return false;
    }
    // A List that is not an array throws here and rejects the row.
    const web::json::array& parts = RequiredMember(row, Key::List).as_array();
    if (parts.size() == 0) {
        Warn(L"partList.size()为0");
        return false;
    }
    // Parts are appended in row order, so product.List must be empty on entry. One part with a bad
    // key throws and costs the whole product, not just that part.
    for (const web::json::value& part : parts) {
        std::wstring code = RequiredText(part, Key::CategoryStandardCode);
        std::wstring componentId = RequiredText(part, Key::ComponentId);
        std::wstring componentTypeId = RequiredText(part, Key::ComponentTypeId);
        product.List.push_back(MakePart(utils, std::move(code), std::move(componentId), std::move(componentTypeId)));
    }
    return true;
}

// Has no result because it has no soft failure: a key that cannot be read throws, and ReadRow
// returns true only if this comes back normally.
void ReadAirTerminalForm(const web::json::value& row, const IDuvoCategoryInfoUtils& utils,
                         DuvoCombinedProduct& product) {
    std::wstring equipmentId = RequiredText(row, Key::EquipmentComponentId);
    std::wstring equipmentTypeId = RequiredText(row, Key::EquipmentComponentTypeId);
    std::wstring equipmentCode = RequiredText(row, Key::EquipmentCategoryStandardCode);
    product.Equipment = MakePart(utils, std::move(equipmentCode), std::move(equipmentId), std::move(equipmentTypeId));

    std::wstring supplyId = RequiredText(row, Key::SupplyAirTerminalComponentId);
    std::wstring supplyTypeId = RequiredText(row, Key::SupplyAirTerminalComponentTypeId);
    std::wstring terminalCode = RequiredText(row, Key::AirTerminalCategoryStandardCode);
    product.SupplyAirTerminal = MakePart(utils, terminalCode, std::move(supplyId), std::move(supplyTypeId));

    // The return terminal shares the supply terminal's category.
    product.ReturnAirTerminal = product.SupplyAirTerminal;
    // Only the two ids are replaced in the copy; the code and both texts stay those of the supply
    // terminal, which saves a second library lookup.
    product.ReturnAirTerminal.ComponentId = RequiredText(row, Key::ReturnAirTerminalComponentId);
    product.ReturnAirTerminal.ComponentTypeId = RequiredText(row, Key::ReturnAirTerminalComponentTypeId);

    product.SupplySystemTypeId = RequiredText(row, Key::SupplySystemTypeId);
    product.SupplyAirTerminalDist1 = RequiredDouble(row, Key::SupplyAirTerminalDist1);
    product.SupplyAirTerminalDist2 = RequiredDouble(row, Key::SupplyAirTerminalDist2);
    product.SupplyAirTerminalNumber = RequiredInt32(row, Key::SupplyAirTerminalNumber);
    product.SupplyDuctTypeId = RequiredText(row, Key::SupplyDuctTypeId);
    product.SupplyHoseLength = RequiredDouble(row, Key::SupplyHoseLength);
    product.ReturnSystemTypeId = RequiredText(row, Key::ReturnSystemTypeId);
    product.ReturnDuctTypeId = RequiredText(row, Key::ReturnDuctTypeId);
    product.ReturnHoseLength = RequiredDouble(row, Key::ReturnHoseLength);
}

bool ReadRow(const std::wstring& categoryCode, const web::json::value& row, DuvoCombinedProduct& product) {
    // A missing library is passed over here and reported further down, so a row without ID or Name
    // gets the warning about that key first.
    if (IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils()) {
        CategoryTexts texts = LookUpCategoryTexts(*utils, categoryCode);
        product.CategoryText1 = std::move(texts.text1);
        product.CategoryText2 = std::move(texts.text2);
    }
    product.CategoryStandardCode = categoryCode;
    if (!row.has_field(Key::ID)) {
        Warn(L"ID为空");
        return false;
    }
    product.ID = RequiredText(row, Key::ID);
    if (!row.has_field(Key::Name)) {
        Warn(L"Name为空");
        return false;
    }
    product.Name = RequiredText(row, Key::Name);

    // Both form readers take the library by reference, so it must be known to exist before the
    // switch.
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) {
        Warn(L"pDuvoCategoryInfoUtils为空", L"2021-04-25");
        return false;
    }
    // For example, code 16302510 gives the Spacing form and then needs Spacing and a non-empty
    // List, while 16352030 gives the AirTerminal form and needs the equipment and terminal keys.
    switch (GetCombinedProductRowForm(categoryCode)) {
        case CombinedProductRowForm::Spacing:
            return ReadSpacingForm(row, *utils, product);
        case CombinedProductRowForm::AirTerminal:
            ReadAirTerminalForm(row, *utils, product);
            return true;
        // Any other code is accepted with just the category, ID and Name filled.
        case CombinedProductRowForm::None:
            break;
    }
    return true;
}

}  // namespace

bool GetCombinationCategoryText(const std::wstring& categoryCode, std::wstring& text) {
    // Cleared first, so the caller does not keep an old text when the answer is false.
    text.clear();
    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) return false;
    text = LookUpCategoryTexts(*utils, categoryCode).text1;
    return true;
}

bool GetCombinedProductFromJson(std::wstring categoryCode, web::json::value row, DuvoCombinedProduct& product) {
    // A bad row costs only itself: the rows beside it still reach the component library.
    try {
        return ReadRow(categoryCode, row, product);
    } catch (const std::exception& e) {
        // The exception text is narrow and is read as UTF-8 to join the wide message.
        Warn(L"组合设备数据有误: " + tesk::StringUtil::FromUtf8(e.what()));
    } catch (...) {
        Warn(L"组合设备数据有误");
    }
    return false;
}

}  // namespace duvo
