/*
 * Stores one sizing method: texts, two switches, a ratio, a method type and an ordered list of
 * dimension items. The list grows at the end and is cut by row number or cleared whole; the other
 * setters overwrite one value without checking it. New ids are made in two places, the default
 * constructor and Clone, while SetId takes one from the caller.
 */
#include "DataSetSizingMethod.h"

#include <cstddef>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

// Unlike every other setting, a new sizing method's id is upper case; ids are compared as
// opaque texts, so both forms can live side by side.
DataSetSizingMethod::DataSetSizingMethod() : m_id(tesk::NewIdText(true)) {}

DataSetSizingMethod::~DataSetSizingMethod() = default;

std::wstring DataSetSizingMethod::GetId() const {
    return m_id;
}
void DataSetSizingMethod::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring DataSetSizingMethod::GetCode() const {
    return m_code;
}
void DataSetSizingMethod::SetCode(const std::wstring& code) {
    m_code = code;
}

std::wstring DataSetSizingMethod::GetDesc() const {
    return m_desc;
}
void DataSetSizingMethod::SetDesc(const std::wstring& desc) {
    m_desc = desc;
}

bool DataSetSizingMethod::GetKeepConnectTerminalSize() const {
    return m_keepConnectTerminalSize;
}
void DataSetSizingMethod::SetKeepConnectTerminalSize(bool keep) {
    m_keepConnectTerminalSize = keep;
}

bool DataSetSizingMethod::GetUseStaticRegain() const {
    return m_useStaticRegain;
}
void DataSetSizingMethod::SetUseStaticRegain(bool use) {
    m_useStaticRegain = use;
}

float DataSetSizingMethod::GetMinWPerHRatio() const {
    return m_minWPerHRatio;
}
// Stored as given, with no range check; the ratio is 0 until the first call.
void DataSetSizingMethod::SetMinWPerHRatio(float ratio) {
    m_minWPerHRatio = ratio;
}

DuvoSizingMethodType DataSetSizingMethod::GetMethodType() const {
    return m_methodType;
}
void DataSetSizingMethod::SetMethodType(DuvoSizingMethodType type) {
    m_methodType = type;
}

const std::vector<DataSetDimensionMethodItem>& DataSetSizingMethod::GetDimensionMethods() const {
    return m_dimensionMethods;
}
// Does nothing on an empty list and, unlike the deletion by row, doesn't warn.
void DataSetSizingMethod::DeleteAllDimensionMethod() {
    m_dimensionMethods.clear();
}
void DataSetSizingMethod::AddDimensionMethod(DataSetDimensionMethodItem item) {
    m_dimensionMethods.push_back(item);
}

// Rows come from the host's table views; one out of range must not touch the list.
void DataSetSizingMethod::DeleteDimensionMethod(int row) {
    if (m_dimensionMethods.empty()) {
        TESK_DEBUG_WARN(L"duvo::DataSetSizingMethod::DeleteDimensionMethod", L"m_dimensionMethods is empty", L"duvo",
                        L"2024-06-01");
        return;
    }
    // For two items, rows 0 and 1 go on to the erase; 2 and -1 end here with a warning and an
    // unchanged list.
    if (row < 0 || static_cast<std::size_t>(row) >= m_dimensionMethods.size()) {
        TESK_DEBUG_WARN(L"duvo::DataSetSizingMethod::DeleteDimensionMethod", L"index row exceeds m_dimensionMethods",
                        L"duvo", L"2024-06-01");
        return;
    }
    // The items behind the erased one each move down one row, so row numbers taken earlier may no
    // longer fit.
    m_dimensionMethods.erase(m_dimensionMethods.begin() + row);
}

DataSetSizingMethod DataSetSizingMethod::Clone() const {
    DataSetSizingMethod copy(*this);
    // Replaces the id that the copy took over, so that the two methods can be told apart by id.
    copy.m_id = tesk::NewIdText(false);
    return copy;
}

}  // namespace duvo
