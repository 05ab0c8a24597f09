/*
 * Holds the accessors of one balancing method: an id, two texts, two float ranges, two integer
 * ranges, a warning flag and a discipline. Each setter stores its argument as it comes and the
 * matching getter hands back the stored value, so no call depends on an earlier one. Only the
 * default constructor makes a new id; copying and assigning carry the source's id along with the
 * rest.
 */
#include "DataSetBalancingMethod.h"

#include "tesk/UniIdentity.h"

namespace duvo {

DataSetBalancingMethod::DataSetBalancingMethod() : m_id(tesk::NewIdText(false)) {}
// The copy has the same id as its source until SetId gives it another.
DataSetBalancingMethod::DataSetBalancingMethod(const DataSetBalancingMethod&) = default;
// noexcept lets a std::vector of these move its elements when it grows; otherwise it would copy
// every string.
DataSetBalancingMethod::DataSetBalancingMethod(DataSetBalancingMethod&&) noexcept = default;
DataSetBalancingMethod& DataSetBalancingMethod::operator=(const DataSetBalancingMethod&) = default;
DataSetBalancingMethod& DataSetBalancingMethod::operator=(DataSetBalancingMethod&&) noexcept = default;
DataSetBalancingMethod::~DataSetBalancingMethod() = default;

std::wstring DataSetBalancingMethod::GetId() const {
    return m_id;
}
// Copies the text and leaves the argument as it was; the non-const reference means a literal or
// temporary can't be passed.
void DataSetBalancingMethod::SetId(std::wstring& id) {
    m_id = id;
}

std::wstring DataSetBalancingMethod::GetName() const {
    return m_name;
}
void DataSetBalancingMethod::SetName(const std::wstring& name) {
    m_name = name;
}

std::wstring DataSetBalancingMethod::GetDesc() const {
    return m_desc;
}
void DataSetBalancingMethod::SetDesc(const std::wstring& desc) {
    m_desc = desc;
}

float DataSetBalancingMethod::GetDev1DpMin() const {
    return m_dev1DpMin;
}
// Not compared with the maximum, so the two ends of a range can be set in either order.
void DataSetBalancingMethod::SetDev1Min(float value) {
    m_dev1DpMin = value;
}
float DataSetBalancingMethod::GetDev1DpMax() const {
    return m_dev1DpMax;
}
void DataSetBalancingMethod::SetDev1Max(float value) {
    m_dev1DpMax = value;
}
float DataSetBalancingMethod::GetDev2DpMin() const {
    return m_dev2DpMin;
}
void DataSetBalancingMethod::SetDev2Min(float value) {
    m_dev2DpMin = value;
}
float DataSetBalancingMethod::GetDev2DpMax() const {
    return m_dev2DpMax;
}
void DataSetBalancingMethod::SetDev2Max(float value) {
    m_dev2DpMax = value;
}

std::int32_t DataSetBalancingMethod::GetThrottlingLimit1Min() const {
    return m_throttlingLimit1Min;
}
void DataSetBalancingMethod::SetThrottlingLimit1Min(std::int32_t value) {
    m_throttlingLimit1Min = value;
}
std::int32_t DataSetBalancingMethod::GetThrottlingLimit1Max() const {
    return m_throttlingLimit1Max;
}
void DataSetBalancingMethod::SetThrottlingLimit1Max(std::int32_t value) {
    m_throttlingLimit1Max = value;
}
std::int32_t DataSetBalancingMethod::GetThrottlingLimit2Min() const {
    return m_throttlingLimit2Min;
}
void DataSetBalancingMethod::SetThrottlingLimit2Min(std::int32_t value) {
    m_throttlingLimit2Min = value;
}
std::int32_t DataSetBalancingMethod::GetThrottlingLimit2Max() const {
    return m_throttlingLimit2Max;
}
void DataSetBalancingMethod::SetThrottlingLimit2Max(std::int32_t value) {
    m_throttlingLimit2Max = value;
}

bool DataSetBalancingMethod::GetIsWarningNearRoot() const {
    return m_isWarningNearRoot;
}
void DataSetBalancingMethod::SetIsWarningNearRoot(bool warn) {
    m_isWarningNearRoot = warn;
}

MEPDisciplineId DataSetBalancingMethod::disciplineId() const {
    return m_discipline;
}
void DataSetBalancingMethod::setDisciplineType(MEPDisciplineId discipline) {
    m_discipline = discipline;
}

}  // namespace duvo
