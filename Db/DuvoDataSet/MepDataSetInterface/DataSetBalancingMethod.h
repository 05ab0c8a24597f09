/*
 * Declares a value type that keeps the limits of one balancing method as plain members. A new
 * object takes its defaults from the member initializers and its id from the constructor, and is
 * then changed field by field through the setters. The special members are declared here and
 * defaulted in the source file, so code that includes this header calls them there.
 */
#pragma once
// A balancing method: a plain local value, no host interface behind it.
#include <cstdint>
#include <string>

#include "DuvoDataSetEnums.h"

namespace duvo {

class DataSetBalancingMethod {
public:
    DataSetBalancingMethod();
    DataSetBalancingMethod(const DataSetBalancingMethod&);
    DataSetBalancingMethod(DataSetBalancingMethod&&) noexcept;
    DataSetBalancingMethod& operator=(const DataSetBalancingMethod&);
    DataSetBalancingMethod& operator=(DataSetBalancingMethod&&) noexcept;
    ~DataSetBalancingMethod();

    std::wstring GetId() const;
    void SetId(std::wstring& id);
    std::wstring GetName() const;
    void SetName(const std::wstring& name);
    std::wstring GetDesc() const;
    void SetDesc(const std::wstring& desc);

    // The setters lack the Dp of their getters' names; callers know them by these names.
    float GetDev1DpMin() const;
    void SetDev1Min(float value);
    float GetDev1DpMax() const;
    void SetDev1Max(float value);
    float GetDev2DpMin() const;
    void SetDev2Min(float value);
    float GetDev2DpMax() const;
    void SetDev2Max(float value);

    std::int32_t GetThrottlingLimit1Min() const;
    void SetThrottlingLimit1Min(std::int32_t value);
    std::int32_t GetThrottlingLimit1Max() const;
    void SetThrottlingLimit1Max(std::int32_t value);
    std::int32_t GetThrottlingLimit2Min() const;
    void SetThrottlingLimit2Min(std::int32_t value);
    std::int32_t GetThrottlingLimit2Max() const;
    void SetThrottlingLimit2Max(std::int32_t value);

    bool GetIsWarningNearRoot() const;
    void SetIsWarningNearRoot(bool warn);

    MEPDisciplineId disciplineId() const;
    void setDisciplineType(MEPDisciplineId discipline);

private:
    // Filled by the default constructor; the other two texts start empty.
    std::wstring m_id;
    std::wstring m_name;
    std::wstring m_desc;
    // Both Dp ranges start at 2000 to 9999999; the upper value is below 2^24, so a float holds it
    // exactly.
    float m_dev1DpMin = 2000.0f;
    float m_dev1DpMax = 9999999.0f;
    float m_dev2DpMin = 2000.0f;
    float m_dev2DpMax = 9999999.0f;
    // Both integer limits start as the range 0 to 100.
    std::int32_t m_throttlingLimit1Min = 0;
    std::int32_t m_throttlingLimit1Max = 100;
    std::int32_t m_throttlingLimit2Min = 0;
    std::int32_t m_throttlingLimit2Max = 100;
    bool m_isWarningNearRoot = false;
    MEPDisciplineId m_discipline = MEPDiscipline_Plumbing;
};

}  // namespace duvo
