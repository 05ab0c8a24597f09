#include "CombinedProductRowReader.h"

#include <exception>
#include <utility>

#include "CombinedProductRow.h"
#include "DuvoCategoryInfoUtilsHandler.h"
#include "DuvoCombinedProduct.h"
#include "MepProjectSettingHttpRequest.h"
#include "tesk/DebugMessageMgr.h"
#include "tesk/StringUtil.h"

namespace duvo {
namespace {

namespace Key = CombinedProductKey;

constexpr wchar_t kFunction[] = L"GetCombinedProductFromJson";
constexpr wchar_t kAuthor[] = L"sync";
constexpr wchar_t kRowDate[] = L"2022-01-19";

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
    if (!utils.FindCategoryByCode(code, category) || !category) return {};
    return {category->GetStandardCode(), category->GetName()};
}

CombinedProductPart MakePart(const IDuvoCategoryInfoUtils& utils, std::wstring code, std::wstring componentId,
                             std::wstring componentTypeId) {
    CategoryTexts texts = LookUpCategoryTexts(utils, code);
    return CombinedProductPart(std::move(code), std::move(texts.text1), std::move(texts.text2), std::move(componentId),
                               std::move(componentTypeId));
}

std::wstring TextAt(const web::json::value& row, const char* key) {
    return JsonToWide(row.at(key));
}

// The key must be present; a value of the wrong kind throws.
bool ReadSpacingForm(const web::json::value& row, const IDuvoCategoryInfoUtils& utils, DuvoCombinedProduct& product) {
    if (!row.has_field(Key::Spacing)) {
        Warn(L"Spacing为空");
        return false;
    }
    product.Spacing = row.at(Key::Spacing).as_integer();
    if (!row.has_field(Key::List)) {
        Warn(L"List为空");
        return false;
    }
    const web::json::array& parts = row.at(Key::List).as_array();
    if (parts.size() == 0) {
        Warn(L"partList.size()为0");
        return false;
    }
    for (const web::json::value& part : parts) {
        std::wstring code = TextAt(part, Key::CategoryStandardCode);
        std::wstring componentId = TextAt(part, Key::ComponentId);
        std::wstring componentTypeId = TextAt(part, Key::ComponentTypeId);
        product.List.push_back(MakePart(utils, std::move(code), std::move(componentId), std::move(componentTypeId)));
    }
    return true;
}

void ReadAirTerminalForm(const web::json::value& row, const IDuvoCategoryInfoUtils& utils,
                         DuvoCombinedProduct& product) {
    std::wstring equipmentId = TextAt(row, Key::EquipmentComponentId);
    std::wstring equipmentTypeId = TextAt(row, Key::EquipmentComponentTypeId);
    std::wstring equipmentCode = TextAt(row, Key::EquipmentCategoryStandardCode);
    product.Equipment = MakePart(utils, std::move(equipmentCode), std::move(equipmentId), std::move(equipmentTypeId));

    std::wstring supplyId = TextAt(row, Key::SupplyAirTerminalComponentId);
    std::wstring supplyTypeId = TextAt(row, Key::SupplyAirTerminalComponentTypeId);
    std::wstring terminalCode = TextAt(row, Key::AirTerminalCategoryStandardCode);
    product.SupplyAirTerminal = MakePart(utils, terminalCode, std::move(supplyId), std::move(supplyTypeId));

    // The return terminal shares the supply terminal's category.
    product.ReturnAirTerminal = product.SupplyAirTerminal;
    product.ReturnAirTerminal.ComponentId = TextAt(row, Key::ReturnAirTerminalComponentId);
    product.ReturnAirTerminal.ComponentTypeId = TextAt(row, Key::ReturnAirTerminalComponentTypeId);

    product.SupplySystemTypeId = TextAt(row, Key::SupplySystemTypeId);
    product.SupplyAirTerminalDist1 = row.at(Key::SupplyAirTerminalDist1).as_double();
    product.SupplyAirTerminalDist2 = row.at(Key::SupplyAirTerminalDist2).as_double();
    product.SupplyAirTerminalNumber = row.at(Key::SupplyAirTerminalNumber).as_integer();
    product.SupplyDuctTypeId = TextAt(row, Key::SupplyDuctTypeId);
    product.SupplyHoseLength = row.at(Key::SupplyHoseLength).as_double();
    product.ReturnSystemTypeId = TextAt(row, Key::ReturnSystemTypeId);
    product.ReturnDuctTypeId = TextAt(row, Key::ReturnDuctTypeId);
    product.ReturnHoseLength = row.at(Key::ReturnHoseLength).as_double();
}

bool ReadRow(const std::wstring& categoryCode, const web::json::value& row, DuvoCombinedProduct& product) {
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
    product.ID = TextAt(row, Key::ID);
    if (!row.has_field(Key::Name)) {
        Warn(L"Name为空");
        return false;
    }
    product.Name = TextAt(row, Key::Name);

    IDuvoCategoryInfoUtils* utils = DuvoCategoryInfoUtilsHandler::Get().GetUtils();
    if (!utils) {
        Warn(L"pDuvoCategoryInfoUtils为空", L"2021-04-25");
        return false;
    }
    switch (GetCombinedProductRowForm(categoryCode)) {
        case CombinedProductRowForm::Spacing:
            return ReadSpacingForm(row, *utils, product);
        case CombinedProductRowForm::AirTerminal:
            ReadAirTerminalForm(row, *utils, product);
            return true;
        case CombinedProductRowForm::None:
            break;
    }
    return true;
}

}  // namespace

bool GetCombinedProductFromJson(std::wstring categoryCode, web::json::value row, DuvoCombinedProduct& product) {
    // A bad row costs only itself: the rows beside it still reach the component library.
    try {
        return ReadRow(categoryCode, row, product);
    } catch (const std::exception& e) {
        Warn(L"组合设备数据有误: " + tesk::StringUtil::FromUtf8(e.what()));
    } catch (...) {
        Warn(L"组合设备数据有误");
    }
    return false;
}

}  // namespace duvo
