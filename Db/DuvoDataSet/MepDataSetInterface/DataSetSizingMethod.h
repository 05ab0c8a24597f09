/*
 * Declares the concrete sizing method behind the IDataSetSizingMethod interface, with its settings
 * held as members. Dimension items are read through a const reference and changed by the add and
 * delete methods, while Clone, which isn't one of the overrides, yields a separate object.
 */
#pragma once
// A sizing method: a copyable local value with its list of dimensioning rules.
#include <string>
#include <vector>

#include "DataSetDimensionMethodItem.h"
#include "IDataSetSizingMethod.h"

namespace duvo {

class DataSetSizingMethod : public IDataSetSizingMethod {
public:
    DataSetSizingMethod();
    // Keeps the id of the source; Clone is the copy that gets a new one. With these declared there
    // is no implicit move, so moving copies.
    DataSetSizingMethod(const DataSetSizingMethod&) = default;
    DataSetSizingMethod& operator=(const DataSetSizingMethod&) = default;
    ~DataSetSizingMethod() override;

    std::wstring GetId() const override;
    void SetId(std::wstring& id) override;
    std::wstring GetCode() const override;
    void SetCode(const std::wstring& code) override;
    std::wstring GetDesc() const override;
    void SetDesc(const std::wstring& desc) override;
    bool GetKeepConnectTerminalSize() const override;
    void SetKeepConnectTerminalSize(bool keep) override;
    bool GetUseStaticRegain() const override;
    void SetUseStaticRegain(bool use) override;
    float GetMinWPerHRatio() const override;
    void SetMinWPerHRatio(float ratio) override;
    DuvoSizingMethodType GetMethodType() const override;
    void SetMethodType(DuvoSizingMethodType type) override;

    // The reference stays valid as long as the object does, but an addition may move the items in
    // memory, so don't hold item pointers across one.
    const std::vector<DataSetDimensionMethodItem>& GetDimensionMethods() const override;
    void DeleteAllDimensionMethod() override;
    void AddDimensionMethod(DataSetDimensionMethodItem item) override;
    void DeleteDimensionMethod(int row) override;

    // A full copy under a fresh id (lower case, unlike a constructed one).
    DataSetSizingMethod Clone() const;

private:
    std::wstring m_id;
    std::wstring m_code;
    std::wstring m_desc;
    std::vector<DataSetDimensionMethodItem> m_dimensionMethods;
    bool m_keepConnectTerminalSize = false;
    bool m_useStaticRegain = false;
    float m_minWPerHRatio = 0.0f;
    DuvoSizingMethodType m_methodType = SizingMethodType_Pipe;
};

}  // namespace duvo
