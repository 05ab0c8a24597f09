/*
 * Gives abstract access to one sizing method: scalar options as getter and setter pairs around a
 * list of dimension items. The list is read through a const reference, so changing an item means
 * deleting its row and adding a new item. Rows are positions in that list.
 */
#pragma once
// A sizing method: a local setting that never goes to the cloud.
#include <string>
#include <vector>

#include "DataSetDimensionMethodItem.h"
#include "DuvoDataSetEnums.h"

namespace duvo {

class IDataSetSizingMethod {
public:
    virtual ~IDataSetSizingMethod() = default;

    virtual std::wstring GetId() const = 0;
    // Unlike the code and description setters, this takes a non-const reference, so a const string
    // cannot be passed.
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetCode() const = 0;
    virtual void SetCode(const std::wstring& code) = 0;
    virtual std::wstring GetDesc() const = 0;
    virtual void SetDesc(const std::wstring& desc) = 0;
    virtual bool GetKeepConnectTerminalSize() const = 0;
    virtual void SetKeepConnectTerminalSize(bool keep) = 0;
    virtual bool GetUseStaticRegain() const = 0;
    virtual void SetUseStaticRegain(bool use) = 0;
    virtual float GetMinWPerHRatio() const = 0;
    virtual void SetMinWPerHRatio(float ratio) = 0;
    virtual DuvoSizingMethodType GetMethodType() const = 0;
    virtual void SetMethodType(DuvoSizingMethodType type) = 0;

    virtual const std::vector<DataSetDimensionMethodItem>& GetDimensionMethods() const = 0;
    // Do not call this inside a loop over GetDimensionMethods(): clearing a vector invalidates its
    // iterators.
    virtual void DeleteAllDimensionMethod() = 0;
    virtual void AddDimensionMethod(DataSetDimensionMethodItem item) = 0;
    // A row outside the list erases nothing.
    virtual void DeleteDimensionMethod(int row) = 0;

protected:
    IDataSetSizingMethod() = default;
    IDataSetSizingMethod(const IDataSetSizingMethod&) = default;
    IDataSetSizingMethod& operator=(const IDataSetSizingMethod&) = default;
};

}  // namespace duvo
