#pragma once
// Row deletion shared by the entities' list operations.
#include <cstddef>
#include <vector>

namespace duvo {

// Erases list[row] when the row names an item. Otherwise leaves the list as it is and
// returns the message the caller raises, so the warning carries the caller's file.
template <class T>
const wchar_t* EraseListRow(std::vector<T>& list, int row, const wchar_t* emptyMessage, const wchar_t* rangeMessage) {
    if (list.empty()) return emptyMessage;
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return rangeMessage;
    list.erase(list.begin() + row);
    return nullptr;
}

}  // namespace duvo
