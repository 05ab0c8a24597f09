/*
 * Keeps one insulation serie with two independent size lists and lets callers change them by row.
 * Additions go to the end of a list; deleting a single row of either list runs through one shared
 * check, which warns and leaves the list alone when the row doesn't exist. Clone gives a second
 * serie its own id, since plain copying keeps the id.
 */
#include "DataSetInsulationSerie.h"

#include <cstddef>

#include "tesk/DebugMessageMgr.h"
#include "tesk/UniIdentity.h"

namespace duvo {

namespace {

// Rows come from the host's table views; one out of range must not touch the list.
void EraseRow(std::vector<DataSetInsulationMaxSize>& list, int row, const wchar_t* function,
              const wchar_t* emptyMessage, const wchar_t* rangeMessage) {
    // Tested apart only to give its own message; the range test below would refuse every row of an
    // empty list as well.
    if (list.empty()) {
        TESK_DEBUG_WARN(function, emptyMessage, L"duvo", L"2024-06-01");
        return;
    }
    // With three entries, rows 0 to 2 pass while -1 and 3 are refused. The cast is reached only
    // for a row of zero or more, so it can't change the value.
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) {
        TESK_DEBUG_WARN(function, rangeMessage, L"duvo", L"2024-06-01");
        return;
    }
    // Later rows move up by one: removing row 1 of A, B, C leaves C at row 1, so delete several
    // rows from the highest down.
    list.erase(list.begin() + row);
}

}  // namespace

DataSetInsulationSerie::DataSetInsulationSerie() : m_id(tesk::NewIdText(false)) {}

DataSetInsulationSerie::~DataSetInsulationSerie() = default;

std::wstring DataSetInsulationSerie::GetId() const {
    return m_id;
}
void DataSetInsulationSerie::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring DataSetInsulationSerie::GetCode() const {
    return m_code;
}
void DataSetInsulationSerie::SetCode(const std::wstring& code) {
    m_code = code;
}

std::wstring DataSetInsulationSerie::GetDescription() const {
    return m_description;
}
void DataSetInsulationSerie::SetDescription(const std::wstring& description) {
    m_description = description;
}

float DataSetInsulationSerie::GetThermalConductivity() const {
    return m_thermalConductivity;
}
void DataSetInsulationSerie::SetThermalConductivity(float conductivity) {
    m_thermalConductivity = conductivity;
}

DuvoInsulationSerieType DataSetInsulationSerie::GetInsulationType() const {
    return m_insulationType;
}
void DataSetInsulationSerie::SetInsulationType(DuvoInsulationSerieType type) {
    m_insulationType = type;
}

MEPDisciplineId DataSetInsulationSerie::GetDisciplineId() const {
    return m_disciplineId;
}
void DataSetInsulationSerie::SetDisciplineType(MEPDisciplineId discipline) {
    m_disciplineId = discipline;
}

const std::vector<DataSetInsulationMaxSize>& DataSetInsulationSerie::GetCircularMaxSizes() const {
    return m_circularMaxSizes;
}
void DataSetInsulationSerie::AddCircularSize(DataSetInsulationMaxSize size) {
    m_circularMaxSizes.push_back(size);
}
void DataSetInsulationSerie::DeleteCircularSize(int row) {
    EraseRow(m_circularMaxSizes, row, L"duvo::DataSetInsulationSerie::DeleteCircularSize",
             L"m_circularMaxSizes is empty", L"index row exceeds m_circularMaxSizes");
}
// Unlike the deletion by row, an empty list raises no warning here.
void DataSetInsulationSerie::DeleteAllCircularSize() {
    m_circularMaxSizes.clear();
}

const std::vector<DataSetInsulationMaxSize>& DataSetInsulationSerie::GetRectMaxSizes() const {
    return m_rectMaxSizes;
}
void DataSetInsulationSerie::AddRectSize(DataSetInsulationMaxSize size) {
    m_rectMaxSizes.push_back(size);
}
void DataSetInsulationSerie::DeleteRectSize(int row) {
    EraseRow(m_rectMaxSizes, row, L"duvo::DataSetInsulationSerie::DeleteRectSize", L"m_rectMaxSizes is empty",
             L"index row exceeds m_rectMaxSizes");
}

DataSetInsulationSerie DataSetInsulationSerie::Clone() const {
    DataSetInsulationSerie copy(*this);
    // The copy constructor has just duplicated the id; without this line both series would answer
    // to the same one.
    copy.m_id = tesk::NewIdText(false);
    return copy;
}

}  // namespace duvo
