#pragma once
// The download's reader of combined product rows (tables "Combination_<code>").
#include <string>

namespace web::json {
class value;
}

namespace duvo {

struct DuvoCombinedProduct;

// Fills a default-constructed product from one row of the combination category's
// table; the code comes without the "Combination_" prefix. False, after a debug
// warning, when the row is not complete for its form: a missing or mistyped key,
// a spacing row without parts, or no category library. The caller drops that row
// and goes on with the next; nothing is thrown.
bool GetCombinedProductFromJson(std::wstring categoryCode, web::json::value row, DuvoCombinedProduct& product);

// text = the first text of the category of the code (empty when the category
// library does not know it). False when there is no category library.
bool GetCombinationCategoryText(const std::wstring& categoryCode, std::wstring& text);

}  // namespace duvo
