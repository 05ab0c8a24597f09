/*
 * Gives abstract access to one insulation serie: scalar properties as getter and setter pairs,
 * plus two size lists, one circular and one rectangular. Rows are added by value and removed by
 * position, so a caller reads a list to find the row and passes it to the delete of the same list.
 * Neither list can be edited in place.
 */
#pragma once
// An insulation serie: a local setting that never goes to the cloud.
#include <string>
#include <vector>

#include "DataSetInsulationMaxSize.h"
#include "DuvoDataSetEnums.h"

namespace duvo {

class IDataSetInsulationSerie {
public:
    virtual ~IDataSetInsulationSerie() = default;

    virtual std::wstring GetId() const = 0;
    // The non-const reference needs a named string; a literal or a temporary does not compile.
    virtual void SetId(std::wstring& id) = 0;
    virtual std::wstring GetCode() const = 0;
    virtual void SetCode(const std::wstring& code) = 0;
    virtual std::wstring GetDescription() const = 0;
    virtual void SetDescription(const std::wstring& description) = 0;
    virtual float GetThermalConductivity() const = 0;
    virtual void SetThermalConductivity(float conductivity) = 0;
    virtual DuvoInsulationSerieType GetInsulationType() const = 0;
    virtual void SetInsulationType(DuvoInsulationSerieType type) = 0;
    virtual MEPDisciplineId GetDisciplineId() const = 0;
    virtual void SetDisciplineType(MEPDisciplineId discipline) = 0;

    virtual const std::vector<DataSetInsulationMaxSize>& GetCircularMaxSizes() const = 0;
    virtual void AddCircularSize(DataSetInsulationMaxSize size) = 0;
    // A row outside the list erases nothing.
    virtual void DeleteCircularSize(int row) = 0;
    // The rectangular list has no such call and is emptied row by row.
    virtual void DeleteAllCircularSize() = 0;
    virtual const std::vector<DataSetInsulationMaxSize>& GetRectMaxSizes() const = 0;
    virtual void AddRectSize(DataSetInsulationMaxSize size) = 0;
    virtual void DeleteRectSize(int row) = 0;

protected:
    IDataSetInsulationSerie() = default;
    IDataSetInsulationSerie(const IDataSetInsulationSerie&) = default;
    IDataSetInsulationSerie& operator=(const IDataSetInsulationSerie&) = default;
};

}  // namespace duvo
